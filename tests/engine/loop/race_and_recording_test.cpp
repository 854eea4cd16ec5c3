/*
 * Hands packets and game frames straight to the frame path and checks what comes out: race
 * observations, paced standings lists and recording files. The rig tests set the source kind and
 * game on a FrameRig, feed it, then read the host's events or the session state. Time is the rig's
 * own clock, moved by hand, so pacing and sample times are exact. The recording tests that read a
 * file back give the rig a temporary data directory, take the active path, end the recording
 * through finished() and check the samples.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "engine/loop/recorder_link.h"
#include "frame_rig.h"
#include "normalized/channel_ids.h"
#include "recorder/file/recording_reader.h"
#include "recorder/frame/recorded_frame.h"
#include "support/paths.h"
#include "varnell_core.h"

namespace varnell_core::engine::loop {
namespace {

using namespace std::chrono_literals;
using model::GameId;
using model::StatusSource;
using normalized::channel_index;
using session::race::PitSignal;

// The name follows from the position, so car(2) is "Driver 2" and two lists differ only where a
// test changes a gap or the length.
model::CarStanding car(std::uint32_t position, double gap_ms = 0) {
  model::CarStanding c;
  c.position = position;
  c.name = "Driver " + std::to_string(position);
  c.gapMs = gap_ms;
  return c;
}

TEST(RaceObservation, PositionPitSignalAndSpeedOnlyWhileRunning) {
  struct Case {
    double position;
    double in_pit;
    bool running;
    std::optional<std::uint32_t> seen;
    PitSignal pit;
  };
  // The first four cases fix the position range: 3.5, 0 and 1001 give no position, while 1000
  // still counts. A NaN pit flag reads as Unknown, not as Out. The last two cases hold the same
  // channel values, so the running flag alone drops both the position and the pit signal.
  const Case cases[] = {
      {3.5, 0, true, std::nullopt, PitSignal::Out},
      {0, 0, true, std::nullopt, PitSignal::Out},
      {1001, 0, true, std::nullopt, PitSignal::Out},
      {1000, std::nan(""), true, 1000u, PitSignal::Unknown},
      {3.0, 1, true, 3u, PitSignal::In},
      {3.0, 1, false, std::nullopt, PitSignal::Unknown},
  };
  for (const Case& c : cases) {
    normalized::Values v = normalized::absent_values();
    v[channel_index("race.position")] = c.position;
    v[channel_index("flags.inPitLane")] = c.in_pit;
    v[channel_index("vehicle.speed")] = 12;
    model::SessionInput input;
    input.lap_count = 4;
    const auto out = race_observation_input(v, {car(1)}, input, c.running, 1234, 56);
    EXPECT_EQ(out.position, c.seen) << c.position;
    EXPECT_EQ(out.pit_signal, c.pit) << c.in_pit;
    EXPECT_EQ(out.speed_present, c.running);
    // Standings go the way of the speed and are left out unless running, while the lap and both
    // times are passed on in either case.
    EXPECT_EQ(out.standings.has_value(), c.running);
    EXPECT_EQ(out.lap, 4);
    EXPECT_EQ(out.observed_at_ms, 1234);
    EXPECT_EQ(out.clock_ms, 56);
  }
}

TEST(RaceObservation, OnlyALiveSourceWithRaceTrackingFoldsFrames) {
  for (StatusSource kind : {StatusSource::Live, StatusSource::Demo, StatusSource::Replay}) {
    FrameRig rig(kind, GameId::Acc);
    // The race is put in place by hand for each kind, so the source kind alone decides whether the
    // frame starts it.
    rig.s().stored.race.emplace(1'700'000'000'000);
    rig.game(game_frame(), 0);
    EXPECT_EQ(rig.s().stored.race->started, kind == StatusSource::Live) << static_cast<int>(kind);
  }
}

TEST(Standings, PacedChangedForcedAndNaN) {
  struct Case {
    const char* what;
    bool changing;
    double gap;  // NaN: a field that never equals itself
    std::size_t events;
  };
  // 70 frames 16 ms apart (1120 ms) after the snapshot's empty list at 0 ms.
  const Case cases[] = {{"changing every frame", true, 0, 2},
                        {"unchanged after the first", false, 0, 1},
                        {"holding a NaN", false, std::nan(""), 2}};
  // A list goes out at the earliest 500 ms after the last one. At 16 ms a frame, the changing list
  // is sent at frame 32 (512 ms) and frame 64 (1024 ms), and the next would need 1524 ms. The
  // unchanged list goes out at 512 ms and then equals what was sent. The NaN gap differs from
  // itself, so that list is paced like a changing one.
  for (const Case& c : cases) {
    FrameRig rig(StatusSource::Demo, GameId::Acc);
    for (int i = 1; i <= 70; ++i) {
      rig.net.clock.advance(16ms);
      games::GameFrame frame = game_frame();
      frame.standings = std::vector<model::CarStanding>{car(1, c.gap), car(2, c.gap)};
      if (c.changing) (*frame.standings)[1].gapMs = i;
      rig.game(frame, 16.0 * i);
    }
    EXPECT_EQ(rig.count(EventKind::Standings), c.events) << c.what;
    // At 1120 ms the unchanged list has nothing new and the other two were sent 96 ms before, so
    // only the force argument can bring this event.
    publish_standings(rig.s().published, rig.s().memory, *rig.s().host, *rig.s().env.clock, true);
    EXPECT_EQ(rig.count(EventKind::Standings), c.events + 1) << c.what << ": forced";
  }
}

TEST(StartRecording, OnlyALiveSourceRecordsAndOnlyOnce) {
  struct Case {
    StatusSource kind;
    std::size_t errors;
    std::size_t started;
  };
  const Case cases[] = {{StatusSource::Replay, 2, 0},
                        {StatusSource::Demo, 2, 0},
                        {StatusSource::Live, 0, 1},
                        {StatusSource::None, 2, 0}};
  for (const Case& c : cases) {
    // Declared before the rig, so the rig and its recorder are destroyed first, while the
    // directory object still exists.
    varnell_test::TempDir temp;
    FrameRig rig(c.kind, GameId::Gt7, temp.path());
    rig.apply(command::StartRecording{});
    // Without a live source this second command is refused like the first, which makes two errors.
    // With one it finds a recording running and adds neither an error nor a second start.
    rig.apply(command::StartRecording{});
    // The parentheses choose the count constructor: c.errors copies of one line. For the live case
    // that is an empty list, which also proves that no error was sent.
    EXPECT_EQ(
        rig.notices_of("error"),
        std::vector<std::string>(
            c.errors,
            R"({"t":"notice","d":{"kind":"error","key":"error.recordLiveOnly","detail":""}})"))
        << static_cast<int>(c.kind);
    EXPECT_EQ(rig.notices_of("recordingStarted").size(), c.started);
  }
}

TEST(StartRecording, WithoutADataDirectoryNothingStarts) {
  FrameRig rig(StatusSource::Live);
  rig.apply(command::StartRecording{});
  // Not even an error notice is sent here, unlike the refusal for a source that is not live.
  EXPECT_TRUE(rig.notices().empty());
  EXPECT_FALSE(rig.s().recording.recorder->active_path());
}

// Ends the running recording and reads its file.
recorder::file::Recording finished(FrameRig& rig, const std::filesystem::path& path) {
  // The file may be read only after this wait has ended without a failure text; before that the
  // recorder thread can still be writing.
  EXPECT_EQ(finish_recording(*rig.s().recording.recorder), std::nullopt);
  auto read = recorder::file::read_recording_file(path);
  EXPECT_TRUE(read) << (read ? "" : read.error());
  // A failed read gives an empty recording, so the callers' ASSERT on the number of samples stops
  // them before they index into it.
  return read ? std::move(read).value() : recorder::file::Recording{};
}

TEST(StartRecording, AGt7RecordingNamesItsSessionCarAndMode) {
  varnell_test::TempDir temp;
  FrameRig rig(StatusSource::Live, GameId::Gt7, temp.path());
  rig.s().auto_record = true;
  rig.gt7(gt7_packet(1, PacketType::A, 210));
  ASSERT_EQ(rig.notices_of("recordingStarted").size(), 1u) << "automatic on a running frame";
  // Copied while the recording runs, because ending it clears the active path.
  const auto path = *rig.s().recording.recorder->active_path();
  EXPECT_TRUE(std::regex_match(path.filename().string(), std::regex(R"(session-\d{13}\.gt7rec)")));
  EXPECT_EQ(path.parent_path(), temp.path() / "recordings");
  rig.net.clock.advance(40ms);
  rig.gt7(gt7_packet(2, PacketType::A, 210));
  const auto recording = finished(rig, path);
  EXPECT_EQ(recording.meta.formatVersion, 1u);
  EXPECT_EQ(recording.meta.packetMode, "AUTO");
  EXPECT_EQ(recording.meta.source, "live");
  EXPECT_EQ(recording.meta.carCode, 210);
  EXPECT_EQ(recording.meta.carName, "R34 GT-R V-spec II Nur '02");
  EXPECT_EQ(recording.meta.sessionId, rig.s().session.session_id);
  EXPECT_EQ(recording.meta.appVersion, varnell_core::version());
  ASSERT_EQ(recording.samples.size(), 2u);
  // The frame that started the recording is itself the first sample, at 0 ms; the second follows
  // the 40 ms step of the clock.
  EXPECT_EQ(recording.samples[0].time_ms, 0u);
  EXPECT_EQ(recording.samples[1].time_ms, 40u);
  EXPECT_EQ(recording.samples[1].kind, 0);
}

TEST(StartRecording, TheFirstFrameSampleCarriesTheTextChannelsAndStandings) {
  varnell_test::TempDir temp;
  FrameRig rig(StatusSource::Live, GameId::Acc, temp.path());
  games::GameFrame first = game_frame();
  first.meta = {{"vehicle.carName", "Ferrari 296 GT3"}};
  first.standings = std::vector<model::CarStanding>{car(1), car(2)};
  rig.game(first, 0);
  // Started after the first frame, so that frame is not recorded: three frames are fed but the
  // file holds two samples. Its car name and standings can reach the file only from what the
  // session remembered.
  rig.apply(command::StartRecording{});
  const auto path = *rig.s().recording.recorder->active_path();
  rig.game(game_frame(), 16);  // reports neither
  rig.game(game_frame(), 32);
  const auto recording = finished(rig, path);
  EXPECT_EQ(recording.meta.formatVersion, 2u);
  EXPECT_EQ(recording.meta.carName, "Ferrari 296 GT3");
  ASSERT_EQ(recording.samples.size(), 2u);
  auto resent = recorder::frame::decode_recorded_frame(
      std::span<const std::uint8_t>(recording.samples[0].payload));
  ASSERT_TRUE(resent);
  EXPECT_EQ(resent->meta, first.meta);
  ASSERT_TRUE(resent->standings);
  EXPECT_EQ(resent->standings->size(), 2u);
  auto next = recorder::frame::decode_recorded_frame(
      std::span<const std::uint8_t>(recording.samples[1].payload));
  ASSERT_TRUE(next);
  EXPECT_TRUE(next->meta.empty()) << "only the first";
}

}  // namespace
}  // namespace varnell_core::engine::loop
