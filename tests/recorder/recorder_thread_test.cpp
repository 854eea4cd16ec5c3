/*
 * Drives a real recorder thread through its handle and reads the resulting recordings back from a
 * temporary folder. Packets, frames and the Start, Stop and Finish messages share one channel and
 * are handled in the order sent. An answered Finish therefore means that everything sent before it
 * has been dealt with, so files and captured log lines are checked only after it. The answer is
 * empty when nothing went wrong and otherwise carries an error text. Where no Finish is answered,
 * the tests wait for the thread itself to end, by dropping the handle or by seeing the reply's
 * sender disappear.
 */
#include "recorder/recorder_thread.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "log/log.h"
#include "recorder/file/recording_meta.h"
#include "recorder/file/recording_reader.h"
#include "recorder/frame/recorded_frame.h"
#include "support/full_game_frame.h"
#include "support/paths.h"
#include "support/recording_bytes.h"
#include "support/thread_names.h"

namespace varnell_core::recorder {
namespace {

using namespace std::chrono_literals;
using varnell_test::Bytes;

constexpr std::string_view kTarget = "varnell_core::recorder";

// The values are matched to the fields of RecordingMeta by position, so they must follow the
// declaration order there.
file::RecordingMeta gt7_meta() {
  return {1,    model::GameId::Gt7, "0.7.0", 1767225600000, "s-1", 3345, "Car", "GR3", "C", "live",
          "Spa"};
}

// Header for files that hold encoded frames instead of raw packets: format version 2, another
// game, and no category, which is optional.
file::RecordingMeta frame_meta() {
  file::RecordingMeta meta = gt7_meta();
  meta.formatVersion = 2;
  meta.game = model::GameId::Acc;
  meta.category.reset();
  return meta;
}

// Byte i holds (i * 3 + n) mod 256, so neighbouring packets differ in every byte: packet(2) begins
// 2, 5, 8. The pattern repeats after 256 packets, so packet(699) equals packet(187), and a test
// with more packets also needs their times or their count to tell them apart.
Bytes packet(std::uint32_t n) {
  Bytes p(368);
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(i * 3 + n);
  return p;
}

// The caller becomes the owner of the handle and thereby of the thread's lifetime, because
// destroying the handle ends the thread.
RecorderHandle spawn() {
  auto handle = spawn_recorder_thread();
  EXPECT_TRUE(handle) << handle.error();
  return std::move(handle).value();
}

// Sends Finish and awaits the answer, as the engine does before a data operation.
FinishAnswer finish(RecorderHandle& handle) {
  auto [reply, answer] = finish_reply();
  // The reply moves into the message, so the recorder holds the sending end. If the thread ends
  // without answering, that end is destroyed and the wait below stops early instead of lasting the
  // full 30 seconds.
  EXPECT_TRUE(handle.send({RecorderMsg::Finish{std::move(reply)}}));
  auto got = answer.wait_for(30s);
  EXPECT_TRUE(got) << finish_wait_text(got.error());
  // A missing answer becomes a text of its own, which equals neither nullopt nor an expected
  // error, so the caller's comparison fails as well.
  return got ? *got : FinishAnswer("no answer");
}

// A successful send only means the message was queued. The file is created on the recorder thread,
// and a failure there shows up in the next Finish. The assertion leaves this helper only, so the
// calling test carries on after it fails.
void start(RecorderHandle& handle, const std::filesystem::path& path,
           const file::RecordingMeta& meta = gt7_meta()) {
  ASSERT_TRUE(handle.send({RecorderMsg::Start{path, meta}}));
}

// Samples of both kinds and a Stop are accepted by the channel even though no Start came first.
// They must leave neither an error for Finish nor a log line.
TEST(Recorder, SamplesWithoutAFileAreDroppedSilentlyAndStopIsNoError) {
  log::Capture capture;
  RecorderHandle handle = spawn();
  EXPECT_TRUE(handle.send(packet_msg(packet(0), 0, 3)));
  EXPECT_TRUE(handle.send(frame_msg(varnell_test::full_game_frame(), 5)));
  EXPECT_TRUE(handle.send({RecorderMsg::Stop{}}));
  EXPECT_EQ(finish(handle), std::nullopt);
  EXPECT_TRUE(capture.records().empty());
  EXPECT_FALSE(handle.active_path());
}

// Each error reaches the first Finish after it, once: an old failure must not refuse every
// later data operation.
TEST(Recorder, FailedCreationIsAnsweredByTheNextFinishOnly) {
  varnell_test::TempDir dir;
  log::Capture capture;
  RecorderHandle handle = spawn();
  // The parent folder does not exist and the recorder does not create it, so opening the file
  // fails.
  const auto missing = dir / "no-folder" / "session-1.gt7rec";
  start(handle, missing);
  EXPECT_TRUE(handle.send(packet_msg(packet(0), 0, 3)));  // no file open: dropped
  EXPECT_EQ(finish(handle), FinishAnswer("No such file or directory"));
  EXPECT_EQ(finish(handle), std::nullopt);
  // The log line names the path, while the Finish answer holds only the system's text. A single
  // entry also shows that the dropped packet was not reported.
  EXPECT_EQ(capture.messages(kTarget, log::Level::Error),
            std::vector<std::string>{"cannot create recording " + missing.string() +
                                     ": No such file or directory"});
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// The second Start arrives without a Stop or Finish before it, so the recorder itself has to
// complete the first file before opening the next.
TEST(Recorder, StartWhileWritingFinishesTheFirstFile) {
  varnell_test::TempDir dir;
  RecorderHandle handle = spawn();
  start(handle, dir / "first.gt7rec");
  for (std::uint32_t n = 0; n < 700; ++n) EXPECT_TRUE(handle.send(packet_msg(packet(n), n, 3)));
  start(handle, dir / "second.gt7rec");
  EXPECT_TRUE(handle.send(packet_msg(packet(9), 40, 0)));
  EXPECT_EQ(finish(handle), std::nullopt);

  // A complete gzip member includes its trailer, so this checks that the first file was closed
  // properly and not merely written to.
  EXPECT_TRUE(varnell_test::gzip_member_complete(dir / "first.gt7rec"));
  auto first = file::read_recording_file(dir / "first.gt7rec");
  ASSERT_TRUE(first) << first.error();
  ASSERT_EQ(first->samples.size(), 700u);
  EXPECT_EQ(first->samples.back().payload, packet(699));
  auto second = file::read_recording_file(dir / "second.gt7rec");
  ASSERT_TRUE(second) << second.error();
  ASSERT_EQ(second->samples.size(), 1u);
  EXPECT_EQ(second->samples[0].kind, 0);  // layout A: type 1
  EXPECT_EQ(second->samples[0].time_ms, 40u);
}

TEST(Recorder, OversizedFrameAbandonsTheFileUntilTheNextStart) {
  varnell_test::TempDir dir;
  log::Capture capture;
  RecorderHandle handle = spawn();
  start(handle, dir / "acc.gt7rec", frame_meta());
  games::GameFrame frame = varnell_test::full_game_frame();
  for (std::uint32_t n = 0; n < 3; ++n) EXPECT_TRUE(handle.send(frame_msg(frame, n * 10)));
  games::GameFrame huge = frame;
  // The same frame was accepted three times without this entry, so the 70,000 characters are what
  // push the encoded sample over the limit.
  huge.meta.emplace_back("vehicle.carName", std::string(70'000, 'x'));
  EXPECT_TRUE(handle.send(frame_msg(huge, 30)));
  EXPECT_TRUE(handle.send(frame_msg(frame, 40)));  // dropped: no file open any more
  EXPECT_EQ(finish(handle), FinishAnswer("recording sample exceeds size limit"));
  EXPECT_EQ(
      capture.messages(kTarget, log::Level::Error),
      std::vector<std::string>{"recording write failed: recording sample exceeds size limit"});

  // What was written before the failure stays readable: the samples at 0, 10 and 20 ms. The frame
  // at 40 ms is of acceptable size but came after the file was given up.
  auto r = file::read_recording_file(dir / "acc.gt7rec");
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->samples.size(), 3u);
  EXPECT_EQ(r->samples.back().time_ms, 20u);
  EXPECT_EQ(varnell_test::as_text(r->samples[0].payload), *frame::encode_recorded_frame(frame));

  start(handle, dir / "again.gt7rec", frame_meta());  // a new Start records again
  EXPECT_TRUE(handle.send(frame_msg(frame, 0)));
  // No error here: the earlier Finish already took the size error, and the new file has none of
  // its own.
  EXPECT_EQ(finish(handle), std::nullopt);
  EXPECT_EQ(file::read_recording_file(dir / "again.gt7rec")->samples.size(), 1u);
}

// The engine ends with a recording running: dropping the handle waits for the recorder,
// which completes the file.
TEST(Recorder, DroppedHandleCompletesTheOpenFile) {
  varnell_test::TempDir dir;
  {
    RecorderHandle handle = spawn();
    handle.set_active_path(dir / "open.gt7rec");
    start(handle, dir / "open.gt7rec");
    // No Stop or Finish follows, and packets may still be queued when the scope ends. All 250 must
    // be in the file nevertheless.
    for (std::uint32_t n = 0; n < 250; ++n) EXPECT_TRUE(handle.send(packet_msg(packet(n), n, 3)));
  }
  EXPECT_TRUE(varnell_test::gzip_member_complete(dir / "open.gt7rec"));
  auto r = file::read_recording_file(dir / "open.gt7rec");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->samples.size(), 250u);
}

// Throws on the packet with time 4 and every one after it, as an allocation that fails
// inside the loop would.
void throw_from_the_fifth_packet(const RecorderMsg& message) {
  // Other messages pass, so Start still opens the file, and the packets with times 0 to 3 are
  // written before the first throw.
  const auto* p = std::get_if<RecorderMsg::Packet>(&message.body);
  if (p != nullptr && p->time_ms >= 4) throw std::runtime_error("no memory for the packet");
}

// What the loop throws stays on the recorder thread: logged once, the thread ends, and the
// open file is completed with what was written before.
TEST(RecorderThread, ThrowInsideTheLoopIsLoggedOnceAndCompletesTheFile) {
  varnell_test::TempDir dir;
  log::Capture capture;
  auto spawned = spawn_recorder_thread_with(pthread_create, throw_from_the_fifth_packet);
  ASSERT_TRUE(spawned) << spawned.error();
  RecorderHandle handle = std::move(spawned).value();
  start(handle, dir / "thrown.gt7rec");
  // The results of send are ignored on purpose: whether the later packets are still accepted
  // depends on how far the thread has got with ending.
  for (std::uint32_t n = 0; n < 10; ++n) handle.send(packet_msg(packet(n), n, 3));
  // The Finish queued behind the throw is dropped with the thread's end of the channel.
  auto [reply, answer] = finish_reply();
  handle.send({RecorderMsg::Finish{std::move(reply)}});
  // SenderGone, not a timeout, is the proof that the thread dropped its end of the channel, which
  // makes the refused send and the log check below dependable.
  auto unanswered = answer.wait_for(30s);
  ASSERT_FALSE(unanswered);
  EXPECT_EQ(unanswered.error(), util::NoReply::SenderGone);
  EXPECT_FALSE(handle.send({RecorderMsg::Stop{}}));  // the thread has ended
  EXPECT_EQ(capture.messages(kTarget, log::Level::Error),
            std::vector<std::string>{"recorder thread ended: no memory for the packet"});

  EXPECT_TRUE(varnell_test::gzip_member_complete(dir / "thrown.gt7rec"));
  auto r = file::read_recording_file(dir / "thrown.gt7rec");
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->samples.size(), 4u);
  EXPECT_EQ(r->samples.back().payload, packet(3));
}

TEST(Recorder, TenThousandPacketsKeepTheirOrder) {
  varnell_test::TempDir dir;
  RecorderHandle handle = spawn();
  start(handle, dir / "long.gt7rec");
  // Three packets in a row share a time (3, 4 and 5 all get 1) and the kinds cycle through 0 to 3.
  // Sorting by time could not restore a lost order, so the sequence in the file has to be the
  // sequence of sending.
  for (std::uint32_t n = 0; n < 10'000; ++n)
    ASSERT_TRUE(handle.send(packet_msg(packet(n), n / 3, static_cast<std::uint8_t>(n % 4))));
  EXPECT_TRUE(handle.send({RecorderMsg::Stop{}}));
  EXPECT_EQ(finish(handle), std::nullopt);
  auto r = file::read_recording_file(dir / "long.gt7rec");
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->samples.size(), 10'000u);
  // Packets 256 apart have equal payloads and equal kinds, but their times differ, so the three
  // checks together identify each sample.
  for (std::uint32_t n = 0; n < 10'000; ++n) {
    ASSERT_EQ(r->samples[n].time_ms, n / 3) << n;
    ASSERT_EQ(r->samples[n].kind, n % 4) << n;
    ASSERT_EQ(r->samples[n].payload, packet(n)) << n;
  }
}

TEST(RecorderThread, NamedThreadThatEndsWithItsHandle) {
  {
    RecorderHandle handle = spawn();
    EXPECT_EQ(finish(handle), std::nullopt);  // the thread runs and has named itself
    // The count covers threads of this name, so it also relies on earlier tests having ended
    // theirs by dropping their handles.
    EXPECT_EQ(varnell_test::threads_named("gt7-recorder"), 1);
  }
  EXPECT_EQ(varnell_test::threads_named_settled("gt7-recorder", 0), 0);
}

TEST(RecorderThread, RefusedThreadGivesTheSystemText) {
  // The replacement has the signature of pthread_create and, like it, reports failure through its
  // return value and not through errno. No thread is started.
  auto refused = spawn_recorder_thread_with(
      [](pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "spawn recorder thread: Resource temporarily unavailable");
}

TEST(FinishReply, WaitEndsWithTheReasonWhenNoAnswerComes) {
  auto [reply, answer] = finish_reply();
  // The reply is still held here, so only the timeout can end this wait. It does not use up the
  // answer, which is waited on again below.
  auto late = answer.wait_for(1ms);
  ASSERT_FALSE(late);
  EXPECT_EQ(finish_wait_text(late.error()), "timed out waiting for the recorder");
  { auto gone = std::move(reply); }
  // Destroying the reply ends this wait, and the 30 seconds are just an upper bound. The two
  // reasons must give different texts.
  auto ended = answer.wait_for(30s);
  ASSERT_FALSE(ended);
  EXPECT_EQ(finish_wait_text(ended.error()), "the recorder has ended");
}

}  // namespace
}  // namespace varnell_core::recorder
