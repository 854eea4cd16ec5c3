#include "app/lib/frames/frame_emitter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/shell_fixture.h"

namespace varnell_app::lib::frames {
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
    frames->post(frame);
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

// Each frame is posted once the client has taken the one before: the client must get every
// one, while the windows, which never acknowledge, get one per 250 ms at most.
TEST(FrameEmitter, OverlayClientGetsEveryFrameWhileWindowsArePaced) {
  EmitterFixture f;
  auto main = f.subscribe("main");
  auto client = std::make_shared<core::overlay::OverlayClient>();
  core::overlay::overlay_hub_add(f.shell->overlay->hub, client);
  f.start();
  const auto start = Clock::now();
  int taken = 0;
  for (int i = 0; i < 30; ++i) {
    f.post();
    const std::string expected = "\"seq\":" + std::to_string(f.seq) + ",";
    for (auto until = Clock::now() + 2s; Clock::now() < until;) {
      auto out = core::overlay::overlay_client_take(*client);
      if (out.frame && out.frame->find(expected) != std::string::npos) {
        ++taken;
        break;
      }
      std::this_thread::sleep_for(1ms);
    }
  }
  const auto elapsed = Clock::now() - start;
  f.emitter->stop();
  EXPECT_EQ(taken, 30);
  const auto most = static_cast<std::size_t>(elapsed / 250ms) + 2;
  EXPECT_LE(main->count_starting(kFrame), most);
  EXPECT_GE(main->count_starting(kFrame), 1U) << "the first frame goes to the windows too";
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
}  // namespace varnell_app::lib::frames
