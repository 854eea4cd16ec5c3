#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <regex>

#include "app/lib/state/scripted_dialogs.h"
#include "app/native/files/file_io.h"
#include "app/native/files/files_requests.h"
#include "app/native/files/import_recording.h"
#include "app/native/files/pick_file_dialog.h"
#include "app/native/files/voice_clip.h"
#include "json/json.h"
#include "support/native_rows.h"
#include "support/paths.h"
#include "support/shell_fixture.h"

namespace varnell_app::native::files {
namespace {

namespace fs = std::filesystem;
namespace json = varnell_core::json;
namespace runtime = varnell_app::lib::runtime;
namespace state = varnell_app::lib::state;
using Outcome = varnell_core::bridge::BridgeOutcome;
using Kind = Outcome::Kind;

// A shell over a scratch data directory whose dialogs answer from a script.
struct FilesFixture {
  varnell_test::TempDir temp;
  std::shared_ptr<state::ScriptedDialogs> dialogs = std::make_shared<state::ScriptedDialogs>();
  varnell_test::ShellFixture shell{temp / "data", nullptr, nullptr,
                                   [this](state::ShellParts& parts) { parts.dialogs = dialogs; }};
  std::unique_ptr<runtime::Runtime> rt = runtime::Runtime::start({1, 1}).value();

