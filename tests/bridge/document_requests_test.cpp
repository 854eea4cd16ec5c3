/*
 * Sends the document, settings and version requests through the bridge into a temporary data
 * folder. A save passes the size guard, then the JSON check, and only then reaches the disk.
 * Documents are handled as text from end to end, so a load answers a string with the saved
 * characters and not a parsed value. The game in the params selects the file or the versions
 * folder.
 */
#include "bridge/document_requests.h"

#include <gtest/gtest.h>

#include <string>

#include "bridge/bridge.h"
#include "bridge/version_requests.h"
#include "json/json.h"
#include "support/paths.h"

namespace varnell_core::bridge {
namespace {

namespace fs = std::filesystem;
using Kind = BridgeOutcome::Kind;
using varnell_test::read_file;
using varnell_test::TempDir;
using varnell_test::write_file;

// Each test gets its own TempDir, so files saved by one test are not seen by the next.
class DocumentRequests : public ::testing::Test {
 protected:
  BridgeOutcome ask(std::string_view method, const json::Value& params) {
    return bridge_call(method, params, dir_.path(), CommandSink{});
  }
  TempDir dir_;
};

TEST_F(DocumentRequests, SaveAnswersNullAndLoadAnswersTheTextAsAString) {
  auto saved = ask("save_document", {{"game", "f1"}, {"json", "{}"}, {"origin", "main"}});
  ASSERT_EQ(saved.kind, Kind::Value) << saved.error;
  EXPECT_TRUE(saved.value.is_null());
  EXPECT_EQ(read_file(dir_ / "dashboard-f1.json"), "{}");
  auto loaded = ask("load_document", {{"game", "f1"}});
  ASSERT_EQ(loaded.kind, Kind::Value);
  // The dump has quotes around the braces: the value is a string that holds JSON, not an object.
  EXPECT_EQ(json::dump(loaded.value), "\"{}\"");
  // A game in capitals is no game id: the request's game is gt7.
  EXPECT_TRUE(ask("load_document", {{"game", "F1"}}).value.is_null());
  write_file(dir_ / "dashboard.json", "[7]");
  // The file written here without a game suffix belongs to gt7, and it is what the unknown game
  // "F1" reads.
  EXPECT_EQ(ask("load_document", {{"game", "F1"}}).value, "[7]");
  EXPECT_TRUE(ask("load_app_settings", json::Value::object()).value.is_null());
  ASSERT_EQ(ask("save_app_settings", {{"json", " [1, 2] "}}).kind, Kind::Value);
  // The spaces inside and around the array come back, so the text is stored as given and not
  // written anew from the parsed value.
  EXPECT_EQ(ask("load_app_settings", nullptr).value, " [1, 2] ");
}

// The entry's guard on the three saves: exactly 32 MiB passes, one byte more is refused
// before anything is checked or written.
TEST_F(DocumentRequests, TheSizeGuardComesFirst) {
  // Two brackets around 33,554,430 spaces give exactly 33,554,432 bytes of valid JSON; the extra
  // space below keeps it valid, so only the size can be the reason for a refusal.
  std::string exact = "[" + std::string((32u << 20) - 2, ' ') + "]";
  const std::string over = exact + " ";
  for (const char* method : {"save_document", "save_app_settings", "version_save"}) {
    const auto passed = ask(method, {{"json", exact}});
    EXPECT_EQ(passed.kind, Kind::Value) << method << ": " << passed.error;
    const auto refused = ask(method, {{"json", over}});
    ASSERT_EQ(refused.kind, Kind::Error) << method;
    EXPECT_EQ(refused.error, "document is too large") << method;
  }
}

TEST_F(DocumentRequests, InvalidJsonIsRefusedWithTheReadersMessage) {
  struct Case {
    const char* method;
    json::Value params;
    const char* error;
  };
  // In "{} {}" the first object ends at column 2 and the second starts at column 4, where the
  // reader stops. A missing "json" and one that is a number both read as empty text, hence the end
  // of input at column 0.
  const Case cases[] = {
      {"save_document",
       {{"json", "{} {}"}},
       "refusing to save invalid JSON: trailing characters at line 1 column 4"},
      {"save_app_settings", {{"json", "{} {}"}}, "trailing characters at line 1 column 4"},
      {"save_document", json::Value::object(),
       "refusing to save invalid JSON: EOF while parsing a value at line 1 column 0"},
      {"save_app_settings", {{"json", 5}}, "EOF while parsing a value at line 1 column 0"},
      {"version_save",
       {{"json", "{} {}"}},
       "refusing to save invalid JSON: trailing characters at line 1 column 4"},
  };
  for (const auto& c : cases) {
    const auto answer = ask(c.method, c.params);
    ASSERT_EQ(answer.kind, Kind::Error) << c.method;
    EXPECT_EQ(answer.error, c.error);
  }
  // None of the refused saves may leave a file behind, nor even create the versions folder.
  EXPECT_FALSE(fs::exists(dir_ / "dashboard.json"));
  EXPECT_FALSE(fs::exists(dir_ / "settings.json"));
  EXPECT_FALSE(fs::exists(dir_ / "versions"));
}

TEST_F(DocumentRequests, VersionsAreSavedListedLoadedAndDeleted) {
  // The label loses its tab and is then cut to 80 characters: "ab" and 78 of the 100 x.
  const auto saved =
      ask("version_save",
          {{"game", "f1"}, {"json", "{\"a\":1}"}, {"label", "a\tb" + std::string(100, 'x')}});
  ASSERT_EQ(saved.kind, Kind::Value) << saved.error;
  const std::string text = json::dump(saved.value);
  const std::string id = saved.value.at("id").get<std::string>();
  EXPECT_EQ(id.size(), 13u);
  // The id and "at" carry the same 13 digits, once as a string and once as a number. The 7 bytes
  // are the length of {"a":1}.
  EXPECT_EQ(text, R"({"at":)" + id + R"(,"bytes":7,"id":")" + id + R"(","label":"ab)" +
                      std::string(78, 'x') + R"("})");
  // The file on disk has the same four fields in another order than the answer: id, at, label,
  // bytes.
  EXPECT_EQ(read_file(dir_ / ("versions-f1/" + id + ".meta")),
            R"({"id":")" + id + R"(","at":)" + id + R"(,"label":"ab)" + std::string(78, 'x') +
                R"(","bytes":7})");
  const auto list = ask("version_list", {{"game", "f1"}});
  ASSERT_EQ(list.kind, Kind::Value);
  EXPECT_EQ(json::dump(list.value), "[" + text + "]");
  // Without a game the request means gt7, whose list must not show the version saved for f1.
  EXPECT_EQ(json::dump(ask("version_list", json::Value::object()).value), "[]");
  EXPECT_EQ(ask("version_load", {{"game", "f1"}, {"id", id}}).value, "{\"a\":1}");
  // Ids that are not plain digits of a fitting length, one of them a path out of the folder,
  // answer null like an unknown version and not an error.
  for (const char* bad : {"../1", "1a", "", "123456789012345678901"})
    EXPECT_TRUE(ask("version_load", {{"game", "f1"}, {"id", bad}}).value.is_null()) << bad;
  EXPECT_TRUE(ask("version_load", {{"game", "f1"}, {"id", 5}}).value.is_null());
  EXPECT_TRUE(ask("version_delete", {{"game", "f1"}, {"id", id}}).value.is_null());
  // The list is empty again, so the delete took away what the listing reads.
  EXPECT_EQ(json::dump(ask("version_list", {{"game", "f1"}}).value), "[]");
}

}  // namespace
}  // namespace varnell_core::bridge
