/*
 * Checks the JSON text written for the engine status and the number and text of a connection
 * state. Two snapshots are compared as whole strings, one fresh and one filled, so key order,
 * number format and the handling of absent values are all fixed. Any key added to the writer must
 * be added to both texts.
 */
#include "model/engine_status.h"

#include <gtest/gtest.h>

#include "json/json.h"

namespace varnell_core::model {
namespace {

using gt7::protocol::raw::PacketMode;
using gt7::protocol::raw::PacketType;

std::string text_of(const EngineStatus& status) {
  json::Writer out;
  write_engine_status(out, status);
  return out.take();
}

TEST(EngineStatusJson, FreshStatusWritesNullsAndIdle) {
  // Absent values are written as null, not left out, so the fresh and the filled status have the
  // same keys. Counts start as 0, while the rate and the loss are floating point and start as 0.0.
  EXPECT_EQ(
      text_of(EngineStatus{}),
      R"({"source":"none","state":"DISCONNECTED","psIp":null,"localPort":0,"mode":"AUTO","requested":null,)"
      R"("packetType":null,"packetId":null,"packetsReceived":0,"packetRate":0.0,)"
      R"("lastPacketAgeMs":null,"droppedEstimate":0,"packetLossPct":0.0,"heartbeatsSent":0,)"
      R"("heartbeatAgeMs":null,"decryptErrors":0,"unknownSizes":0,"ignoredPackets":0,)"
      R"("discovering":false,"messageKey":"conn.msg.idle","lastError":null,"recording":false,)"
      R"("replay":null,"game":"gt7"})");
}

TEST(EngineStatusJson, FilledStatusWithReplay) {
  EngineStatus s;
  s.state = ConnectionState::PACKETS_RECEIVED;
  s.psIp = "192.168.1.30";
  s.localPort = 33740;
  s.mode = PacketMode::Tilde;
  s.requested = PacketType::Tilde;
  s.packetType = PacketType::Tilde;
  // Spelled as a subtraction because the literal 2147483648 does not fit an int, so the smallest
  // value cannot be written directly as one negated int literal.
  s.packetId = -2147483647 - 1;  // the packet's field is signed
  s.packetsReceived = 12;
  // A whole number in a floating-point field still gets its fraction: 60 is written as 60.0.
  s.packetRate = 60;
  s.lastPacketAgeMs = 16;
  s.droppedEstimate = 5;
  s.packetLossPct = 2.5;
  s.heartbeatsSent = 3;
  s.heartbeatAgeMs = 1200;
  s.decryptErrors = 1;
  s.unknownSizes = 2;
  s.ignoredPackets = 4;
  s.discovering = true;
  s.messageKey = "conn.msg.packetsReceived";
  s.lastError = "Network is unreachable";
  s.recording = true;
  // The members are set by position (path, playing, speed, position, duration), so reordering the
  // struct would change what this line means. Both times are in milliseconds.
  s.replay = ReplayStatus{"a.gt7rec", true, 2.0, 1500.0, 60000.0};
  EXPECT_EQ(
      text_of(s),
      R"({"source":"none","state":"PACKETS_RECEIVED","psIp":"192.168.1.30","localPort":33740,"mode":"TILDE",)"
      R"("requested":"TILDE","packetType":"TILDE","packetId":-2147483648,"packetsReceived":12,)"
      R"("packetRate":60.0,"lastPacketAgeMs":16,"droppedEstimate":5,"packetLossPct":2.5,)"
      R"("heartbeatsSent":3,"heartbeatAgeMs":1200,"decryptErrors":1,"unknownSizes":2,)"
      R"("ignoredPackets":4,"discovering":true,"messageKey":"conn.msg.packetsReceived",)"
      R"("lastError":"Network is unreachable","recording":true,"replay":{"path":"a.gt7rec","playing":true,)"
      R"("speed":2.0,"positionMs":1500.0,"durationMs":60000.0},"game":"gt7"})");
}

TEST(ConnectionStateText, IndexAndTextFollowTheChannelOrder) {
  // The state's number is given as a double. Inserting a state ahead of these would shift the
  // numbers and break whoever reads them.
  EXPECT_EQ(connection_state_value(ConnectionState::DISCONNECTED), 0.0);
  EXPECT_EQ(connection_state_value(ConnectionState::UDP_PORT_BUSY), 5.0);
  EXPECT_EQ(connection_state_value(ConnectionState::PACKETS_RECEIVED), 7.0);
  EXPECT_EQ(connection_state_text(ConnectionState::WAITING_FOR_GAME), "WAITING_FOR_GAME");
  EXPECT_EQ(connection_state_text(ConnectionState::CONNECTION_LOST), "CONNECTION_LOST");
}

}  // namespace
}  // namespace varnell_core::model
