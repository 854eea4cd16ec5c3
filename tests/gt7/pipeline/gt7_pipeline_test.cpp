/*
 * Drives the pipeline through its two-step protocol: receive() deciphers and decodes a datagram
 * and holds the packet, then process() consumes it and updates the caller's frame. The tests build
 * enciphered datagrams from the sample packet and choose packet ids to steer the result, because
 * the distance to the last processed id decides whether a packet is dropped, advances the clock or
 * restarts the derived memory. The pipeline keeps that id and memory between calls, so the order
 * of the packets within a test matters.
 */
#include "gt7/pipeline/gt7_pipeline.h"

#include <gtest/gtest.h>

#include <cmath>

#include "gt7/protocol/decrypt/packet_cipher.h"
#include "gt7/protocol/raw/packet_layout.h"
#include "normalized/channel_ids.h"
#include "support/gt7_sample_packet.h"

namespace varnell_core::gt7::pipeline {
namespace {

using gt7::protocol::raw::PacketType;
using normalized::channel_index;

// Builds an enciphered sample datagram. A size of 0 keeps the layout's own length; a larger one
// pads with zeros before enciphering, and a smaller one would cut the packet short.
std::vector<std::uint8_t> datagram(PacketType type, std::int32_t id, std::uint16_t flags = 0x19,
                                   std::size_t size = 0) {
  auto packet = varnell_test::gt7_sample_packet(type);
  packet.packet_id = id;
  packet.flags = flags;
  auto bytes = gt7::protocol::raw::encode_demo_packet(packet);
  if (size) bytes.resize(size, 0);
  return gt7::protocol::decrypt::encrypt_packet(bytes, type,
                                                static_cast<std::uint32_t>(id) * 7919u);
}

class Gt7PipelineTest : public ::testing::Test {
 protected:
  // Receives and processes one datagram; the outcome of the step.
  Step feed(const std::vector<std::uint8_t>& bytes) {
    // A non-fatal check, since a fatal one cannot be used in a function that returns a value;
    // process() therefore runs even after a failed receive.
    EXPECT_TRUE(pipeline.receive(bytes));
    return pipeline.process(frame, settings);
  }

