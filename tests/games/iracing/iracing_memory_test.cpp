// The live read of the mapping (over an in-memory view, with torn copies staged by its hook)
// and the snapshot read of a complete image.
#include "games/iracing/iracing_memory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "normalized/channel_ids.h"
#include "support/game_frame_values.h"
#include "support/iracing_images.h"

namespace varnell_core::games::iracing {
namespace {

using demo::demo_iracing_session_info;
using demo::kDemoIracingBufferLen;
using demo::kDemoIracingBufferOffset;
using demo::kDemoIracingImageSize;
using demo::kDemoIracingSessionInfoOffset;
using demo::kDemoIracingVarCount;

namespace hdr = varnell_test::iracing_header;
using platform::InMemoryView;
using varnell_test::i32_at;
using varnell_test::put_i32;

constexpr std::size_t kSpeedInBuffer = 28;  // "Speed" in a demo buffer

// The demo image with a second buffer appended (a copy whose speed is 99 m/s).
std::vector<std::uint8_t> with_second_buffer() {
  auto image = varnell_test::demo_iracing_image();
  image.insert(image.end(), image.begin() + kDemoIracingBufferOffset,
               image.begin() + kDemoIracingBufferOffset + kDemoIracingBufferLen);
  // The copy begins where the demo image ended, so its speed lies at kDemoIracingImageSize + 28,
  // and the first buffer keeps its own speed. No header field is changed here: a test must still
  // raise the buffer count and point a descriptor at the copy before a poll can pick it.
  gt7::protocol::raw::store_le<float>(image.data() + kDemoIracingImageSize + kSpeedInBuffer, 99.0F);
  return image;
}

// With the 99 m/s copy in place, this one channel tells the tests which buffer a frame was read
// from.
double speed(const GameFrame& f) { return varnell_test::value(f, "vehicle.speed"); }

// One state is passed to each poll, because the variable map, the session info and the last tick
// have to survive from one poll to the next. The first poll fills all three; the later ones show
// what is reused.
TEST(PollIracingMemory, DemoImageOncePerTick) {
  InMemoryView view(varnell_test::demo_iracing_image());
  IracingReaderState state;
  const auto frame = poll_iracing_memory(state, view);
  ASSERT_TRUE(frame);
  EXPECT_EQ(state.vars.size(), kDemoIracingVarCount);
  EXPECT_TRUE(state.session_info_valid);
  EXPECT_EQ(state.last_tick, 120);
  EXPECT_EQ(frame->standings->size(), 12u);
  EXPECT_FALSE(poll_iracing_memory(state, view)) << "the same tick gives no frame";
  // Moving the tick of descriptor 0 is all it takes for the next poll to give a frame again.
  put_i32(view.bytes(), hdr::tick(0), 121);
  // The counter is noted after the two earlier polls, so the difference below covers the third
  // poll alone.
  const std::uint64_t copies = view.copies();
  EXPECT_TRUE(poll_iracing_memory(state, view));
  EXPECT_EQ(view.copies() - copies, 4u) << "header, header, buffer, header: no table copies";
}

TEST(PollIracingMemory, DisconnectedEmptiesTheMap) {
  InMemoryView view(varnell_test::demo_iracing_image());
  IracingReaderState state;
  ASSERT_TRUE(poll_iracing_memory(state, view));
  put_i32(view.bytes(), hdr::kStatus, 0);
  // The tick moves together with the status. Otherwise the missing frame could be put down to the
  // same-tick rule instead of the disconnect.
  put_i32(view.bytes(), hdr::tick(0), 121);
  EXPECT_FALSE(poll_iracing_memory(state, view));
  EXPECT_TRUE(state.vars.empty());
  EXPECT_FALSE(state.session_info_valid);
  EXPECT_EQ(state.last_tick, 120) << "the last tick stays";
  // Only the status is restored. The header still says 121 while the state kept 120, so the
  // reconnecting poll sees a new tick and gives a frame without waiting for the game to advance.
  put_i32(view.bytes(), hdr::kStatus, 1);
  EXPECT_TRUE(poll_iracing_memory(state, view));
  EXPECT_EQ(state.vars.size(), kDemoIracingVarCount) << "rebuilt on the next connected header";
}

TEST(PollIracingMemory, NewestBufferLaterDescriptorOnEqualTicks) {
  InMemoryView view(with_second_buffer());
  put_i32(view.bytes(), hdr::kBufCount, 2);
  // Descriptor 0 already holds tick 120 in the demo image, so this makes an exact tie.
  put_i32(view.bytes(), hdr::tick(1), 120);
  put_i32(view.bytes(), hdr::buf_offset(1), static_cast<std::int32_t>(kDemoIracingImageSize));
  IracingReaderState state;
  auto frame = poll_iracing_memory(state, view);
  ASSERT_TRUE(frame);
  EXPECT_EQ(speed(*frame), 99) << "descriptor 1 wins the tie";

  // 200 is above both the 120 of descriptor 1 and the last tick of the state, so descriptor 0 is
  // chosen and its tick counts as new.
  put_i32(view.bytes(), hdr::tick(0), 200);  // descriptor 0 newer again
  frame = poll_iracing_memory(state, view);
  ASSERT_TRUE(frame);
  EXPECT_NE(speed(*frame), 99);
}

TEST(PollIracingMemory, BufCountAboveFourReadAsFour) {
  InMemoryView view(with_second_buffer());
  put_i32(view.bytes(), hdr::kBufCount, 5);
  // The ticks become 10, 11, 12 and 13, so descriptor 3 is the newest. All four point at the
  // original buffer at first and only descriptor 3 is then moved to the copy; a speed of 99 and a
  // last tick of 13 therefore prove that the fourth descriptor was looked at.
  for (std::size_t k = 0; k < 4; ++k) {
    put_i32(view.bytes(), hdr::tick(k), static_cast<std::int32_t>(10 + k));
    put_i32(view.bytes(), hdr::buf_offset(k), static_cast<std::int32_t>(kDemoIracingBufferOffset));
  }
  put_i32(view.bytes(), hdr::buf_offset(3), static_cast<std::int32_t>(kDemoIracingImageSize));
  // The header reader is also called directly, on just the first kIracingHeaderSize bytes, to show
  // that the limit of four is applied while the header is read.
  std::array<std::uint8_t, kIracingHeaderSize> bytes;
  std::copy_n(view.bytes().begin(), kIracingHeaderSize, bytes.begin());
  EXPECT_EQ(read_iracing_header(bytes).buf_count, 4);
  IracingReaderState state;
  const auto frame = poll_iracing_memory(state, view);
  ASSERT_TRUE(frame);
  EXPECT_EQ(speed(*frame), 99);
  EXPECT_EQ(state.last_tick, 13);
}

// A negative length is no reason to refuse the frame. The buffer counts as empty, every lookup in
// it fails, and the values fall back to their absent forms: NaN for the speed, 0 for the lap
// count, no standings.
TEST(PollIracingMemory, NegativeBufLenGivesAnEmptyBuffer) {
  InMemoryView view(varnell_test::demo_iracing_image());
  put_i32(view.bytes(), hdr::kBufLen, -2'140);
  IracingReaderState state;
  const auto frame = poll_iracing_memory(state, view);
  ASSERT_TRUE(frame);
  EXPECT_TRUE(std::isnan(speed(*frame)));
  EXPECT_EQ(frame->input.lap_count, 0);
  EXPECT_FALSE(frame->standings);
  EXPECT_EQ(varnell_test::value(*frame, "fuel.capacity"), 60) << "the session info still counts";
}

TEST(PollIracingMemory, TickMovingDuringEveryCopyGivesNoFrame) {
  InMemoryView view(varnell_test::demo_iracing_image());
  int torn = 0;
  view.set_copy_hook([&](const platform::ViewCopy& c, std::span<std::uint8_t> bytes) {
    // The hook sees the header and table copies too. Only a copy of the buffer may move the tick,
    // otherwise torn would not count the attempts.
    if (c.offset != kDemoIracingBufferOffset) return;
    ++torn;
    put_i32(bytes, hdr::tick(0), i32_at(bytes, hdr::tick(0)) + 1);  // the game moves on
  });
  IracingReaderState state;
  EXPECT_FALSE(poll_iracing_memory(state, view));
  EXPECT_EQ(torn, 3) << "three attempts";
  EXPECT_EQ(state.last_tick, std::nullopt);
  // Each of the three attempts raised the tick by one, from 120 to 123. With the hook gone the
  // tick stands still, so the next poll accepts the buffer and stores 123.
  view.set_copy_hook(nullptr);
  EXPECT_TRUE(poll_iracing_memory(state, view)) << "the next poll tries again";
  EXPECT_EQ(state.last_tick, 123);
}

TEST(PollIracingMemory, TornSessionInfoIsDroppedAndReadAgain) {
  InMemoryView view(varnell_test::demo_iracing_image());
  // The flag limits the tear to a single copy of the text, so the second poll can succeed.
  bool tear = true;
  view.set_copy_hook([&](const platform::ViewCopy& c, std::span<std::uint8_t> bytes) {
    if (!tear || c.offset != kDemoIracingSessionInfoOffset) return;
    tear = false;
    // The game rewrites the text while it is copied, then moves the counter.
    std::copy_n("Changed Raceway", 15, bytes.begin() + kDemoIracingSessionInfoOffset + 0x80);
    put_i32(bytes, hdr::kSessionInfoUpdate, 2);
  });
  IracingReaderState state;
  EXPECT_FALSE(poll_iracing_memory(state, view)) << "the counter moved during the copy";
  EXPECT_FALSE(state.session_info_valid);
  // The tick is the same as in the failed poll. A frame here shows that the failed poll did not
  // use the tick up, and that the text was read again with the counter at 2.
  const auto frame = poll_iracing_memory(state, view);
  ASSERT_TRUE(frame);
  EXPECT_TRUE(state.session_info_valid);
  EXPECT_EQ(state.session_info_update, 2);
}

TEST(PollIracingMemory, RangesOutsideTheViewGiveNoFrame) {
  struct Case {
    std::size_t field;
    std::int32_t value;
    const char* why;
  };
  // Each row damages one header field, and the live read and the snapshot read must both refuse
  // it. 2'147'483'647 is the largest 32-bit signed value, so adding a positive length to it in
  // 32-bit arithmetic would overflow; the range check has to work in something wider.
  const Case cases[] = {
      {hdr::kVarCount, 1'000, "a variable table past the end"},
      {hdr::kSessionInfoLen, 1'000'000, "a session-info area past the end"},
      {hdr::kSessionInfoOffset, 2'147'483'647, "a session-info offset far out"},
      {hdr::buf_offset(0), 15'000, "a buffer past the end"},
      {hdr::kBufCount, 0, "no buffer"},
  };
  for (const Case& c : cases) {
    // A fresh view and a fresh state for each row keep one damaged field, or a map built earlier,
    // from affecting the next.
    InMemoryView view(varnell_test::demo_iracing_image());
    put_i32(view.bytes(), c.field, c.value);
    IracingReaderState state;
    EXPECT_FALSE(poll_iracing_memory(state, view)) << c.why;
    EXPECT_FALSE(read_iracing_snapshot(view.bytes())) << c.why;
  }
  InMemoryView tiny(std::vector<std::uint8_t>(111, 0));
  IracingReaderState state;
  EXPECT_FALSE(poll_iracing_memory(state, tiny));
  EXPECT_FALSE(read_iracing_snapshot(tiny.bytes()));
}

TEST(ReadIracingSnapshot, DemoImage) {
  // The argument comes back as the tick count of descriptor 0 below.
  const auto image = varnell_test::demo_iracing_image(7);
  const auto snapshot = read_iracing_snapshot(image);
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->vars.size(), kDemoIracingVarCount);
  EXPECT_EQ(snapshot->buffer.size(), kDemoIracingBufferLen);
  EXPECT_EQ(snapshot->session_info, demo_iracing_session_info());
  EXPECT_EQ(snapshot->header.buffers[0].tick_count, 7);
  // The change goes into a copy, since image is const. The live poll gives no frame at status 0,
  // so the two readers differ here on purpose of the test.
  auto disconnected = image;
  put_i32(disconnected, hdr::kStatus, 0);
  EXPECT_TRUE(read_iracing_snapshot(disconnected)) << "the snapshot read ignores the status";
}

}  // namespace
}  // namespace varnell_core::games::iracing
