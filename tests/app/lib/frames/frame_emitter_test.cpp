#include "app/lib/frames/frame_emitter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/shell_fixture.h"

namespace varnell_app_lib::frames {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
constexpr std::string_view kFrame = R"({"t":"frame")";

// A window that answers every frame it gets with a frame_ack (as a drawing page does).
class AckingChannel final : public state::EventChannel {
 public:
  explicit AckingChannel(state::FrameAck& ack) : ack_(ack) {}
  bool send(std::string_view text) noexcept override {
    if (text.starts_with(kFrame)) {
      ++frames;
      state::acknowledge_frame(ack_);
    }
    return true;
  }
  std::atomic<int> frames{0};

 private:
  state::FrameAck& ack_;
};

struct EmitterFixture : varnell_test::ShellFixture {
  std::uint64_t seq = 0;
  std::unique_ptr<FrameEmitter> emitter;

  void start() {
    auto started = FrameEmitter::start(
        EmitterParts{frames, shell->overlay, shell->frame_slot, shell->subscribers});
    ASSERT_TRUE(started) << started.error();
    emitter = std::move(*started);
  }
  void post() {
    core::normalized::Frame frame;
    frame.seq = ++seq;
    core::remote::post_latest_frame(*frames, frame);
  }
  // Posts at `hz` for `length`.
  void feed(int hz, std::chrono::milliseconds length) {
    const auto step = std::chrono::microseconds(1'000'000 / hz);
    const auto end = Clock::now() + length;
    for (auto next = Clock::now(); next < end; next += step) {
      post();
      std::this_thread::sleep_until(next + step);
    }
  }
};

TEST(FrameEmitter, WithoutAcksWindowsGetAboutFourASecond) {
  EmitterFixture f;
  auto main = f.subscribe("main");
  auto pane = f.subscribe("pane-tools");
  f.start();
  f.feed(200, 1000ms);
  f.emitter->stop();
  const std::size_t got = main->count_starting(kFrame);
  EXPECT_GE(got, 3U);
  EXPECT_LE(got, 7U);
  EXPECT_EQ(pane->count_starting(kFrame), got) << "every window gets the same frames";
}

TEST(FrameEmitter, AcknowledgingWindowGetsFramesAtTheProducersPace) {
  EmitterFixture f;
  auto window = std::make_shared<AckingChannel>(*f.shell->frame_slot);
  auto slow = f.subscribe("pane-slow");  // never acknowledges: paced by the faster one
  state::subscribe(*f.shell, "main", window);
  f.start();
  f.feed(200, 500ms);
  f.emitter->stop();
  EXPECT_GE(window->frames.load(), 40);
  EXPECT_LE(static_cast<std::uint64_t>(window->frames.load()), f.seq) << "never more than made";
  EXPECT_EQ(slow->count_starting(kFrame), static_cast<std::size_t>(window->frames.load()));
}

TEST(FrameEmitter, OverlayClientGetsEveryFrameWhileWindowsArePaced) {
  EmitterFixture f;
  auto main = f.subscribe("main");
  auto client = std::make_shared<core::overlay::OverlayClient>();
  core::overlay::overlay_hub_add(f.shell->overlay->hub, client);
  std::atomic<bool> done{false};
  std::set<std::string> seen;
  std::thread session([&] {
    while (!done) {
      std::unique_lock lock(client->mutex);
      client->wake.wait_for(lock, 5ms, [&] { return client->latest_frame != nullptr; });
      if (client->latest_frame) seen.insert(*client->latest_frame);
      client->latest_frame.reset();
    }
  });
  f.start();
  f.feed(50, 1000ms);
  std::this_thread::sleep_for(50ms);
  f.emitter->stop();
  done = true;
  session.join();
  EXPECT_GE(seen.size(), f.seq * 9 / 10) << "of " << f.seq;
  const std::size_t windows = main->count_starting(kFrame);
  EXPECT_GE(windows, 3U);
  EXPECT_LE(windows, 7U);
}

TEST(FrameEmitter, NoSourceNoFrame) {
  EmitterFixture f;
  auto main = f.subscribe("main");
  f.start();
  std::this_thread::sleep_for(300ms);
  f.emitter->stop();
  EXPECT_EQ(main->count_starting(kFrame), 0U);
}

TEST(FrameEmitter, SubscribeEndsTheWaitForAnAck) {
  EmitterFixture f;
  auto main = f.subscribe("main");
  f.start();
  f.post();
  while (main->count_starting(kFrame) == 0) std::this_thread::sleep_for(1ms);
  f.post();  // waits for an acknowledgement
  std::this_thread::sleep_for(20ms);
  const auto subscribed = Clock::now();
  f.subscribe("pane-new");
  while (main->count_starting(kFrame) < 2 && Clock::now() - subscribed < 1s)
    std::this_thread::sleep_for(1ms);
  EXPECT_LT(Clock::now() - subscribed, 150ms);
  f.emitter->stop();
}

TEST(FrameEmitter, EarlyAckLetsTheNextFrameGoWithoutWaiting) {
  EmitterFixture f;
  f.start();
  state::acknowledge_frame(*f.shell->frame_slot);  // frame_ack with no window and no frame
  auto main = std::make_shared<varnell_test::RecordingChannel>();
  state::store_subscriber(*f.shell->subscribers, "main", main);
  const auto start = Clock::now();
  f.post();
  std::this_thread::sleep_for(20ms);
  f.post();
  while (main->count_starting(kFrame) < 2 && Clock::now() - start < 1s)
    std::this_thread::sleep_for(1ms);
  EXPECT_LT(Clock::now() - start, 150ms);
  f.emitter->stop();
}

TEST(FrameEmitter, StopEndsTheThreadAndNothingIsSentAfter) {
  EmitterFixture f;
  auto main = f.subscribe("main");
  f.start();
  f.post();
  std::this_thread::sleep_for(20ms);  // now in the 250 ms wait for an acknowledgement
  const auto start = Clock::now();
  f.emitter->stop();
  EXPECT_LT(Clock::now() - start, 100ms);
  const std::size_t before = main->count_starting(kFrame);
  f.post();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(main->count_starting(kFrame), before);
  f.emitter.reset();  // a second stop does nothing
}

TEST(FrameEmitter, ThreadThatCannotBeMadeFails) {
  varnell_test::ShellFixture f;
  auto refused = [](pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; };
  auto started = FrameEmitter::start(
      EmitterParts{f.frames, f.shell->overlay, f.shell->frame_slot, f.shell->subscribers}, refused);
  ASSERT_FALSE(started);
  EXPECT_TRUE(started.error().starts_with("spawn frame emitter: ")) << started.error();
}

}  // namespace
}  // namespace varnell_app_lib::frames