  Gt7Pipeline pipeline;
  normalized::Frame frame;
  model::EngineSettings settings;
};

TEST_F(Gt7PipelineTest, ReceiveReportsTheOutcomeBeforeAnyProcessing) {
  // Padded to 350 bytes, the packet is still recognised and accepted, but no longer reported as an
  // exact size.
  auto received = pipeline.receive(datagram(PacketType::Tilde, 42, 0x19, 350));
  ASSERT_TRUE(received);
  EXPECT_EQ(received->type, PacketType::Tilde);
  EXPECT_FALSE(received->exact_size);
  EXPECT_EQ(received->packet_id, 42);
  EXPECT_EQ(frame.t, 0);  // nothing filled yet
  EXPECT_TRUE(std::isnan(frame.v[0]));

  const Step step = pipeline.process(frame, settings);
  EXPECT_EQ(step.outcome, StepOutcome::Processed);
  EXPECT_EQ(frame.cap, 3);
  EXPECT_EQ(frame.v[channel_index("session.packetId")], 42);
  // The first process() used up the waiting packet, so a second call has nothing to do.
  EXPECT_EQ(pipeline.process(frame, settings).outcome, StepOutcome::NoPacket);
}

TEST_F(Gt7PipelineTest, FailuresAreReportedAndDiscardTheWaitingPacket) {
  // A good packet must be waiting first; otherwise NoPacket below would not show that the failed
  // receive discarded it.
  ASSERT_TRUE(pipeline.receive(datagram(PacketType::A, 1)));
  // One byte less than the 296 of layout A.
  const std::vector<std::uint8_t> short_one(295, 0);
  auto too_short = pipeline.receive(short_one);
  ASSERT_FALSE(too_short);
  EXPECT_EQ(too_short.error(), ReceiveFailure::TooShort);
  EXPECT_EQ(pipeline.process(frame, settings).outcome, StepOutcome::NoPacket);

  auto wrong_key = datagram(PacketType::A, 2);
  wrong_key[64] ^= 1;  // another seed: the magic does not come out
  auto no_layout = pipeline.receive(wrong_key);
  ASSERT_FALSE(no_layout);
  EXPECT_EQ(no_layout.error(), ReceiveFailure::NoLayout);
  EXPECT_EQ(receive_failure_text(no_layout.error()), "NoLayout");
}

// A recording's deciphered packet takes the live path from the decoding on: the same frame
// as the enciphered datagram, short bytes refused.
TEST_F(Gt7PipelineTest, DecipheredPacketOfAKnownLayoutGivesTheSameFrame) {
  for (PacketType type : gt7::protocol::raw::kPacketTypes) {
    SCOPED_TRACE(static_cast<int>(type));
    Gt7Pipeline live;
    normalized::Frame live_frame;
    ASSERT_TRUE(live.receive(datagram(type, 7)));
    live.process(live_frame, settings);

    Gt7Pipeline replayed;
    normalized::Frame replayed_frame;
    const auto bytes = live.decrypted().bytes();
    auto received = replayed.receive_deciphered(bytes, type);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->type, type);
    EXPECT_TRUE(received->exact_size);
    EXPECT_EQ(received->packet_id, 7);
    EXPECT_EQ(replayed.process(replayed_frame, settings).outcome, StepOutcome::Processed);
    EXPECT_EQ(replayed_frame.cap, live_frame.cap);
    EXPECT_EQ(replayed_frame.t, live_frame.t);
    for (std::size_t c = 0; c < normalized::kChannelCount; ++c) {
      const double a = live_frame.v[c], b = replayed_frame.v[c];
      // Absent channels are NaN in both frames and would fail a plain ==.
      ASSERT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << c;
    }

    const std::vector<std::uint8_t> short_of(bytes.begin(), bytes.end() - 30);
    // Puts a good packet in waiting again, so that the refused one has something to discard.
    ASSERT_TRUE(replayed.receive_deciphered(bytes, type));
    auto refused = replayed.receive_deciphered(short_of, type);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), ReceiveFailure::DecodeFailed);
    EXPECT_EQ(replayed.process(replayed_frame, settings).outcome, StepOutcome::NoPacket);
  }
}

// A forward step of up to 30 ids counts as that many sixtieths of a second, and a larger one as a
// single step. Going back by less than 600 drops the packet, by 600 or more restarts. Dropped
// packets do not become the reference: 134 is measured from 104, giving 30/60, whereas from 103 it
// would be a gap of 31.
TEST_F(Gt7PipelineTest, PacketIdStepGivesTheTimeStep) {
  struct Case {
    std::int32_t id;
    StepOutcome outcome;
    double dt;  // s
  };
  const Case cases[] = {
      {100, StepOutcome::Processed, 1.0 / 60},  // first packet
      {101, StepOutcome::Processed, 1.0 / 60},
      {104, StepOutcome::Processed, 3.0 / 60},
      {104, StepOutcome::Dropped, 0},  // repeated
      {103, StepOutcome::Dropped, 0},  // slightly older
      {134, StepOutcome::Processed, 30.0 / 60},
      {165, StepOutcome::Processed, 1.0 / 60},  // a gap of 31
      {165 - 599, StepOutcome::Dropped, 0},
      {165 - 600, StepOutcome::Processed, 1.0 / 60},  // far back: a restart
  };
  double t = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const Step step = feed(datagram(PacketType::A, c.id));
    EXPECT_EQ(step.outcome, c.outcome);
    if (c.outcome == StepOutcome::Processed) {
      EXPECT_DOUBLE_EQ(step.dt, c.dt);
      t += 1000 * c.dt;
    }
    EXPECT_DOUBLE_EQ(frame.t, t);
  }
}

