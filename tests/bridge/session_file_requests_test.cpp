/*
 * Moves a session between two data directories as file text: it is exported from one and imported
 * into the other through bridge calls. Both export names give the same file content apart from the
 * export time, and both import names store it under the same session. The remaining tests cover
 * the refusal texts and the size limit, which applies before any database is created.
 */
#include "bridge/session_file_requests.h"

#include <gtest/gtest.h>

#include "bridge/bridge.h"
#include "storage/db/db_test_support.h"
#include "storage/laps/lap_fixtures.h"
#include "storage/laps/stored_laps.h"

namespace varnell_core::bridge {
namespace {

using Kind = BridgeOutcome::Kind;
using namespace varnell_test::laps;
using varnell_test::db::one;

// home holds the recorded session s1, while away starts empty and receives the imports, so a
// session found there can only have come from the file.
class SessionFileRequests : public ::testing::Test {
 protected:
  varnell_test::TempDir home, away;
  void SetUp() override {
    auto db = open_db(home.path());
    rankable_session(db, "s1");
    const auto samples = straight_samples(40);
    // The lap is stored with samples, trace and analysis, so the exported file has every part of a
    // lap to carry.
    ASSERT_TRUE(storage::laps::store_lap(db, "s1", clean_lap("a", 1, 90'000), 1,
                                         std::span<const model::LapSample>(samples),
                                         std::pair{trace_of(40), analysis::LapAnalysis{}}));
    // The session has to be closed because export_online_session accepts only completed own
    // sessions.
    ASSERT_TRUE(storage::db::close_session(db, "s1"));
  }
  static BridgeOutcome ask(const std::filesystem::path& dir, std::string_view method,
                           const json::Value& params) {
    return bridge_call(method, params, dir, CommandSink{});
  }
  // On an error the value is no string, so the helper returns an empty text after the failed
  // expectation instead of letting get throw.
  std::string exported(std::string_view method = "export_session") {
    const auto answer = ask(home.path(), method, {{"sessionId", "s1"}, {"driver", "Ann"}});
    EXPECT_EQ(answer.kind, Kind::Value) << answer.error;
    return answer.kind == Kind::Value ? answer.value.get<std::string>() : "";
  }
};

TEST_F(SessionFileRequests, ExportAnswersTheFileTextAndBothImportNamesStoreIt) {
  const std::string text = exported();
  EXPECT_TRUE(text.starts_with(R"({"format":"orvane7-session","version":2,)"));
  // The same file up to its export time, which may have moved on by a millisecond.
  EXPECT_TRUE(
      exported("export_online_session").starts_with(text.substr(0, text.find("exportedMs"))));
  // The answer is compared up to sessionId and no further, since the id given to the imported
  // session is not known in advance.
  const auto first = ask(away.path(), "import_session", {{"json", text}});
  ASSERT_EQ(first.kind, Kind::Value) << first.error;
  EXPECT_EQ(json::dump(first.value).find(R"({"driver":"Ann","laps":1,"sessionId":")"), 0u)
      << json::dump(first.value);
  EXPECT_EQ(first.value["trackName"], "Spa");
  // Importing the same text again, under the other name, answers the same session and adds no
  // second row.
  const auto second = ask(away.path(), "copy_session", {{"json", text}});
  ASSERT_EQ(second.kind, Kind::Value) << second.error;
  EXPECT_EQ(second.value, first.value);
  auto db = open_db(away.path());
  // The helper joins the columns with a bar: one session, whose source is imported.
  EXPECT_EQ(one(db, "SELECT count(*),source FROM sessions"), "1|imported");
  // An imported session is no own session.
  const auto upload = ask(away.path(), "export_online_session",
                          {{"sessionId", first.value["sessionId"]}, {"driver", "Ann"}});
  EXPECT_EQ(upload.error, "only completed own sessions can be uploaded");
}

TEST_F(SessionFileRequests, RefusalsAnswerTheirTexts) {
  struct Case {
    const char* method;
    json::Value params;
    const char* error;
  } cases[] = {
      {"export_session", {{"sessionId", "nope"}}, "session not found"},
      {"export_session", json::Value::object(), "session not found"},
      {"export_session", {{"sessionId", 5}}, "session not found"},
      {"export_online_session", {{"sessionId", ""}}, "session not found"},
      {"import_session", {{"json", ""}}, "not a Varnell session file"},
      {"copy_session", json::Value::array(), "not a Varnell session file"},
      {"import_session", {{"json", json::Value::object()}}, "not a Varnell session file"},
  };
  for (const Case& c : cases) {
    const auto answer = ask(home.path(), c.method, c.params);
    EXPECT_EQ(answer.kind, Kind::Error) << c.method << " " << c.params;
    EXPECT_EQ(answer.error, c.error) << c.method << " " << c.params;
  }
}

TEST_F(SessionFileRequests, TheSizeGuardPassesSixtyFourMiBAndRefusesOneByteMoreUnopened) {
  std::string text = exported();
  // 64 * 1024 * 1024 = 67108864 bytes, exactly the largest size accepted.
  text.resize(67'108'864, ' ');  // white space after the object still parses
  const auto passed = ask(away.path(), "import_session", {{"json", text}});
  ASSERT_EQ(passed.kind, Kind::Value) << passed.error;
  EXPECT_EQ(passed.value["laps"], 1);

  // away already has a database from the import above, so a fresh directory is needed to show that
  // the refusal creates none.
  varnell_test::TempDir untouched;
  // One more blank makes 67108865 bytes. The text would still parse, so the size alone causes the
  // refusal.
  text.push_back(' ');
  for (const char* method : {"import_session", "copy_session"}) {
    const auto refused = ask(untouched.path(), method, {{"json", text}});
    EXPECT_EQ(refused.error, "the session file is too large") << method;
  }
  EXPECT_FALSE(std::filesystem::exists(untouched.path() / "gt7.db"));
}

}  // namespace
}  // namespace varnell_core::bridge
