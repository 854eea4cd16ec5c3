#include "remote/wire/link_message.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "remote/wire/memory_stream.h"

namespace wire = varnell_core::remote::wire;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A length field and `body` bytes after it (the kind byte first).
Bytes framed_with_length(std::uint32_t length, std::size_t body) {
  Bytes out = {static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
               static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
  for (std::size_t i = 0; i < body; ++i) out.push_back(static_cast<std::uint8_t>(i == 0 ? 1 : i));
  return out;
}

TEST(LinkMessage, EncodesTheLengthOfKindAndPayloadBigEndian) {
  const Bytes payload(100, 0xAB);
  const Bytes framed = wire::encode_link_message(1, payload);
  ASSERT_EQ(framed.size(), 105u);
  EXPECT_EQ(Bytes(framed.begin(), framed.begin() + 5), (Bytes{0x00, 0x00, 0x00, 0x65, 0x01}));
  EXPECT_EQ(Bytes(framed.begin() + 5, framed.end()), payload);
  EXPECT_EQ(wire::encode_link_message(wire::LinkKind::Reply, {}), (Bytes{0, 0, 0, 1, 7}));
}

// The length field against the limit of the moment: 0 and one past the limit are refused
// after the four header bytes and before anything more is read.
TEST(LinkMessage, LengthFieldAgainstTheLimit) {
  struct Case {
    std::uint32_t length;
    std::uint64_t limit;
    bool read;
    const char* why;
  };
  const Case cases[] = {
      {0, wire::kHandshakeLimit, false, "a length of 0 is never a message"},
      {1, wire::kHandshakeLimit, true, "the kind byte alone: an empty payload"},
      {4096, wire::kHandshakeLimit, true, "a hello of 4,096 bytes with its kind byte"},
      {4097, wire::kHandshakeLimit, false, "one byte past the hello's limit"},
      {wire::kAdmittedLimit, wire::kAdmittedLimit, true, "the limit itself after admission"},
      {wire::kAdmittedLimit + 1, wire::kAdmittedLimit, false, "one more after admission"},
  };
  for (const Case& c : cases) {
    const std::size_t body = c.read ? c.length : 16;
    wire::MemoryReceiveStream stream(framed_with_length(c.length, body));
    const auto message = wire::read_link_message(stream, c.limit);
    ASSERT_EQ(message.ok(), c.read) << c.why;
    if (c.read) {
      EXPECT_EQ(message->kind, 1) << c.why;
      EXPECT_EQ(message->payload.size(), c.length - 1) << c.why;
      EXPECT_EQ(stream.position(), 4 + body) << c.why;
    } else {
      EXPECT_EQ(message.error(), "bad message") << c.why;
      EXPECT_EQ(stream.position(), 4u) << c.why;
    }
  }
}

// The early-finish count is what was read of the piece being read: 0 when the peer finished
// cleanly between two messages.
TEST(LinkMessage, EarlyFinishCountsTheBytesOfThePiece) {
  const Bytes one = wire::encode_link_message(4, Bytes{1, 2, 3});
  const std::pair<Bytes, const char*> cases[] = {
      {one, "stream finished early (0 bytes read)"},
      {Bytes{one.begin(), one.begin() + 2}, "stream finished early (2 bytes read)"},
      {Bytes{one.begin(), one.begin() + 4}, "stream finished early (0 bytes read)"},
      {Bytes{one.begin(), one.begin() + 6}, "stream finished early (2 bytes read)"},
  };
  for (const auto& [bytes, text] : cases) {
    wire::MemoryReceiveStream stream(bytes);
    if (bytes == one) {
      ASSERT_TRUE(wire::read_link_message(stream, wire::kHandshakeLimit));
    }
    const auto second = wire::read_link_message(stream, wire::kHandshakeLimit);
    ASSERT_FALSE(second) << text;
    EXPECT_EQ(second.error(), text);
  }
}

TEST(LinkMessage, StreamFaultsGiveTheirTexts) {
  const std::pair<wire::StreamFault, const char*> cases[] = {
      {{wire::StreamEnd::Reset, 7}, "stream reset by peer: error 7"},
      {{wire::StreamEnd::ConnectionLost, 0}, "connection lost"},
      {{wire::StreamEnd::Closed, 0}, "closed stream"},
      {{wire::StreamEnd::ZeroRttRejected, 0}, "0-RTT rejected"},
  };
  for (const auto& [fault, text] : cases) {
    wire::MemoryReceiveStream stream(Bytes{0, 0}, fault);
    const auto read = wire::read_link_message(stream, wire::kHandshakeLimit);
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error(), text);

    wire::MemorySendStream sink(wire::kWholeBuffer, 3, fault);
    const Bytes framed = wire::encode_link_message(4, Bytes{1, 2});
    const auto written = wire::write_link_message(sink, framed);
    ASSERT_FALSE(written) << text;
    EXPECT_EQ(written.error(), text);
  }
  wire::MemorySendStream stopped(wire::kWholeBuffer, 0, {wire::StreamEnd::Stopped, 3});
  EXPECT_EQ(wire::write_link_message(stopped, Bytes{0, 0, 0, 1, 4}).error(),
            "sending stopped by peer: error 3");
}

// Messages follow each other directly; a stream handing out one byte at a time and a sink
// taking three at a time carry them whole and in order.
TEST(LinkMessage, PartialReadsAndWritesCarryWholeMessages) {
  wire::MemorySendStream sink(3);
  Bytes big(70'000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
  const std::vector<std::pair<std::uint8_t, Bytes>> sent = {
      {1, Bytes{'{', '}'}}, {5, big}, {7, Bytes{}}, {4, Bytes{9}}};
  for (const auto& [kind, payload] : sent)
    ASSERT_TRUE(wire::write_link_message(sink, wire::encode_link_message(kind, payload)));
  EXPECT_TRUE(wire::write_link_message(sink, {}));

  wire::MemoryReceiveStream stream(sink.written(), {wire::StreamEnd::Finished, 0}, 1);
  for (const auto& [kind, payload] : sent) {
    const auto message = wire::read_link_message(stream, wire::kAdmittedLimit);
    ASSERT_TRUE(message) << message.error();
    EXPECT_EQ(message->kind, kind);
    EXPECT_EQ(message->payload, payload);
  }
  EXPECT_EQ(wire::read_link_message(stream, wire::kAdmittedLimit).error(),
            "stream finished early (0 bytes read)");
}

TEST(LinkMessage, AnEmptyBufferIsWrittenWithoutTouchingTheStream) {
  wire::MemorySendStream sink(wire::kWholeBuffer, 0);
  EXPECT_TRUE(wire::write_link_message(sink, {}));
  EXPECT_EQ(sink.calls(), 0u);
}

// A peer that announces 40 MiB and sends a few bytes costs the reader what it sent, not what
// it announced; the early-finish count includes the kind byte.
TEST(LinkMessage, AnnouncedLengthIsReadOnlyAsFarAsBytesArrive) {
  wire::MemoryReceiveStream stream(framed_with_length(wire::kAdmittedLimit, 10));
  const auto message = wire::read_link_message(stream, wire::kAdmittedLimit);
  ASSERT_FALSE(message);
  EXPECT_EQ(message.error(), "stream finished early (10 bytes read)");
}

}  // namespace
