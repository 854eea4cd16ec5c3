/*
 * Runs the devtools tool as a child process on small scripts of JSON lines and checks its output
 * lines, exit code, error text and the log left in the data directory. Where a voice channel is
 * joined, a fake server lives for the test's scope and the tool finds it through R/endpoints.json
 * in the same temporary directory. Answers are picked by index, so adding or moving a script step
 * shifts the indexes checked after it. The clip's length and the WAV file's size are measured by
 * small parsers here, independently of what the tool reports.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "devtools/discord_fake_process.h"
#include "support/json_lines.h"
#include "support/paths.h"
#include "support/run_command.h"

// The voice steps of `varnell-devtools discord` against `discord-fake` on loopback.
// Named, not anonymous: the tests of this folder are built in batches.
namespace devtools_discord_voice_test {

using nlohmann::json;
using varnell_test::FakeProcess;
using varnell_test::json_lines;
using varnell_test::read_all;
using varnell_test::run_devtools;

std::filesystem::path scenario_file(const std::string& name) {
  return varnell_test::source_dir() / "tests" / "discord" / "scenarios" / name;
}

// The embedded test clip's bytes; empty in a build that embeds no clips.
std::string embedded_volta() {
  // A failed "assets cat" counts as a build without clips: one caller then expects clipMissing,
  // the other skips its test.
  const auto cat = run_devtools({"assets", "cat", "/voice/en/volta_01.mp3"});
  return cat.exit_code == 0 ? cat.out : std::string();
}

// {"test":NAME} reports the bot's voice test: first without a bot, then in the owner's
// channel over the embedded clips and over a --clips folder, whose name rule is the embedded
// one's; each report is also the log's "discord test" line.
TEST(DevtoolsDiscordVoice, TestStepReportsEachStepOverEitherClipSource) {
  varnell_test::TempDir dir;
  varnell_test::write_file(dir / "T", "Qx" + std::string(57, 'q'));
  FakeProcess fake(dir.path(), read_all(scenario_file("follow.json")));
  const std::string volta = embedded_volta();
  std::filesystem::create_directories(dir / "clips" / "en");
  // The size matters, not the content: 1234 comes back as clipBytes in the report compared below.
  varnell_test::write_file(dir / "clips" / "en" / "short.mp3", std::string(1234, 'x'));
  // This file exists just where "../outside" would lead from the clips folder, so a clipMissing
  // answer cannot come from the file being absent.
  varnell_test::write_file(dir / "outside.mp3", std::string(99, 'x'));
  const std::string wait = "{\"start\":true}\n{\"waitState\":\"inVoice\",\"timeoutMs\":5000}\n";
  varnell_test::write_file(dir / "C", "{\"test\":\"en/volta_01\"}\n" + wait +
                                          "{\"test\":\"en/volta_01\"}\n{\"stop\":true}\n");
  varnell_test::write_file(dir / "F", wait +
                                          "{\"test\":\"en/short\"}\n{\"test\":\"../outside\"}\n"
                                          "{\"test\":\"en/volta_01\"}\n{\"play\":\"en/short\"}\n"
                                          "{\"sleepMs\":300}\n{\"stop\":true}\n");
  const std::vector<std::string> common = {
      "discord",           "--endpoints",        (dir / "R" / "endpoints.json").string(),
      "--token-file",      (dir / "T").string(), "--data-dir",
      (dir / "D").string()};

  // Both runs start from the same arguments, so they share the data directory D and with it one
  // log.
  auto embedded_args = common;
  embedded_args.insert(embedded_args.end(), {"--script", (dir / "C").string()});
  const auto embedded = run_devtools(embedded_args);
  ASSERT_EQ(embedded.exit_code, 0) << embedded.err;
  const auto lines = json_lines(embedded.out);
  // Five steps give six lines, and step n is answered at index n - 1: index 2 is the waitState,
  // index 3 the second test.
  ASSERT_EQ(lines.size(), 6U) << embedded.out;
  EXPECT_EQ(lines[0].dump(), R"({"test":{"ok":false,"step":"notRunning"}})");
  ASSERT_EQ(lines[2]["waitState"]["reached"], true) << embedded.out;
  const json& report = lines[3]["test"];
  if (volta.empty()) {
    EXPECT_EQ(report.dump(), R"({"ok":false,"step":"clipMissing"})");
  } else {
    EXPECT_EQ(report["clipBytes"], volta.size()) << report;
    EXPECT_EQ(report["ready"], "Playable") << report;
    EXPECT_EQ(report["volume"], 1.0) << report;
    // Either outcome passes here; the play check further down pins "playing" with its own
    // scenario.
    EXPECT_TRUE(report["step"] == "playing" || report["step"] == "notPlaying") << report;
  }

  auto folder_args = common;
  folder_args.insert(folder_args.end(),
                     {"--clips", (dir / "clips").string(), "--script", (dir / "F").string()});
  const auto folder = run_devtools(folder_args);
  ASSERT_EQ(folder.exit_code, 0) << folder.err;
  const auto from_folder = json_lines(folder.out);
  ASSERT_EQ(from_folder.size(), 9U) << folder.out;
  // Bytes that are not mp3: the track fails at once and is gone when its state is asked.
  json gone = from_folder[2]["test"];
  // Whether the bot is connected may go either way at this moment, so only the type is checked.
  // The member is then erased to let the rest be compared as exact text, which lists the keys
  // alphabetically because nlohmann::json sorts them.
  EXPECT_TRUE(gone["connected"].is_boolean()) << gone;
  gone.erase("connected");
  EXPECT_EQ(gone.dump(),
            R"({"clipBytes":1234,"error":"failed to operate on track (handle): track ended",)"
            R"("ok":false,"step":"trackGone"})");
  EXPECT_EQ(from_folder[3].dump(), R"({"test":{"ok":false,"step":"clipMissing"}})")
      << "\"..\" never leaves the folder";
  EXPECT_EQ(from_folder[4].dump(), R"({"test":{"ok":false,"step":"clipMissing"}})")
      << "the folder replaces the embedded clips";

  // Read after both runs: the first search wants a line of the embedded run and the later ones
  // lines of the folder run, so the second run must not wipe the log.
  const std::string log = read_all(dir / "D" / "logs" / "gt7.log");
  EXPECT_NE(log.find("discord test en/volta_01: " + lines[3]["test"].dump()), std::string::npos)
      << log;
  EXPECT_NE(log.find("discord test ../outside: {\"ok\":false,\"step\":\"clipMissing\"}"),
            std::string::npos)
      << log;
  // One failure logged, the play's: the test's track has no error logger.
  const std::string failed = "discord: clip en/short failed: Errored(";
  const auto first = log.find(failed);
  EXPECT_NE(first, std::string::npos) << log;
  // Searching again from one past the first hit proves there is no second. Had the first search
  // failed, npos + 1 wraps to 0 and the whole log is searched again, which is harmless as the
  // check above has already failed.
  EXPECT_EQ(log.find(failed, first + 1), std::string::npos) << log;
}

TEST(DevtoolsDiscordVoice, RefusesABadTestLineAndAMissingClipsFolder) {
  varnell_test::TempDir dir;
  varnell_test::write_file(dir / "C", "{\"test\":7}\n");
  const auto bad_line = run_devtools(
      {"discord", "--tap", "--data-dir", (dir / "D").string(), "--script", (dir / "C").string()});
  EXPECT_EQ(bad_line.exit_code, 1);
  // Empty output shows that the script is refused before a step is answered.
  EXPECT_EQ(bad_line.out, "");
  // rfind with position 0 can match only at the start, so this is a "starts with" test.
  EXPECT_EQ(bad_line.err.rfind("error: script line 1: expected one of", 0), 0U) << bad_line.err;

  // The script is now a valid one, which leaves the missing folder as the thing to be refused.
  varnell_test::write_file(dir / "C", "{\"status\":true}\n");
  const std::string missing = (dir / "none").string();
  const auto no_folder = run_devtools({"discord", "--tap", "--clips", missing, "--data-dir",
                                       (dir / "D").string(), "--script", (dir / "C").string()});
  EXPECT_EQ(no_folder.exit_code, 1);
  EXPECT_EQ(no_folder.out, "");
  EXPECT_EQ(no_folder.err, "error: no folder " + missing + "\n");
}

// The samples a frame of each MPEG version carries in layer III, and the rates of its three
// rate codes: MPEG-2.5, reserved, MPEG-2, MPEG-1.
struct MpegVersion {
  // Also tells the versions apart when a bit rate table is chosen: 1152 means MPEG-1, anything
  // else the table shared by MPEG-2 and MPEG-2.5.
  int samples_per_frame;
  int rates[3];
  int size_factor;  // frame bytes = size_factor × bit rate (kbit/s) × 1000 / 8 / rate
};

// The length of an mp3 file by its frames (an ID3v2 tag skipped), in ms; -1 for bytes that are
// not a run of layer III frames.
double mp3_length_ms(const std::string& mp3) {
  // Indexed by the header's two version bits. The zero row stands for the reserved value, and its
  // size_factor of 0 is what gets such a frame rejected before its zero rates could be divided by.
  static const MpegVersion kVersions[4] = {{576, {11025, 12000, 8000}, 72},
                                           {0, {0, 0, 0}, 0},
                                           {576, {22050, 24000, 16000}, 72},
                                           {1152, {44100, 48000, 32000}, 144}};
  // Indexed by the header's four bit rate bits. The zeros at both ends mark codes that give no
  // usable rate, and the parser rejects them.
  static const int kV1Kbps[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                  112, 128, 160, 192, 224, 256, 320, 0};
  static const int kV2Kbps[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
  // Plain char may be signed: 0xFF would then read as -1, fail the sync comparison, and turn table
  // indexes negative.
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(mp3[at]); };
  std::size_t at = 0;
  // The tag's size is stored in four bytes of 7 bits each and leaves out the 10-byte tag header.
  // Size bytes 0, 0, 2, 1 mean 2 × 128 + 1 = 257, so the first frame is looked for at 267.
  if (mp3.size() >= 10 && mp3.compare(0, 3, "ID3") == 0)
    at = 10 + ((byte(6) & 0x7F) << 21 | (byte(7) & 0x7F) << 14 | (byte(8) & 0x7F) << 7 |
               (byte(9) & 0x7F));
  double ms = 0;
  // Fewer than four bytes left over are ignored, and a last frame is counted by its header alone.
  // Empty input gives 0, not -1.
  while (at + 4 <= mp3.size()) {
    // Wants the eleven sync bits set and the layer bits equal to 1, which is layer III. Other data
    // after the frames, such as a trailing tag of four bytes or more, makes the whole result -1.
    if (byte(at) != 0xFF || (byte(at + 1) & 0xE0) != 0xE0 || ((byte(at + 1) >> 1) & 3) != 1)
      return -1;
    const MpegVersion& version = kVersions[(byte(at + 1) >> 3) & 3];
    const int kbps = (version.samples_per_frame == 1152 ? kV1Kbps : kV2Kbps)[byte(at + 2) >> 4];
    const int rate_code = (byte(at + 2) >> 2) & 3;
    // Must come before the lookup and the division below: rate code 3 would index past the three
    // rates.
    if (version.size_factor == 0 || kbps == 0 || rate_code == 3) return -1;
    const int rate = version.rates[rate_code];
    // Integer division drops the fraction, and the padding bit adds one byte. MPEG-1 at 128 kbit/s
    // and 44100 Hz: 144 × 128 × 1000 / 44100 = 417, or 418 when padded; such a frame lasts about
    // 26.12 ms.
    at += static_cast<std::size_t>(version.size_factor * kbps * 1000 / rate +
                                   ((byte(at + 2) >> 1) & 1));
    ms += 1000.0 * version.samples_per_frame / rate;
  }
  return ms;
}

// The byte count of a WAV file's "data" chunk; 0 when it has none.
std::uint32_t wav_data_bytes(const std::string& wav) {
  // Chunks start after the 12 bytes of "RIFF", the file size and "WAVE".
  for (std::size_t at = 12; at + 8 <= wav.size();) {
    std::uint32_t size = 0;
    // Little-endian, so it is built from the highest byte down: 00 EE 02 00 gives 0x2EE00 =
    // 192000.
    for (int i = 3; i >= 0; --i) size = size << 8 | static_cast<unsigned char>(wav[at + 4 + i]);
    if (wav.compare(at, 4, "data") == 0) return size;
    // A chunk of odd size is followed by a pad byte: size 5 moves on by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  return 0;
}

// The issue's check by hand, as a test: the fake with play.json and --wav, the bot's voice
// test of the embedded "en/volta_01", then the clip again at volume 0.5 and "../x".
TEST(DevtoolsDiscordPlayCheck, TheTestClipAndItsReplayAtHalfVolumeReachTheFake) {
  const std::string volta = embedded_volta();
  if (volta.empty()) GTEST_SKIP() << "this build embeds no voice clips";
  const double clip_ms = mp3_length_ms(volta);
  // The report below is expected about 1500 ms into the clip, so the clip has to be longer than
  // that to be still playing.
  ASSERT_GE(clip_ms, 2'040) << "the padded test clip";
  varnell_test::TempDir dir;
  varnell_test::write_file(dir / "T", "Qx" + std::string(57, 'q'));
  FakeProcess fake(dir.path(), read_all(scenario_file("play.json")),
                   {"--wav", (dir / "W.wav").string()});
  // The volume changes between the two plays, after a sleep that lets the first clip run out, so
  // each clip is heard at a single volume. The last sleep leaves the second one time to finish
  // before the stop.
  varnell_test::write_file(
      dir / "C",
      "{\"start\":true}\n{\"waitState\":\"inVoice\",\"timeoutMs\":5000}\n"
      "{\"test\":\"en/volta_01\"}\n{\"sleepMs\":1500}\n{\"volume\":0.5}\n"
      "{\"play\":\"en/volta_01\"}\n{\"play\":\"../x\"}\n{\"sleepMs\":3500}\n{\"stop\":true}\n");
  const auto run = run_devtools({"discord", "--endpoints", (dir / "R" / "endpoints.json").string(),
                                 "--token-file", (dir / "T").string(), "--data-dir",
                                 (dir / "D").string(), "--script", (dir / "C").string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto lines = json_lines(run.out);
  ASSERT_EQ(lines.size(), 10U) << run.out;
  json report = lines[2]["test"];
  const int position = report["positionMs"].get<int>();
  EXPECT_GE(position, 1'480) << report;
  EXPECT_LE(position, 1'520) << report;
  // The position varies from run to run, so it is checked as a range and taken out before the
  // exact comparison.
  report.erase("positionMs");
  EXPECT_EQ(report.dump(), R"({"clipBytes":)" + std::to_string(volta.size()) +
                               R"(,"connected":true,"mode":"Play","ok":true,"ready":"Playable",)"
                               R"("step":"playing","volume":1.0})");

  // The fake is stopped before its output and its WAV file are read, so neither is read halfway
  // through a run.
  EXPECT_EQ(fake.stop(), 0);
  std::vector<json> received;
  for (const auto& line : json_lines(fake.output()))
    if (line.contains("voice") && line["voice"].contains("received"))
      received.push_back(line["voice"]["received"]);
  // Two bursts for three requests to play: "../x" must send nothing.
  ASSERT_EQ(received.size(), 2U) << fake.output();
  for (const json& burst : received) {
    EXPECT_NEAR(burst["durationMs"].get<double>(), clip_ms, 40) << burst;
    EXPECT_TRUE(burst["gapP99Ms"].is_number()) << burst;
    EXPECT_EQ(burst["silenceFrames"], 5) << burst;
    EXPECT_EQ(burst["speaking"], true) << burst;
  }
  // The same clip was sent both times, so the ratio of loudness is the volume itself; 0.45 to 0.55
  // passes.
  EXPECT_NEAR(received[1]["rms"].get<double>() / received[0]["rms"].get<double>(), 0.5, 0.05);
  const double heard_ms =
      received[0]["durationMs"].get<double>() + received[1]["durationMs"].get<double>();
  // 48 samples a millisecond × 2 channels × 2 bytes = 192 bytes per ms, so two clips of 2040 ms
  // would give 783360. The equality is exact: the file may hold no more than the durations
  // reported.
  EXPECT_EQ(wav_data_bytes(read_all(dir / "W.wav")),
            static_cast<std::uint32_t>(heard_ms * 48 * 2 * 2))
      << "48 kHz, two channels of 16 bits: both clips";

  const std::string log = read_all(dir / "D" / "logs" / "gt7.log");
  const std::string not_found = "discord: clip ../x not found";
  const auto first = log.find(not_found);
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find(not_found, first + 1), std::string::npos) << log;
  EXPECT_NE(log.find("discord test en/volta_01: " + lines[2]["test"].dump()), std::string::npos)
      << log;
}

TEST(DevtoolsDiscordFakeWav, NeedsAVoiceServer) {
  varnell_test::TempDir dir;
  varnell_test::write_file(dir / "T", "Qx" + std::string(57, 'q'));
  // A scenario with "rest" but no "voice". The fake is run as a plain command here because it is
  // expected to exit with an error rather than serve.
  varnell_test::write_file(dir / "S", "{\"rest\":{}}");
  const auto run = run_devtools({"discord-fake", "--scenario", (dir / "S").string(), "--token-file",
                                 (dir / "T").string(), "--ready", (dir / "R").string(), "--wav",
                                 (dir / "W.wav").string()});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "error: --wav needs the scenario's \"voice\" object\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "R")) << "refused before it listens";
}

}  // namespace devtools_discord_voice_test
