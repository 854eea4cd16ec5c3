/*
 * Runs the speech model download against a loopback HTTP server and checks the states a page would
 * see, the error texts and what is left on disk. A DownloadRig joins a server with one prepared
 * response to an Ears that downloads from it. A test calls prepare_speech_model, which returns
 * while the download is still running, waits with finished(), then looks at the status, the number
 * of GETs and the models folder. Temporary files left from earlier, addresses that are not HTTP
 * and the reading of a length header are tested without a server.
 */
#include "app/ears/model_download.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/ears/max_handlers.h"
#include "app/ears/whisper_recognizer.h"
#include "codec/sha256.h"
#include "fake_recognizer.h"
#include "json/value.h"
#include "log/file_logger.h"
#include "log/log.h"
#include "support/crafted_models.h"
#include "support/loopback_http_server.h"
#include "support/paths.h"
#include "support/speech_fixtures.h"

namespace ears = varnell_app::ears;
namespace fs = std::filesystem;

namespace {

using varnell_test::speech_fixtures;

// Read from disk on the first call and kept until the program ends. Callers share the one string
// and must copy it to change it, as the responses do.
const std::string& tiny_model() {
  static const std::string bytes = varnell_test::read_file(speech_fixtures() / "tiny-whisper.bin");
  return bytes;
}

// ears is declared last and so destroyed first, while the server and the folder it uses still
// exist.
struct DownloadRig {
  varnell_test::TempDir dir;
  varnell_test::LoopbackHttpServer server;
  std::unique_ptr<ears::Ears> ears;

  explicit DownloadRig(varnell_test::HttpResponse response, std::string sha256 = "",
                       std::unique_ptr<ears::Recognizer> recognizer = nullptr,
                       std::uint64_t max_bytes = ears::kBuildSpeechModelMaxBytes)
      : server(std::move(response)) {
    // The fake accepts whatever file it is asked to load, so with it a refusal comes from the
    // download's own checks.
    if (!recognizer)
      recognizer = std::make_unique<varnell_test::FakeRecognizer>(
          std::make_shared<varnell_test::HeardLog>());
    ears = std::make_unique<ears::Ears>(
        models(), ears::SpeechModelSource{server.url(), sha256, max_bytes}, std::move(recognizer));
  }
  fs::path models() const { return dir / "data" / "models"; }

  // Polls the status until the download ends, as the page does.
  ears::SpeechModelStatus finished() {
    // The limit turns a stuck download into a failed test instead of an endless wait. steady_clock
    // is used because setting the system time does not move it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      const auto status = ears->status();
      if (status.model != "downloading") return status;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "download did not end";
    return ears->status();
  }
  // A missing folder gives an empty list, as directory_iterator would throw on it. Names are not
  // filtered, so a temporary file left behind would show up: an empty list means nothing at all
  // remained.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    if (fs::exists(models()))
      for (const auto& entry : fs::directory_iterator(models()))
        names.push_back(entry.path().filename().string());
    return names;
  }
};

TEST(ModelDownload, TinyModelArrivesOnceAndLoads) {
  varnell_test::HttpResponse response;
  response.body = tiny_model();
  // The server keeps its reply back until release(). Without this the download could end before
  // the second prepare call, which would then not meet a running one.
  response.hold = true;
  // The real recogniser is used here, since the end of the test loads the file that arrived.
  DownloadRig rig(response, "", ears::whisper_recognizer());
  const auto first = ears::prepare_speech_model(*rig.ears);
  EXPECT_EQ(first.model, "downloading");
  EXPECT_EQ(first.got, 0u);
  const auto second = ears::prepare_speech_model(*rig.ears);  // while downloading
  EXPECT_EQ(second.model, "downloading");
  rig.server.release();
  const auto done = rig.finished();
  EXPECT_EQ(ears::max_status_json(done).dump(),
            R"({"error":null,"got":)" + std::to_string(tiny_model().size()) +
                R"(,"model":"ready","total":)" + std::to_string(tiny_model().size()) + "}");
  // Two prepare calls but one GET: the second call found the download running and started no
  // other.
  EXPECT_EQ(rig.server.gets(), 1);
  EXPECT_EQ(rig.files(), std::vector<std::string>{"ggml-base-q5_1.bin"});
  // Ready: no second download.
  EXPECT_EQ(ears::prepare_speech_model(*rig.ears).model, "ready");
  EXPECT_EQ(rig.server.gets(), 1);
  // The downloaded file is a model whisper.cpp loads.
  std::lock_guard recognising(rig.ears->recognition_lock());
  const auto context = rig.ears->context();
  EXPECT_TRUE(context) << context.error();
}