TEST_F(Gt7PipelineTest, DroppedPacketLeavesTheFrameUntouched) {
  feed(datagram(PacketType::C, 10));
  const normalized::Frame before = frame;
  // Same id but another layout: had the dropped packet been filled in, cap would fall from 4 to 1.
  EXPECT_EQ(feed(datagram(PacketType::A, 10)).outcome, StepOutcome::Dropped);
  EXPECT_EQ(frame.cap, before.cap);
  EXPECT_EQ(frame.t, before.t);
  EXPECT_EQ(frame.v[channel_index("surface.fl")], before.v[channel_index("surface.fl")]);
}

TEST_F(Gt7PipelineTest, GapsResetTheDerivedMemory) {
  for (std::int32_t id = 1; id <= 5; ++id) feed(datagram(PacketType::A, id));
  // The pedal history gains one entry per processed packet, so its size shows whether the memory
  // was restarted.
  EXPECT_EQ(pipeline.derived_state().pedals.size(), 5u);
  feed(datagram(PacketType::A, 36));  // a gap of 31
  EXPECT_EQ(pipeline.derived_state().pedals.size(), 1u);
  // Unsmoothed again: the lateral G is the raw value.
  const double raw = frame.v[channel_index("motion.angularVelocity.y")] *
                     frame.v[channel_index("vehicle.speed")] / derived::kGravity;
  EXPECT_DOUBLE_EQ(frame.v[channel_index("motion.gLateral")], raw);
  // A wrap of the 32-bit id is a jump, not an overflow.
  feed(datagram(PacketType::A, INT32_MAX));
  // In 32-bit arithmetic the step from INT32_MAX to INT32_MIN would wrap to +1 and look like the
  // next packet, leaving two pedal entries. Taken at full width it lies far back, so the memory
  // restarts with one.
  EXPECT_EQ(feed(datagram(PacketType::A, INT32_MIN)).outcome, StepOutcome::Processed);
  EXPECT_EQ(pipeline.derived_state().pedals.size(), 1u);
}

TEST_F(Gt7PipelineTest, DrivingNeedsOnTrackWithoutPauseOrLoading) {
  struct Case {
    std::uint16_t flags;
    bool driving;
  };
  // Bit 0 must be set and bits 1 and 2 clear; 0x19 shows that bits 3 and 4 do not matter.
  const Case cases[] = {{0x01, true}, {0x19, true}, {0x03, false}, {0x05, false}, {0x00, false}};
  std::int32_t id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(feed(datagram(PacketType::A, id++, c.flags)).driving, c.driving);
  }
}

TEST_F(Gt7PipelineTest, LayoutAFrameRightAfterLayoutCHasNoLaterChannels) {
  feed(datagram(PacketType::C, 1));
  ASSERT_EQ(frame.cap, 4);
  ASSERT_FALSE(std::isnan(frame.v[channel_index("alerts.offTrackSurface")]));
  // Id 2 directly follows 1, so no restart takes place and the channels must be cleared by the
  // change of layout alone.
  feed(datagram(PacketType::A, 2));
  EXPECT_EQ(frame.cap, 1);
  for (std::size_t i = 88; i <= 107; ++i) EXPECT_TRUE(std::isnan(frame.v[i])) << i;
  EXPECT_TRUE(std::isnan(frame.v[channel_index("alerts.offTrackSurface")]));
  for (std::size_t i = 180; i <= 245; ++i) EXPECT_TRUE(std::isnan(frame.v[i])) << i;
}

TEST_F(Gt7PipelineTest, ResetForgetsThePreviousPacketId) {
  feed(datagram(PacketType::A, 50));
  // Without the reset the second packet with id 50 would be dropped as a repeat.
  pipeline.reset();
  EXPECT_EQ(feed(datagram(PacketType::A, 50)).outcome, StepOutcome::Processed);
  EXPECT_EQ(pipeline.packet().packet_id, 50);
}

}  // namespace
}  // namespace varnell_core::gt7::pipeline
