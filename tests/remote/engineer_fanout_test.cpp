/*
 * Tests how a sharing link passes events and telemetry frames to its engineers, with connection
 * doubles in place of network connections. Events are framed once per call into bytes and put on
 * each engineer's bounded queue, where none may be skipped, so an engineer whose queue is full has
 * its connection closed. Frames go to a slot that keeps just the newest, so a slow reader misses
 * old frames without being closed. In the other link modes both calls have no effect.
 */
#include <gtest/gtest.h>

#include <string>

#include "link_fixture.h"
#include "remote/remote_link.h"
#include "remote_doubles.h"

namespace varnell_core::remote {
namespace {

using testing::ConnectionDouble;
using testing::LinkFixture;

normalized::Frame frame_with(std::uint64_t seq, double first) {
  normalized::Frame frame;
  frame.seq = seq;
  // The time follows from the sequence number, so frame 9 has t = 90.0.
  frame.t = 10.0 * static_cast<double>(seq);
  frame.cap = 4;
  frame.source = 1;
  frame.v[0] = first;
  return frame;
}

// A sharing link with `count` admitted engineers; the test holds their ends.
struct Sharing {
  // Declared first and so destroyed last: the link outlives the list, the connections and the
  // engineers' ends below.
  LinkFixture f;
  std::shared_ptr<EngineerList> list;
  std::vector<std::shared_ptr<ConnectionDouble>> connections;
  std::vector<EngineerEnds> ends;