TEST(ModelDownload, ShortBodiesAreIncompleteAndLeaveNothing) {
  varnell_test::HttpResponse no_length;
  // With no length announced there is no total to compare with, yet a body of 9,999,999 bytes
  // still has to count as incomplete.
  no_length.body.assign(9'999'999, 'x');
  no_length.announce_length = false;
  varnell_test::HttpResponse cut_short;
  cut_short.body = tiny_model().substr(0, tiny_model().size() - 1'000);
  // Announces the full size but sends 1,000 bytes less, as a connection lost near the end would.
  cut_short.content_length = tiny_model().size();
  for (const auto& response : {no_length, cut_short}) {
    DownloadRig rig(response);
    ears::prepare_speech_model(*rig.ears);
    const auto done = rig.finished();
    EXPECT_EQ(done.model, "error");
    EXPECT_EQ(done.error, "incomplete download");
    // The status keeps the count of bytes that really came, also after the failure.
    EXPECT_EQ(done.got, response.body.size());
    EXPECT_TRUE(rig.files().empty());
    // A recognition then finds no model.
    std::lock_guard recognising(rig.ears->recognition_lock());
    EXPECT_EQ(rig.ears->context().error(), "model");
  }
}

// Regression: the download had no bound (a server without a length wrote 12.3 GB and said
// "ready", an announced 100 GiB was taken, an HTML page became the model). Each hostile
// server in small, against a bound of 20 MB: nothing is left in the models folder.
TEST(ModelDownload, HostileServersAreRefusedAndLeaveNothing) {
  constexpr std::uint64_t kMax = 20'000'000;
  const auto response = [](std::string body) {
    varnell_test::HttpResponse r;
    r.body = std::move(body);
    return r;
  };
  struct Case {
    const char* why;
    varnell_test::HttpResponse response;
    const char* error;
    std::uint64_t most_got;  // what the status may show as received
  };
  // Rows are pushed first and then adjusted through back(), so each adjustment has to stay
  // directly behind its own push_back.
  std::vector<Case> cases;
  cases.push_back({"an endless body without a length", response(std::string(1 << 20, 'x')),
                   "speech model download too large", kMax});
  cases.back().response.announce_length = false;
  cases.back().response.endless = true;
  cases.push_back({"100 GiB announced", response(std::string(1000, 'x')),
                   "speech model download too large", 0});
  // The braces make the shift a 64-bit one: 100 * 2^30 is 107,374,182,400 and does not fit an int.
  // The refusal has to come from the header alone, hence 0 bytes received.
  cases.back().response.content_length = std::uint64_t{100} << 30;
  cases.push_back({"one byte more than the bound announced", response(std::string(1000, 'x')),
                   "speech model download too large", 0});
  cases.back().response.content_length = kMax + 1;
  cases.push_back({"one byte more than the bound sent", response(std::string(kMax + 1, 'x')),
                   "speech model download too large", kMax});
  // With no length to judge by, the download has to count: byte 20,000,001 is the one too many.
  cases.back().response.announce_length = false;
  // 27 characters of markup and 10,000,000 spaces stay below the bound, so size does not stop this
  // page. The check of the model's layout does.
  cases.push_back({"an HTML page of 10 MB",
                   response("<!DOCTYPE html><html><body>" + std::string(10'000'000, ' ')),
                   "speech model could not be loaded", 10'000'027});
  cases.push_back(
      {"the tiny model with a vocabulary count of 0x7ffffff0",
       response(varnell_test::crafted::put_i32(
           tiny_model(), varnell_test::crafted::vocabulary_offset(tiny_model()), 0x7ffffff0)),
       "speech model could not be loaded", tiny_model().size()});
  for (auto& c : cases) {
    DownloadRig rig(c.response, "", nullptr, kMax);
    ears::prepare_speech_model(*rig.ears);
    const auto done = rig.finished();
    EXPECT_EQ(done.model, "error") << c.why;
    EXPECT_EQ(done.error, c.error) << c.why;
    // An upper limit, not an exact count, because how much has been counted when the refusal comes
    // depends on how the body arrives.
    EXPECT_LE(done.got, c.most_got) << c.why;
    EXPECT_TRUE(rig.files().empty()) << c.why;
  }
  // The bound itself passes.
  varnell_test::HttpResponse exact;
  exact.body = tiny_model();
  exact.announce_length = false;
  // The bound equals the size of the body and no length is sent, so this tests the counting:
  // reaching the bound is allowed, passing it is not.
  DownloadRig rig(exact, "", nullptr, tiny_model().size());
  ears::prepare_speech_model(*rig.ears);
  EXPECT_EQ(rig.finished().model, "ready");
}

// A download that a killed process left half written is gone at the next start; a link
// planted at its name goes, not what it points to.
TEST(ModelDownload, ATemporaryFileOfAnEndedProcessIsRemovedAtStart) {
  varnell_test::TempDir dir;
  const auto make = [&dir] {
    return std::make_unique<ears::Ears>(
        dir / "models", ears::SpeechModelSource{},
        std::make_unique<varnell_test::FakeRecognizer>(std::make_shared<varnell_test::HeardLog>()));
  };
  varnell_test::write_file(dir / "models" / "ggml-base-q5_1.bin.part", std::string(5000, 'x'));
  // The object is destroyed again at the end of the statement; constructing it is what removes the
  // file.
  make();
  EXPECT_FALSE(fs::exists(dir / "models" / "ggml-base-q5_1.bin.part"));
  varnell_test::write_file(dir / "elsewhere", "keep");
  fs::create_symlink(dir / "elsewhere", dir / "models" / "ggml-base-q5_1.bin.part");
  make();
  // symlink_status looks at the link itself. A plain exists follows it, and would miss a link left
  // behind whose target had been deleted.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "models" / "ggml-base-q5_1.bin.part")));
  EXPECT_EQ(varnell_test::read_file(dir / "elsewhere"), "keep");
}

TEST(ModelDownload, ASetChecksumMustMatch) {
  varnell_test::HttpResponse response;
  response.body = tiny_model();
  const std::string right = varnell_core::codec::sha256_hex(tiny_model());
  {
    DownloadRig rig(response, right);
    ears::prepare_speech_model(*rig.ears);
    EXPECT_EQ(rig.finished().model, "ready");
  }
  {
    // A checksum may be given in capitals: the comparison must not depend on the case of the hex
    // digits.
    std::string upper = right;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    DownloadRig rig(response, upper);
    ears::prepare_speech_model(*rig.ears);
    EXPECT_EQ(rig.finished().model, "ready");
  }
  {
    std::string wrong = right;
    // Swaps the first digit for another valid one, so the checksum is well formed and certain to
    // differ.
    wrong[0] = wrong[0] == '0' ? '1' : '0';
    DownloadRig rig(response, wrong);
    ears::prepare_speech_model(*rig.ears);
    const auto done = rig.finished();
    EXPECT_EQ(done.model, "error");
    EXPECT_EQ(done.error, "speech model checksum mismatch");
    EXPECT_TRUE(rig.files().empty());
  }
}

// A refused GET ends in "error" with the client's text and the warning in "logs/gt7.log";
// the next prepare tries again.
TEST(ModelDownload, FailedGetIsLoggedAndCanBeRetried) {
  varnell_test::HttpResponse response;
  response.status = 404;
  response.body = "no such file";
  DownloadRig rig(response);
  const auto logs = rig.dir / "data" / "logs";
  auto logger = varnell_core::log::FileLogger::start(logs);
  ASSERT_TRUE(logger);
  // The sink serves the whole program, so the previous one is put back as soon as the download has
  // ended, before the first ASSERT that could leave the test early.
  const auto previous = varnell_core::log::set_sink(varnell_core::log::file_logger_sink(*logger));
  ears::prepare_speech_model(*rig.ears);
  const auto done = rig.finished();
  varnell_core::log::set_sink(previous);
  EXPECT_EQ(done.model, "error");
  ASSERT_TRUE(done.error);
  EXPECT_NE(done.error->find("404"), std::string::npos) << *done.error;
  const std::string log = varnell_test::read_file(logs / "gt7.log");
  EXPECT_NE(log.find("varnell_app_lib::ears"), std::string::npos) << log;
  EXPECT_NE(log.find("speech model download: " + *done.error), std::string::npos) << log;

  const auto again = ears::prepare_speech_model(*rig.ears);
  EXPECT_EQ(again.model, "downloading");
  // The new attempt must clear the old error, or the page would show it beside a running download.
  EXPECT_FALSE(again.error);
  // Waits for the end before counting, since the second GET may not have reached the server yet.
  rig.finished();
  EXPECT_EQ(rig.server.gets(), 2);
}

TEST(ModelDownload, RefusesAddressesOtherThanHttp) {
  varnell_test::TempDir dir;
  // A good model lies at that address, so a client that did read file addresses would end in
  // "ready". The error can only come from refusing the address.
  varnell_test::write_file(dir / "model.bin", tiny_model());
  ears::Ears e(
      dir / "models", {"file://" + (dir / "model.bin").string(), ""},
      std::make_unique<varnell_test::FakeRecognizer>(std::make_shared<varnell_test::HeardLog>()));
  ears::prepare_speech_model(e);
  auto done = e.status();
  // Gives up after 1,000 waits of 10 ms, about ten seconds.
  for (int i = 0; i < 1'000 && done.model == "downloading"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    done = e.status();
  }
  EXPECT_EQ(done.model, "error");
  EXPECT_FALSE(fs::exists(dir / "models" / "ggml-base-q5_1.bin"));
}

// Blanks and the line end around the number are accepted, as a raw header line has them, and so is
// one plus sign. An announced 0 is a value, distinct from no value, which is the result for empty,
// negative or mixed text and for a number beyond 64 bits.
TEST(ModelDownload, ContentLengthReading) {
  const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
      {" 15911050\r\n", 15911050},
      {"+42", 42},
      {"0", 0},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"++1", std::nullopt},
      {"12a", std::nullopt},
      {"99999999999999999999999", std::nullopt}};
  for (const auto& [text, want] : cases) EXPECT_EQ(ears::read_content_length(text), want) << text;
}

}  // namespace