  Outcome call(const std::string& method, const json::Value& params = json::Value::object()) {
    std::promise<Outcome> answer;
    auto task = [](runtime::Runtime& r, state::Shell& s, std::string m, json::Value p,
                   std::promise<Outcome>& out) -> runtime::Task<void> {
      out.set_value(co_await varnell_test::call_native_row(files_requests(), r, s, m, p));
    };
    runtime::spawn(*rt, task(*rt, *shell.shell, method, params, answer));
    return answer.get_future().get();
  }
  // Chooses `path` in the next dialog of `method`.
  Outcome chosen(const std::string& path, const std::string& method,
                 const json::Value& params = json::Value::object()) {
    dialogs->queue_answer(path);
    return call(method, params);
  }
};

void expect_error(const Outcome& outcome, std::string_view text) {
  ASSERT_EQ(outcome.kind, Kind::Error) << json::dump(outcome.value);
  EXPECT_EQ(outcome.error, text);
}

void make_sparse(const fs::path& file, std::uint64_t size) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
  ::close(fd);
}

TEST(FilesDispatch, OnlyAPathChosenToOpenIsReadAndOnlyOneChosenToSaveIsWritten) {
  FilesFixture f;
  const fs::path opened = f.temp / "Notes.json";
  varnell_test::write_file(opened, "{\"a\":1}");
  const auto picked =
      f.chosen(opened.string(), "pick_open_path", json::parse(R"({"ext":"json"})").value());
  ASSERT_EQ(picked.kind, Kind::Value);
  EXPECT_EQ(picked.value, json::Value(opened.string()));

  const auto read = f.call("read_text_file", json::Value::object({{"path", opened.string()}}));
  ASSERT_EQ(read.kind, Kind::Value) << read.error;
  EXPECT_EQ(read.value, json::Value("{\"a\":1}"));
  expect_error(
      f.call("read_text_file", json::Value::object({{"path", (f.temp / "NOTES.JSON").string()}})),
      "file access denied");
  expect_error(
      f.call("write_text_file", json::Value::object({{"path", opened.string()}, {"content", "x"}})),
      "file access denied");
  EXPECT_EQ(varnell_test::read_file(opened), "{\"a\":1}");

  const fs::path saved = f.temp / "out.txt";
  const auto save =
      f.chosen(saved.string(), "save_text_file", json::Value::object({{"content", "hi"}}));
  ASSERT_EQ(save.kind, Kind::Value) << save.error;
  EXPECT_EQ(save.value, json::parse(R"({"saved":true})").value());
  EXPECT_EQ(varnell_test::read_file(saved), "hi");
  const auto rewrite = f.call(
      "write_text_file", json::Value::object({{"path", saved.string()}, {"content", "again"}}));
  ASSERT_EQ(rewrite.kind, Kind::Value) << rewrite.error;
  EXPECT_EQ(varnell_test::read_file(saved), "again");
  expect_error(f.call("read_text_file", json::Value::object({{"path", saved.string()}})),
               "file access denied");
  expect_error(f.call("read_text_file", json::Value::object()), "file access denied");
}

TEST(FilesDispatch, ReadsUpToSixtyFourMebibytesOfUtf8AndNoMore) {
  FilesFixture f;
  const fs::path exact = f.temp / "exact", over = f.temp / "over", latin = f.temp / "latin",
                 empty = f.temp / "empty";
  make_sparse(exact, 67'108'864);
  make_sparse(over, 67'108'865);
  varnell_test::write_file(latin, "caf\xe9");
  varnell_test::write_file(empty, "");
  for (const auto& file : {exact, over, latin, empty}) f.chosen(file.string(), "pick_open_path");
  const auto read = [&](const fs::path& file) {
    return f.call("read_text_file", json::Value::object({{"path", file.string()}}));
  };
  const auto whole = read(exact);
  ASSERT_EQ(whole.kind, Kind::Value) << whole.error;
  EXPECT_EQ(whole.value.get<std::string_view>().size(), 67'108'864u);
  expect_error(read(over), "file is too large");
  expect_error(read(latin), "not a text file");
  const auto none = read(empty);
  ASSERT_EQ(none.kind, Kind::Value);
  EXPECT_EQ(none.value, json::Value(""));
  const auto gone = f.chosen((f.temp / "missing").string(), "pick_open_path");
  ASSERT_EQ(gone.kind, Kind::Value);
  const auto missing = read(f.temp / "missing");
  ASSERT_EQ(missing.kind, Kind::Error);
  EXPECT_NE(missing.error.find("No such file"), std::string::npos) << missing.error;
}

TEST(FilesDispatch, SaveDecodesStrictBase64BeforeAnyDialogAndRecordsNothingWhenCancelled) {
  FilesFixture f;
  expect_error(f.call("save_text_file", json::Value::object({{"base64", "abc"}})),
               "invalid file data");
  EXPECT_TRUE(f.dialogs->asked().empty());

  const fs::path target = f.temp / "bytes.bin";
  const auto both = f.chosen(target.string(), "save_text_file",
                             json::Value::object({{"base64", "AAH/"}, {"content", "text"}}));
  ASSERT_EQ(both.kind, Kind::Value) << both.error;
  EXPECT_EQ(varnell_test::read_file(target), std::string("\x00\x01\xff", 3));

  const auto cancelled = f.call("save_text_file", json::Value::object({{"content", "x"}}));
  ASSERT_EQ(cancelled.kind, Kind::Value);
  EXPECT_EQ(cancelled.value, json::parse(R"({"saved":false})").value());
  f.dialogs->queue_answer(std::nullopt);
  EXPECT_EQ(f.call("pick_open_path").value, json::Value(nullptr));
  EXPECT_EQ(f.call("open_recording").value, json::Value(nullptr));
}

TEST(FilesDispatch, AChosenFileInsideTheDataDirectoryIsReplacedNotWrittenThroughALink) {
  FilesFixture f;
  const fs::path outside = f.temp / "outside.txt";
  varnell_test::write_file(outside, "keep");
  fs::create_directories(f.temp / "data");
  const fs::path planted = f.temp / "data" / "export.json";
  fs::create_symlink(outside, planted);
  const auto save =
      f.chosen(planted.string(), "save_text_file", json::Value::object({{"content", "new"}}));
  ASSERT_EQ(save.kind, Kind::Value) << save.error;
  EXPECT_EQ(varnell_test::read_file(outside), "keep");
  EXPECT_FALSE(fs::is_symlink(planted));
  EXPECT_EQ(varnell_test::read_file(planted), "new");
}

TEST(DialogOptions, ReadEveryFieldLenientlyAndOnlyPlainExtensions) {
  struct Case {
    const char* params;
    const char* filter;
    const char* ext;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {R"({})", "File", "json", std::nullopt},
      {R"({"ext":"tar.gz"})", "File", "json", std::nullopt},
      {R"({"ext":""})", "File", "json", std::nullopt},
      {R"({"ext":"CSV","filterName":"Laps"})", "Laps", "CSV", std::nullopt},
      {R"({"ext":"abcdefghijkl"})", "File", "abcdefghijkl", std::nullopt},
      {R"({"ext":"abcdefghijklm","filterName":7})", "File", "json", std::nullopt},
      {R"({"ext":"j s"})", "File", "json", std::nullopt},
      {R"({"defaultName":"laps.csv"})", "File", "json", "laps.csv"},
      {R"({"defaultName":""})", "File", "json", std::nullopt},
      {R"([1,2])", "File", "json", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto request = read_dialog_options(json::parse(c.params).value(), true);
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.filter_name, c.filter) << c.params;
    EXPECT_EQ(request.ext, c.ext) << c.params;
    EXPECT_EQ(request.default_name, c.name) << c.params;
  }
  EXPECT_FALSE(
      read_dialog_options(json::parse(R"({"defaultName":"x"})").value(), false).default_name);
}

TEST(FilesDispatch, RecordingsAreCopiedIntoImportedAndTooLargeOnesLeaveNothing) {
  FilesFixture f;
  const fs::path small = f.temp / "lap.gt7rec";
  std::string bytes;
  for (int i = 0; i < 20'000; ++i) bytes.push_back(static_cast<char>(i * 7));
  varnell_test::write_file(small, bytes);
  const auto copied = f.chosen(small.string(), "open_recording");
  ASSERT_EQ(copied.kind, Kind::Value) << copied.error;
  const std::string path = copied.value.get<std::string>();
  EXPECT_TRUE(
      std::regex_match(fs::path(path).filename().string(), std::regex(R"(import-\d{10}\.gt7rec)")))
      << path;
  EXPECT_EQ(fs::path(path).parent_path(), f.temp / "data" / "recordings" / "imported");
  EXPECT_EQ(varnell_test::read_file(path), bytes);
  EXPECT_FALSE(f.shell.shell->file_access.is_readable_path(path));
  const auto asked = f.dialogs->asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].filter_name, "Varnell recording");
  EXPECT_EQ(asked[0].ext, "gt7rec");
  EXPECT_FALSE(asked[0].save);