  // Builds the complete list before the link enters sharing mode. The session is then moved into
  // the link, and the shared pointer kept in list still refers to the same engineers.
  explicit Sharing(int count) {
    SharingSession session{"gt7engfan", nullptr};
    list = session.engineers;
    for (int i = 0; i < count; ++i) {
      connections.push_back(std::make_shared<ConnectionDouble>());
      auto [entry, engineer_ends] =
          make_engineer_entry(*f.link, "eng" + std::to_string(i), connections.back());
      list->entries.push_back(std::move(entry));
      ends.push_back(std::move(engineer_ends));
    }
    f.set_mode(std::move(session));
  }
};

TEST(EngineerFanout, DoesNothingUnlessSharing) {
  struct Case {
    LinkMode mode;
    const char* why;
  } cases[] = {
      {LinkOff{}, "off"},
      {ConnectAttempt{.share_start = true}, "a share start in progress"},
      {ConnectAttempt{.share_start = false}, "an engineer's connection attempt"},
      {FollowState{}, "following a driver"},
  };
  // Not const, because each mode is moved into the link.
  for (Case& c : cases) {
    LinkFixture f;
    std::optional<async::QueueReceiver<LinkBuffer>> toward_driver;
    // Following is the one case given an outgoing queue. The test keeps its receiving end to show
    // that messages meant for engineers are not sent to the driver instead.
    if (auto* follow = std::get_if<FollowState>(&c.mode)) {
      auto [sender, receiver] = async::make_unbounded_queue<LinkBuffer>();
      follow->request_sender->sender.emplace(std::move(sender));
      toward_driver.emplace(std::move(receiver));
    }
    f.set_mode(std::move(c.mode));
    broadcast_to_engineers(*f.link, R"({"d":{},"t":"status"})");
    publish_frame_to_engineers(*f.link, frame_with(1, 1.0));
    if (toward_driver) {
      EXPECT_EQ(toward_driver->size(), 0u) << c.why;
    }
    EXPECT_TRUE(f.events->all().empty()) << c.why;
  }
}

TEST(EngineerFanout, EventIsFramedAsKindFour) {
  Sharing s(1);
  // With 300 characters the length is 301, bytes 0, 0, 1, 45. It needs two bytes, so a wrong byte
  // order would be noticed. The whole buffer is 4 + 1 + 300 = 305 bytes.
  const std::string text(300, 'x');
  broadcast_to_engineers(*s.f.link, text);
  auto buffer = s.ends[0].events.try_receive();
  ASSERT_TRUE(buffer);
  ASSERT_EQ(buffer->size(), text.size() + 5);
  // Each byte is widened to 32 unsigned bits before the shift, since a large byte shifted by 24 as
  // a signed int could overflow.
  const std::uint32_t length = (std::uint32_t{(*buffer)[0]} << 24) |
                               (std::uint32_t{(*buffer)[1]} << 16) |
                               (std::uint32_t{(*buffer)[2]} << 8) | (*buffer)[3];
  EXPECT_EQ(length, text.size() + 1) << "big-endian length of kind byte and text";
  EXPECT_EQ((*buffer)[4], 4) << "kind 4, an event";
  EXPECT_EQ(std::string(buffer->begin() + 5, buffer->end()), text);
}

// An empty list is a normal state while sharing: both calls return and the link stays in its mode.
TEST(EngineerFanout, SharingWithoutEngineersFramesAndDrops) {
  Sharing s(0);
  broadcast_to_engineers(*s.f.link, "{}");
  publish_frame_to_engineers(*s.f.link, frame_with(1, 1.0));
  EXPECT_TRUE(s.f.mode_is<SharingSession>());
}

TEST(EngineerFanout, FullQueueClosesThatEngineerOnly) {
  Sharing s(2);
  // The first engineer's queue is full; the second drains as it goes.
  for (std::size_t i = 0; i < kEngineerQueueCapacity; ++i) {
    broadcast_to_engineers(*s.f.link, "{}");
    // Taking each event out at once keeps the second queue empty, so only the first engineer falls
    // behind.
    ASSERT_TRUE(s.ends[1].events.try_receive());
  }
  EXPECT_TRUE(s.connections[0]->closes().empty()) << "1024 queued is not yet behind";
  // The queue takes 1024 events, and this is the 1025th. It is not queued for the first engineer,
  // whose connection is closed with code 3, and delivery goes on to the second.
  broadcast_to_engineers(*s.f.link, R"({"n":1025})");
  const auto closes = s.connections[0]->closes();
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_EQ(closes[0].code, 3u);
  EXPECT_EQ(closes[0].reason, "too far behind");
  EXPECT_EQ(s.ends[0].events.size(), kEngineerQueueCapacity) << "the message was dropped";
  EXPECT_TRUE(s.connections[1]->closes().empty());
  auto got = s.ends[1].events.try_receive();
  ASSERT_TRUE(got) << "the other engineer still gets the message";
  // The first five bytes are the length and the kind; the text follows.
  EXPECT_EQ(std::string(got->begin() + 5, got->end()), R"({"n":1025})");
}

// A queue whose receiver has gone also refuses the event, but that engineer is already leaving.
// Only a full queue is a reason to close the connection.
TEST(EngineerFanout, ClosedQueueIsSkipped) {
  Sharing s(2);
  s.ends[0].events.close();  // its sender task has ended
  broadcast_to_engineers(*s.f.link, "{}");
  EXPECT_TRUE(s.connections[0]->closes().empty()) << "closed is not full: nobody is closed";
  EXPECT_EQ(s.ends[1].events.size(), 1u);
}

TEST(EngineerFanout, EngineerSeesOnlyTheNewestOfThreeFrames) {
  Sharing s(2);
  for (std::uint64_t seq = 1; seq <= 3; ++seq)
    publish_frame_to_engineers(*s.f.link, frame_with(seq, static_cast<double>(seq)));
  for (EngineerEnds& ends : s.ends) {
    // The version counts what was published, so it reaches 3 although the first two frames were
    // never taken.
    EXPECT_EQ(ends.newest_frame.version(), 3u);
    const SharedFrame frame = ends.newest_frame.take();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->seq, 3u) << "within one look only the third is there";
  }
  EXPECT_EQ(s.ends[0].newest_frame.take().get(), s.ends[1].newest_frame.take().get())
      << "one shared copy for every engineer";
}

TEST(EngineerFanout, FrameIsCopiedFromTheCaller) {
  Sharing s(1);
  // The frame is on the heap so that the test can change it and then destroy it before the
  // engineer looks. The engineer must still see the values from the time of publishing.
  auto frame = std::make_unique<normalized::Frame>(frame_with(9, 1.5));
  publish_frame_to_engineers(*s.f.link, *frame);
  frame->v[0] = -1.0;
  frame->seq = 10;
  frame.reset();
  const SharedFrame seen = s.ends[0].newest_frame.take();
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->seq, 9u);
  EXPECT_EQ(seen->v[0], 1.5) << "changing or dropping the caller's frame changes nothing";
  EXPECT_EQ(seen->cap, 4);
  EXPECT_EQ(seen->source, 1);
  EXPECT_EQ(seen->t, 90.0);
}

TEST(RefreshSharingStatus, ListsTheEngineersWithTheirPaths) {
  Sharing s(2);
  refresh_sharing_status(*s.f.link);
  ASSERT_EQ(s.f.events->all().size(), 1u);
  EXPECT_EQ(s.f.events->all()[0],
            R"({"d":{"code":"gt7engfan","engineers":[{"id":1,"name":"eng0","path":"direct"},)"
            R"({"id":2,"name":"eng1","path":"direct"}],"role":"sharing"},"t":"remote"})");
  // The same status again sends no event, so refreshing repeatedly is harmless. A change in the
  // engineers or their paths would alter the text.
  refresh_sharing_status(*s.f.link);
  EXPECT_EQ(s.f.events->all().size(), 1u) << "unchanged: no second event";
}

}  // namespace
}  // namespace varnell_core::remote
