// record --demo and replay from outside: the demo recorded on the recorder thread, then
// played back through the GT7 path on a stepped clock.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "gt7/demo/demo_state.h"
#include "gt7/pipeline/gt7_pipeline.h"
#include "json/json.h"
#include "model/engine_settings.h"
#include "normalized/frame.h"
#include "recorder/file/recording_meta.h"
#include "recorder/file/recording_reader.h"
#include "recorder/file/recording_writer.h"
#include "support/paths.h"
#include "support/recording_bytes.h"
#include "support/run_command.h"
#include "varnell_core.h"

namespace {

using namespace varnell_core;
using varnell_test::Bytes;
using varnell_test::run_devtools;

// The deciphered packets the demo's first `count` processed datagrams carry.
std::vector<Bytes> demo_packets(std::size_t count) {
  auto demo = gt7::demo::build_demo_track(gt7::protocol::raw::PacketType::C);
  gt7::pipeline::Gt7Pipeline pipeline;
  normalized::Frame frame;
  const model::EngineSettings settings;
  std::vector<Bytes> packets;
  while (packets.size() < count) {
    if (!pipeline.receive(gt7::demo::next_demo_packet(demo))) continue;
    if (pipeline.process(frame, settings).outcome == gt7::pipeline::StepOutcome::Processed)
      packets.emplace_back(pipeline.decrypted().bytes().begin(),
                           pipeline.decrypted().bytes().end());
  }
  return packets;
}

nlohmann::json replay(const std::filesystem::path& file, std::vector<std::string> options = {}) {
  std::vector<std::string> args = {"replay", file.string()};
  args.insert(args.end(), options.begin(), options.end());
  const auto r = run_devtools(args);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.exit_code == 0 ? nlohmann::json::parse(r.out) : nlohmann::json();
}

// Polls of 4 ms from the first at 0 until the clock reaches `span_ms` at `speed`.
std::uint64_t polls_over(double span_ms, double speed) {
  const double step = 4 * speed;
  return static_cast<std::uint64_t>(std::ceil(span_ms / step)) + 1;
}

TEST(DevtoolsRecordReplay, DemoRecordingReplaysWithTheDemosLapTimes) {
  varnell_test::TempDir dir;
  const auto file = dir / "session-demo.gt7rec";
  const auto recorded = run_devtools({"record", "--demo", "--laps", "2", file.string()});
  ASSERT_EQ(recorded.exit_code, 0) << recorded.err;
  const auto summary = nlohmann::json::parse(recorded.out);
  EXPECT_EQ(summary.at("path"), file.string());
  const auto laps = summary.at("laps");
  ASSERT_EQ(laps.size(), 2u);
  const std::uint64_t samples = summary.at("samples");

  // The demo's packets in order, at 60 Hz times, as one recording of the metadata table.
  auto read = recorder::file::read_recording_file(file);
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->samples.size(), samples);
  const auto packets = demo_packets(samples);
  for (std::size_t k = 0; k < samples; ++k) {
    ASSERT_EQ(read->samples[k].time_ms, k * 1000 / 60) << k;
    ASSERT_EQ(read->samples[k].kind, 3) << k;
    ASSERT_EQ(read->samples[k].payload, packets[k]) << k;
  }
  const auto& meta = read->meta;
  EXPECT_EQ(meta.formatVersion, 1u);
  EXPECT_EQ(meta.appVersion, version());
  EXPECT_EQ(meta.packetMode, "C");
  EXPECT_EQ(meta.source, "live");
  EXPECT_EQ(meta.trackName, "Unknown Track");
  EXPECT_GT(meta.carCode, 0);
  EXPECT_FALSE(meta.carName.empty());

  // One gzip member whose first sync point comes after the 600th sample: the file cut there
  // reads exactly 600 samples.
  const Bytes bytes = varnell_test::read_bytes_of(file);
  const std::size_t gz = 12 + recorder::file::recording_meta_json(meta).size();
  ASSERT_GT(bytes.size(), gz + 2);
  EXPECT_EQ(bytes[gz], 0x1F);
  EXPECT_EQ(bytes[gz + 1], 0x8B);
  const Bytes sync = {0x00, 0x00, 0xFF, 0xFF};
  const auto at = std::search(bytes.begin() + static_cast<std::ptrdiff_t>(gz), bytes.end(),
                              sync.begin(), sync.end());
  ASSERT_NE(at, bytes.end());
  varnell_test::write_file(dir / "cut.gt7rec", std::string(bytes.begin(), at + 4));
  EXPECT_EQ(recorder::file::read_recording_file(dir / "cut.gt7rec")->samples.size(), 600u);
  EXPECT_EQ(std::search(at + 4, bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(gz),
                        bytes.begin() + static_cast<std::ptrdiff_t>(gz) + 3),
            bytes.end());  // no second member