  const fs::path big = f.temp / "big.gt7rec";
  make_sparse(big, 2'147'483'649ULL);
  expect_error(f.chosen(big.string(), "open_recording"), "file is too large");
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry :
       fs::directory_iterator(f.temp / "data" / "recordings" / "imported"))
    ++files;
  EXPECT_EQ(files, 1u);
}

TEST(ImportRecording, TakesAFreshNameBesideWhatHoldsTheNameAndNeverWritesThroughALink) {
  varnell_test::TempDir temp;
  const fs::path folder = temp / "imported";
  fs::create_directories(folder);
  const fs::path victim = temp / "victim";
  varnell_test::write_file(victim, "victim");
  fs::create_symlink(victim, folder / "import-100.gt7rec");
  varnell_test::write_file(temp / "a", "first");
  varnell_test::write_file(temp / "b", "second");

  const auto one = import_recording_at(temp / "a", folder, 100);
  ASSERT_TRUE(one) << one.error();
  EXPECT_EQ(*one, (folder / "import-100-2.gt7rec").string());
  const auto two = import_recording_at(temp / "b", folder, 100);
  ASSERT_TRUE(two) << two.error();
  EXPECT_EQ(*two, (folder / "import-100-3.gt7rec").string());
  EXPECT_EQ(varnell_test::read_file(victim), "victim");
  EXPECT_EQ(varnell_test::read_file(*one), "first");
  EXPECT_EQ(varnell_test::read_file(*two), "second");
  EXPECT_FALSE(varnell_test::has_temporary_file(folder, "import-100.gt7rec.tmp"));

  const auto early = import_recording_at(temp / "a", folder, -5);
  ASSERT_TRUE(early);
  EXPECT_EQ(fs::path(*early).filename(), "import-0.gt7rec");
  EXPECT_FALSE(import_recording_at(temp / "none", folder, 1));
}

TEST(Location, APathStaysAPathAndOnlyLocalFileUrlsBecomePaths) {
  struct Case {
    const char* text;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"/tmp/a b.json", "/tmp/a b.json"},
      {"C:\\Users\\x.json", "C:\\Users\\x.json"},
      {"relative/x", "relative/x"},
      {"file:///tmp/a%20b.json", "/tmp/a b.json"},
      {"FILE://localhost/tmp/x", "/tmp/x"},
      {"file://server/share/x", std::nullopt},
      {"https://example.com/x", std::nullopt},
      {"file:///tmp/%00x", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = location_of(c.text);
    if (c.path) {
      ASSERT_TRUE(got) << c.text;
      EXPECT_EQ(got->string(), *c.path);
    } else {
      EXPECT_FALSE(got) << c.text;
    }
  }
}

TEST(VoiceClips, OnlyPlainNamesAreLookedUp) {
  for (const char* name : {"../index", "en/../../x", "../x", "a..b", "en/volta 01", "en/volta.01",
                           "en/no_such_clip", ""})
    EXPECT_FALSE(resolve_voice_clip(name)) << name;
#ifdef VARNELL_VOICE_CLIPS_BUILT
  const auto clip = resolve_voice_clip("en/volta_01");
  ASSERT_TRUE(clip);
  EXPECT_EQ(std::string(clip->begin(), clip->end()),
            varnell_test::read_file(varnell_test::binary_dir() / "web-assets" / "voice" /
                                    "en/volta_01.mp3"));
#endif
}

TEST(FilesDispatch, AnswersItsFiveNamesOnly) {
  FilesFixture f;
  for (const char* method : {"pick_file_dialog", "Read_text_file", "notify", "backup_export", ""})
    EXPECT_EQ(f.call(method).kind, Kind::NotHandled) << method;
}

}  // namespace
}  // namespace varnell_app::native::files
