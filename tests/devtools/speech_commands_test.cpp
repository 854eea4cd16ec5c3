// varnell-devtools transcribe and ears: Max's hearing end to end, with the tiny model served
// from a loopback server the test starts.
#include <gtest/gtest.h>

#include <filesystem>

#include "codec/base64.h"
#include "codec/sha256.h"
#include "codec/wav.h"
#include "json/value.h"
#include "support/crafted_models.h"
#include "support/loopback_http_server.h"
#include "support/paths.h"
#include "support/run_command.h"
#include "support/speech_fixtures.h"

namespace fs = std::filesystem;
using varnell_core::json::Value;

namespace {

using varnell_test::speech_fixtures;

std::string tiny_model() { return varnell_test::read_file(speech_fixtures() / "tiny-whisper.bin"); }

// Appends the low byte first, as the WAV format requires: 0x1234 goes out as 34 12. Bits above 16
// are dropped, so callers may pass wider values.
void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
// Writes the low half before the high half, which keeps the whole number little-endian: 48,000
// (0xBB80) becomes 80 BB 00 00.
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// A 16-bit PCM WAV of `frames` frames of a quiet tone.
std::string tone_wav(std::uint16_t channels, std::uint32_t rate, std::uint32_t frames) {
  std::string data;
  // Samples are interleaved, so a stereo clip takes two consecutive values of the counter for each
  // frame. The modulo keeps the values between 0 and 1,999, for instance 35 for i = 55 (2,035 %
  // 2,000).
  for (std::uint32_t i = 0; i < frames * channels; ++i) put16(data, (i * 37) % 2'000);
  std::string out = "RIFF";
  // The RIFF size counts everything after this field: 4 bytes of "WAVE", 24 of the fmt chunk and 8
  // of the data chunk header make 36, then the samples.
  put32(out, static_cast<std::uint32_t>(36 + data.size()));
  out += "WAVEfmt ";
  put32(out, 16);
  put16(out, 1);
  put16(out, channels);
  put32(out, rate);
  // Bytes per second, then bytes per frame, at two bytes a sample: 48 kHz stereo gives 192,000 and
  // 4.
  put32(out, rate * channels * 2);
  put16(out, channels * 2);
  put16(out, 16);
  out += "data";
  put32(out, static_cast<std::uint32_t>(data.size()));
  return out + data;
}

std::vector<Value> value_lines(const std::string& out) {
  std::vector<Value> lines;
  // The newline that ends the output yields no extra entry, because the position then equals the
  // size. A last line without a newline is still parsed: find returns npos, substr takes the rest
  // and the loop ends.
  std::size_t at = 0;
  while (at < out.size()) {
    const std::size_t end = out.find('\n', at);
    lines.push_back(Value::parse(out.substr(at, end - at)));
    at = end == std::string::npos ? out.size() : end + 1;
  }
  return lines;
}

// The spoken question as the page sends it: 16-bit samples at 16 kHz in base64.
std::string spoken_pcm(const char* name) {
  const std::string bytes = varnell_test::read_file(speech_fixtures() / name);
  const auto audio = varnell_core::codec::read_wav(
      {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  std::vector<std::uint8_t> pcm;
  for (const float s : audio->samples) {
    // The cast truncates toward zero and the unsigned type keeps the two's complement bits for the
    // byte split: -0.5 becomes -16,383, which is 0xC001 and is stored as 01 C0.
    const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(s * 32767.0f));
    pcm.push_back(static_cast<std::uint8_t>(v));
    pcm.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  return varnell_core::codec::base64_encode(pcm);
}

TEST(TranscribeCommand, CountsSamplesInAndRecognised) {
  varnell_test::TempDir dir;
  // The input count is taken after conversion to 16 kHz mono: 24,000 stereo frames at 48 kHz last
  // half a second, so 8,000 samples. The recognised count shows both limits: the half second is
  // lengthened to 20,000 samples (1.25 s) and the ten seconds are cut to 128,000 (8 s).
  const struct {
    std::string wav;
    std::uint64_t input, samples;
  } cases[] = {{tone_wav(2, 48'000, 24'000), 8'000, 20'000},
               {tone_wav(1, 16'000, 160'000), 160'000, 128'000}};
  for (const auto& c : cases) {
    varnell_test::write_file(dir / "clip.wav", c.wav);
    const auto run = varnell_test::run_devtools(
        {"transcribe", (dir / "clip.wav").string(), "--model",
         (speech_fixtures() / "tiny-whisper.bin").string(), "--lang", "en"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const Value out = Value::parse(run.out);
    EXPECT_EQ(out["inputSamples"], Value(c.input));
    EXPECT_EQ(out["samples"], Value(c.samples));
    EXPECT_TRUE(out["text"].is_string());
    EXPECT_TRUE(out["loadMs"].is_number());
    EXPECT_TRUE(out["recogniseMs"].is_number());
  }
}

TEST(TranscribeCommand, RefusesTextAndAMissingModel) {
  varnell_test::TempDir dir;
  varnell_test::write_file(dir / "notes.txt", "Max, last lap\n");
  varnell_test::write_file(dir / "clip.wav", tone_wav(1, 16'000, 800));
  namespace crafted = varnell_test::crafted;
  // Only the first tensor's header is altered, so the file has to get past the magic check and be
  // refused for its dimensions.
  varnell_test::write_file(
      dir / "crafted.bin",
      crafted::put_i32(crafted::tiny_model(), crafted::first_tensor_offset(crafted::tiny_model()),
                       5));
  // The first case pairs a bad clip with a good model and the others a good clip with a bad model,
  // so each message has one possible cause. A missing path and a directory give the short error; a
  // file whose content is refused also logs the reason.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"transcribe", (dir / "notes.txt").string(), "--model",
        (speech_fixtures() / "tiny-whisper.bin").string()},
       "error: not a WAV file\n"},
      {{"transcribe", (dir / "clip.wav").string(), "--model", (dir / "none.bin").string()},
       "error: model\n"},
      {{"transcribe", (dir / "clip.wav").string(), "--model", dir.path().string()},
       "error: model\n"},
      {{"transcribe", (dir / "clip.wav").string(), "--model", (dir / "notes.txt").string()},
       "WARN varnell_app_lib::ears: speech model refused: bad magic\n"
       "error: speech model could not be loaded\n"},
      // A crafted tensor header that crashed the library is refused before it sees the file.
      {{"transcribe", (dir / "clip.wav").string(), "--model", (dir / "crafted.bin").string()},
       "WARN varnell_app_lib::ears: speech model refused: tensor dimensions out of range\n"
       "error: speech model could not be loaded\n"},
  };
  for (const auto& c : cases) {
    const auto run = varnell_test::run_devtools(c.args);
    EXPECT_EQ(run.exit_code, 1) << c.args[1];
    EXPECT_EQ(run.err, c.err) << c.args[1];
  }
}

// The whole road: the model downloads once for two prepares, two spoken questions are
// answered and sent to the engine, bad base64 fails, and a Discord clip with the Discord road
// off is dropped: one load, two recognitions.
TEST(EarsCommand, DownloadsThenHearsThroughThePageRoad) {
  varnell_test::HttpResponse response;
  response.body = tiny_model();
  response.delay_ms = 300;  // long enough for the second prepare to find it downloading
  varnell_test::LoopbackHttpServer server(response);
  varnell_test::TempDir dir;
  const std::string en = spoken_pcm("max-last-lap-en.wav");
  const std::string pt = spoken_pcm("max-last-lap-pt-br.wav");
  // The order matters: the status request must come before the first prepare to see "missing", the
  // wait holds back the audio until the model is ready, and the config switches hearing on before
  // the first clip. "QQ=" has three characters, which is not a whole base64 group of four.
  const std::string script =
      R"({"method":"max_status"}
{"method":"max_prepare"}
{"method":"max_prepare"}
{"wait":"model","timeoutMs":60000}
{"method":"max_config","params":{"enabled":true,"lang":"en","comments":true,"discord":false}}
{"method":"max_audio","params":{"pcm":")" +
      en + R"("}}
{"method":"max_audio","params":{"pcm":")" +
      pt + R"("}}
{"method":"max_audio","params":{"pcm":"QQ="}}
{"discord":")" +
      (speech_fixtures() / "max-last-lap-en.wav").string() + R"("}
)";
  varnell_test::write_file(dir / "script.jsonl", script);
  // The expected hash is computed from the very body the server sends, so the checksum step
  // passes.
  const auto run = varnell_test::run_devtools({"ears", "--data-dir", (dir / "data").string(),
                                               "--model-url", server.url(), "--model-sha256",
                                               varnell_core::codec::sha256_hex(response.body),
                                               "--script", (dir / "script.jsonl").string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto lines = value_lines(run.out);
  // Five setup answers, two audio answers, the base64 error, the Discord line and the end line
  // make ten. Each maxHeard command adds one, so twelve at most.
  ASSERT_GE(lines.size(), 10u) << run.out;
  const std::string size = std::to_string(response.body.size());
  EXPECT_EQ(
      lines[0].dump(),
      R"({"answer":{"error":null,"got":0,"model":"missing","total":0},"method":"max_status"})");
  // Just the state is compared while the download runs; the byte counts are pinned once the wait
  // reports "ready".
  EXPECT_EQ(lines[1]["answer"]["model"], Value("downloading"));
  EXPECT_EQ(lines[2]["answer"]["model"], Value("downloading"));
  EXPECT_EQ(lines[3].dump(), R"({"wait":{"error":null,"got":)" + size +
                                 R"(,"model":"ready","total":)" + size + "}}");
  EXPECT_EQ(lines[4].dump(), R"({"answer":null,"method":"max_config"})");
  EXPECT_EQ(server.gets(), 1);
  std::vector<std::string> files;
  // Comparing the whole listing also proves that no partial download stays beside the finished
  // model.
  for (const auto& entry : fs::directory_iterator(dir / "data" / "models"))
    files.push_back(entry.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"ggml-base-q5_1.bin"});

  // Each answer with a text comes right after its maxHeard command.
  std::size_t at = 5;
  // The test does not fix what the tiny model hears, so both outcomes are accepted: a command and
  // its answer take two lines, an answer with empty text takes one. Starting from 5, the position
  // ends between 7 and 9.
  for (int audio = 0; audio < 2; ++audio) {
    ASSERT_LT(at, lines.size());
    if (lines[at].contains("command")) {
      const Value command = lines[at]["command"];
      ++at;
      ASSERT_LT(at, lines.size());
      EXPECT_EQ(command["type"], Value("maxHeard"));
      EXPECT_EQ(command["comments"], Value(true));
      EXPECT_EQ(command["text"], lines[at]["answer"]["text"]);
      EXPECT_NE(command["text"], Value(""));
    } else {
      EXPECT_EQ(lines[at]["answer"]["text"], Value("")) << lines[at].dump();
    }
    EXPECT_EQ(lines[at]["method"], Value("max_audio"));
    const std::string text = lines[at]["answer"]["text"].get<std::string>();
    // The text must arrive trimmed. The emptiness check comes first because front and back are
    // undefined on an empty string.
    EXPECT_FALSE(!text.empty() && (text.front() == ' ' || text.back() == ' ')) << text;
    ++at;
  }
  // Exactly three lines must remain, which also keeps the fixed offsets below within bounds.
  ASSERT_EQ(lines.size(), at + 3) << run.out;
  // A bad request is answered in its own line and the script goes on, which is why the exit code
  // above is still 0.
  EXPECT_EQ(lines[at].dump(), R"({"error":"invalid base64 at byte 3","method":"max_audio"})");
  EXPECT_EQ(lines[at + 1]["discord"].get<std::string>(),
            (speech_fixtures() / "max-last-lap-en.wav").string());
  EXPECT_FALSE(lines[at + 1].contains("error"));
  // Neither the undecodable audio nor the dropped Discord clip counts as a recognition, and both
  // spoken questions share one loaded model.
  EXPECT_EQ(lines[at + 2].dump(), R"({"contextLoads":1,"devtools":"end","recognitions":2})");
}

TEST(EarsCommand, FailedDownloadsLeaveNoModel) {
  const std::string model = tiny_model();
  varnell_test::HttpResponse short_body;
  short_body.body = model.substr(0, model.size() - 1'000);
  // Announces the full size but sends 1,000 bytes fewer, so the connection ends before the
  // promised length.
  short_body.content_length = model.size();
  varnell_test::HttpResponse no_length;
  no_length.body.assign(9'999'999, 'x');
  // Without an announced length there is no total to measure the body against, and the outcome
  // must be the same error as for a short body.
  no_length.announce_length = false;
  varnell_test::HttpResponse whole;
  whole.body = model;
  const struct {
    varnell_test::HttpResponse response;
    std::string sha256;
    std::string error;
  } cases[] = {{short_body, "", "incomplete download"},
               {no_length, "", "incomplete download"},
               {whole, std::string(64, 'a'), "speech model checksum mismatch"}};
  for (const auto& c : cases) {
    varnell_test::LoopbackHttpServer server(c.response);
    varnell_test::TempDir dir;
    // "AAAA" is valid base64 for three zero bytes, so the error expected for the audio comes from
    // the absent model and not from decoding.
    varnell_test::write_file(dir / "script.jsonl",
                             "{\"method\":\"max_prepare\"}\n{\"wait\":\"model\"}\n"
                             "{\"method\":\"max_audio\",\"params\":{\"pcm\":\"AAAA\"}}\n");
    std::vector<std::string> args = {
        "ears",       "--data-dir", (dir / "data").string(),        "--model-url",
        server.url(), "--script",   (dir / "script.jsonl").string()};
    if (!c.sha256.empty()) {
      args.push_back("--model-sha256");
      args.push_back(c.sha256);
    }
    const auto run = varnell_test::run_devtools(args);
    // A failed download is reported in the output lines and does not change the exit code.
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto lines = value_lines(run.out);
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_EQ(lines[1]["wait"]["model"], Value("error")) << c.error;
    EXPECT_EQ(lines[1]["wait"]["error"], Value(c.error));
    EXPECT_EQ(lines[2].dump(), R"({"error":"model","method":"max_audio"})");
    // is_empty throws on a path that does not exist, so the directory must have been created and
    // then left without any partial or rejected file.
    EXPECT_TRUE(fs::is_empty(dir / "data" / "models")) << c.error;
    EXPECT_EQ(lines[3].dump(), R"({"contextLoads":0,"devtools":"end","recognitions":0})");
  }
}

TEST(EarsCommand, ScriptErrorsAndUnknownMethods) {
  varnell_test::TempDir dir;
  // With no --script option the script comes from standard input. An unknown method is a normal
  // answer with exit code 0, whereas a line of unknown shape stops the run with 1.
  const auto unknown = varnell_test::run_devtools(
      {"ears", "--data-dir", (dir / "data").string(), "--model-url", "http://127.0.0.1:9/none"},
      "{\"method\":\"max_quiet\"}\n");
  ASSERT_EQ(unknown.exit_code, 0) << unknown.err;
  EXPECT_EQ(value_lines(unknown.out).at(0).dump(),
            R"({"error":"unknown request: max_quiet","method":"max_quiet"})");
  const auto bad =
      varnell_test::run_devtools({"ears", "--data-dir", (dir / "data").string()}, "{\"x\":1}\n");
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_EQ(bad.err, "error: line 1: expected \"method\", \"wait\" or \"discord\"\n");
  // The script is empty, so the relative data directory alone causes the usage exit code 2.
  const auto relative = varnell_test::run_devtools({"ears", "--data-dir", "data"}, "");
  EXPECT_EQ(relative.exit_code, 2);
}

}  // namespace