  // Played back at 1, 2 and 20 (limited to 8): every sample once, the demo's lap times.
  const double duration = static_cast<double>(read->samples.back().time_ms);
  for (const auto& [speed, effective] : {std::pair{"1", 1.0}, {"2", 2.0}, {"20", 8.0}}) {
    SCOPED_TRACE(speed);
    const auto r = replay(file, {"--speed", speed});
    EXPECT_EQ(r.at("samples"), samples);
    EXPECT_EQ(r.at("delivered"), samples);
    EXPECT_EQ(r.at("polls"), polls_over(duration, effective));
    EXPECT_LE(r.at("maxPerPoll"), 241);
    EXPECT_EQ(r.at("durationMs"), duration);
    EXPECT_EQ(r.at("laps"), laps);
  }
  // A seek counts what it skips as delivered, which still takes the path uncounted.
  const auto sought = replay(file, {"--seek", "60000"});
  std::uint64_t after = 0;
  for (const auto& s : read->samples) after += s.time_ms > 60000 ? 1 : 0;
  EXPECT_EQ(sought.at("delivered"), after);
  EXPECT_EQ(sought.at("polls"), polls_over(duration - 60000, 1));
  EXPECT_EQ(sought.at("laps"), laps);
  EXPECT_EQ(replay(file, {"--seek", "-5000"}).at("delivered"), samples - 1);
}

// Regression: the stepped clock made every 4 ms poll through a gap of weeks in the samples
// (a billion polls, 37 s); a FIFO given as the file blocked the open forever.
TEST(DevtoolsRecordReplay, GapsCostOnePollEachAndAFifoIsRefusedAtOnce) {
  varnell_test::TempDir dir;
  recorder::file::RecordingMeta meta{
      1, model::GameId::Gt7, "0.7.0", 0, "s", 0, "", {}, "AUTO", "live", "Spa"};
  constexpr std::uint32_t kDay = 86'400'000;
  const struct Case {
    std::vector<std::uint32_t> times;
    std::vector<std::string> options;
    double speed;
    const char* why;
  } cases[] = {
      {{0, 49 * kDay}, {}, 1, "49 days between two samples"},
      {{0, 49 * kDay}, {"--speed", "0.1"}, 0.1, "the same at a tenth of the speed"},
      {{0, 10, 20, 3 * kDay, 3 * kDay + 4}, {}, 1, "a gap between bursts"},
  };
  const Bytes junk(368, 0);
  for (const Case& c : cases) {
    const auto file = dir / "gap.gt7rec";
    auto writer = recorder::file::write_recording_header(file, meta);
    ASSERT_TRUE(writer);
    for (std::uint32_t t : c.times)
      ASSERT_TRUE(recorder::file::write_recording_sample(*writer, t, 4, junk));
    ASSERT_TRUE(recorder::file::finish_recording(std::move(*writer)));
    const auto started = std::chrono::steady_clock::now();
    const auto r = replay(file, c.options);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << c.why;
    EXPECT_EQ(r.at("delivered"), c.times.size()) << c.why;
    // The engine's count of 4 ms turns, counted, not made.
    EXPECT_EQ(r.at("polls"), polls_over(c.times.back(), c.speed)) << c.why;
    EXPECT_EQ(r.at("durationMs"), static_cast<double>(c.times.back())) << c.why;
  }

  const auto fifo = dir / "fifo.gt7rec";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"replay", fifo.string()}, {"recording", "info", fifo.string()}}) {
    const auto r = run_devtools(args);
    EXPECT_EQ(r.exit_code, 1) << args[0];
    EXPECT_EQ(r.err, "error: not a regular file\n") << args[0];
  }
}

TEST(DevtoolsRecordReplay, BurstsAndRefusals) {
  varnell_test::TempDir dir;
  recorder::file::RecordingMeta meta{
      1, model::GameId::Gt7, "0.7.0", 0, "s", 0, "", {}, "AUTO", "live", "Spa"};
  auto empty = recorder::file::write_recording_header(dir / "empty.gt7rec", meta);
  ASSERT_TRUE(empty);
  ASSERT_TRUE(recorder::file::finish_recording(std::move(*empty)));
  auto burst = recorder::file::write_recording_header(dir / "burst.gt7rec", meta);
  ASSERT_TRUE(burst);
  const Bytes junk(368, 0);  // undecodable content is skipped, the replay goes on
  for (int i = 0; i < 600; ++i)
    ASSERT_TRUE(recorder::file::write_recording_sample(*burst, 0, 4, junk));
  ASSERT_TRUE(recorder::file::finish_recording(std::move(*burst)));

  const auto r = replay(dir / "burst.gt7rec");
  EXPECT_EQ(r.at("delivered"), 600);
  EXPECT_EQ(r.at("polls"), 3);
  EXPECT_EQ(r.at("maxPerPoll"), 241);
  EXPECT_EQ(r.at("durationMs"), 0.0);

  const auto refused = run_devtools({"replay", (dir / "empty.gt7rec").string()});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err, "error: recording contains no telemetry\n");
  EXPECT_EQ(run_devtools({"replay", (dir / "none.gt7rec").string()}).err,
            "error: No such file or directory\n");
  EXPECT_EQ(run_devtools({"replay"}).exit_code, 2);
  EXPECT_EQ(run_devtools({"record", (dir / "x.gt7rec").string()}).exit_code, 2);  // no --demo
  const auto no_folder =
      run_devtools({"record", "--demo", "--laps", "1", (dir / "no" / "x.gt7rec").string()});
  EXPECT_EQ(no_folder.exit_code, 1);
  // The recorder's log line, then the answer of its Finish.
  EXPECT_TRUE(
      no_folder.err.ends_with("cannot create recording " + (dir / "no" / "x.gt7rec").string() +
                              ": No such file or directory\nerror: No such file or directory\n"))
      << no_folder.err;
}

}  // namespace
