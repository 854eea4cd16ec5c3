/*
 * Drives the ranking commands through bridge_call against a temporary data directory, so parameter
 * reading, opening the database and the stored rows are checked together. The helpers ask, error
 * and answer send a command and reduce its outcome to text, while sql and payload write outbox
 * rows directly. Consent has to be enabled for a driver and generation before the crafted rows
 * show up as pending, and acknowledging or pausing then hides them again. Later steps in a test
 * build on the state left by earlier ones, so their order matters.
 */
#include "bridge/ranking_requests.h"

#include <gtest/gtest.h>

#include "bridge/bridge.h"
#include "storage/db/db_test_support.h"
#include "storage/laps/lap_fixtures.h"

namespace varnell_core::bridge {
namespace {

using Kind = BridgeOutcome::Kind;

// GoogleTest builds a new fixture object for each test, so every test starts with its own
// directory and shares no consent or outbox rows with the others.
class RankingRequests : public ::testing::Test {
 protected:
  varnell_test::TempDir dir;
  // An empty CommandSink is enough here because the tests look at the returned outcome and nothing
  // else.
  BridgeOutcome ask(std::string_view method, const json::Value& params) {
    return bridge_call(method, params, dir.path(), CommandSink{});
  }
  // The kind is checked with EXPECT, not ASSERT, so a command that unexpectedly succeeds is
  // reported with its parameters and the caller still compares the returned text.
  std::string error(std::string_view method, const json::Value& params) {
    const auto outcome = ask(method, params);
    EXPECT_EQ(outcome.kind, Kind::Error) << method << " " << json::dump(params);
    return outcome.error;
  }
  // Returns the value as JSON text, so callers compare whole answers as strings: a null answer is
  // "null" and an empty list is "[]".
  std::string answer(std::string_view method, const json::Value& params) {
    const auto outcome = ask(method, params);
    EXPECT_EQ(outcome.kind, Kind::Value) << method << " " << outcome.error;
    return json::dump(outcome.value);
  }
  // Opens its own handle for the one statement and lets it go on return, so no handle of the test
  // stays open across the next bridge call.
  void sql(const char* text) {
    auto db = varnell_test::laps::open_db(dir.path());
    varnell_test::db::exec(db, text);
  }
  // Builds the JSON for the outbox payload column. Only the session and lap ids vary; completedMs
  // is fixed at 10, even for a row whose own completion column holds 20.
  static std::string payload(const char* session, const char* lap) {
    return std::string(R"({"sourceSessionId":")") + session + R"(","lapId":")" + lap +
           R"(","completedMs":10,"timeMs":61000.25,"gameId":"gt7","trackKey":"spa",)"
           R"("trackName":"Spa","carKey":"gt7:24","carName":"RX-7","vehicleClassKey":null,)"
           R"("vehicleClassName":null,"sessionType":"race","consentGeneration":3})";
  }
};

// Pins the exact text for each refused parameter set. Where several parameters are missing, the
// text names the first one checked, so the cases also fix the order of the checks.
TEST_F(RankingRequests, ParameterTexts) {
  struct Case {
    const char* method;
    json::Value params;
    const char* text;
  };
  // Integers are read strictly: 7.0 and "7" are refused as driverId, and so is
  // 9223372036854775808, one more than a signed 64-bit integer can hold. A lapId of blanks counts
  // as missing. A driverId or generation of 0 passes this reading but is refused with a different
  // text.
  const Case cases[] = {
      {"ranking_pending", json::Value::object(), "missing or invalid driverId"},
      {"ranking_pending", {{"driverId", 7.0}}, "missing or invalid driverId"},
      {"ranking_pending", {{"driverId", "7"}}, "missing or invalid driverId"},
      {"ranking_pending", {{"driverId", 9223372036854775808u}}, "missing or invalid driverId"},
      {"ranking_pending", {{"driverId", 7}}, "missing or invalid generation"},
      {"ranking_pending",
       {{"driverId", 7}, {"generation", 3}, {"limit", 0}},
       "limit must be between 1 and 50"},
      {"ranking_pending",
       {{"driverId", 7}, {"generation", 3}, {"limit", 51}},
       "limit must be between 1 and 50"},
      {"ranking_ack",
       {{"driverId", 7}, {"generation", 3}, {"sourceSessionId", "s"}, {"lapId", "   "}},
       "missing lapId"},
      {"ranking_ack", {{"driverId", 7}, {"generation", 3}}, "missing sourceSessionId"},
      {"ranking_ack_many", {{"generation", 3}}, "missing or invalid driverId"},
      {"ranking_ack_revocation", {{"driverId", 7}}, "missing or invalid generation"},
      {"ranking_set_local_consent", {{"driverId", 7}, {"generation", 3}}, "missing enabled"},
      {"ranking_set_local_consent",
       {{"driverId", 7}, {"generation", 3}, {"enabled", "true"}},
       "missing enabled"},
      {"ranking_set_local_consent",
       {{"driverId", 7}, {"generation", 0}, {"enabled", true}},
       "Query is not read-only"},
      {"ranking_set_local_consent",
       {{"driverId", 0}, {"generation", 1}, {"enabled", false}},
       "Query is not read-only"},
      // The flags are checked before the integers.
      {"ranking_reconcile_local_consent", json::Value::object(), "missing expectedEnabled"},
      {"ranking_reconcile_local_consent",
       {{"expectedEnabled", true}},
       "missing expectedPendingRevocation"},
      {"ranking_reconcile_local_consent",
       {{"expectedEnabled", true}, {"expectedPendingRevocation", false}},
       "missing enabled"},
      {"ranking_reconcile_local_consent",
       {{"expectedEnabled", true},
        {"expectedPendingRevocation", false},
        {"enabled", true},
        {"driverId", 7}},
       "missing or invalid expectedGeneration"},
      {"ranking_reconcile_local_consent",
       {{"expectedEnabled", true},
        {"expectedPendingRevocation", false},
        {"enabled", true},
        {"driverId", 7},
        {"expectedGeneration", 1},
        {"generation", 0}},
       "Query is not read-only"},
      {"ranking_revocation_pending", {{"driverId", 1.5}}, "missing or invalid driverId"},
      {"ranking_revocation_generation", nullptr, "missing or invalid driverId"},
  };
  // The method name is added to the failure message because several cases expect the same text.
  for (const auto& c : cases) EXPECT_EQ(error(c.method, c.params), c.text) << c.method;
}

// Fixes at which point each command opens the database. With a database that cannot open, a
// parameter text means the parameter was checked first, and the open error means the database came
// first.
TEST_F(RankingRequests, TheDatabaseIsOpenedWhereTheTableSaysSo) {
  // A data directory whose "gt7.db" cannot be opened shows which check comes first.
  std::filesystem::create_directory(dir / "gt7.db");
  // ranking_pause_all is sent without parameters, so its error is that of the failed open. It
  // serves as the reference, which avoids writing out a text that depends on the path.
  const std::string open_error = error("ranking_pause_all", nullptr);
  // ranking_pending reads its parameters first: an empty object gives the parameter text, and the
  // complete set on the next line gets as far as the open error.
  EXPECT_EQ(error("ranking_pending", json::Value::object()), "missing or invalid driverId");
  EXPECT_EQ(error("ranking_pending", {{"driverId", 7}, {"generation", 3}}), open_error);
  // These two open the database first, so even an empty object gives the open error and not a
  // missing parameter.
  EXPECT_EQ(error("ranking_ack", json::Value::object()), open_error);
  EXPECT_EQ(error("ranking_revocation_pending", json::Value::object()), open_error);
  // No pairs are given, yet the answer is the open error: a missing list is not reported ahead of
  // the database.
  EXPECT_EQ(error("ranking_ack_many", {{"driverId", 7}, {"generation", 3}}), open_error);
  // The three flags are present but driverId is not. The open error shows that the database is
  // opened after the flags are checked and before the integers are.
  EXPECT_EQ(
      error("ranking_reconcile_local_consent",
            {{"expectedEnabled", true}, {"expectedPendingRevocation", false}, {"enabled", true}}),
      open_error);
}

TEST_F(RankingRequests, PendingReadsCraftedRowsOldestFirst) {
  // Enabling consent comes first because pending rows are answered only while consent is on, as
  // the end of this test shows.
  EXPECT_EQ(
      answer("ranking_set_local_consent", {{"driverId", 7}, {"generation", 3}, {"enabled", true}}),
      R"({"enabled":true,"generation":3})");
  // The rows are inserted out of order on purpose: s2/a completed at 20, then s1/b and s1/a both
  // at 10. A query without its own ordering would be likely to give them back as inserted.
  sql(("INSERT INTO lap_rank_outbox VALUES (7,3,'s2','a',20,'" + payload("s2", "a") +
       "'),(7,3,'s1','b',10,'" + payload("s1", "b") + "'),(7,3,'s1','a',10,'" + payload("s1", "a") +
       "')")
          .c_str());
  // Kept as text because the limit cases below compare their whole answer with it.
  const std::string all = answer("ranking_pending", {{"driverId", 7}, {"generation", 3}});
  const auto pending = json::parse(all);
  ASSERT_TRUE(pending);
  ASSERT_EQ(pending->size(), 3u);
  // s1/a comes first: it ties with s1/b at 10 and wins although it was inserted later. The keys
  // appear in alphabetical order, not in the order payload wrote them, and null fields are kept.
  EXPECT_EQ(json::dump((*pending)[0]),
            R"({"carKey":"gt7:24","carName":"RX-7","completedMs":10,"consentGeneration":3,)"
            R"("gameId":"gt7","lapId":"a","sessionType":"race","sourceSessionId":"s1",)"
            R"("timeMs":61000.25,"trackKey":"spa","trackName":"Spa","vehicleClassKey":null,)"
            R"("vehicleClassName":null})");
  EXPECT_EQ((*pending)[2]["sourceSessionId"], "s2");
  // A limit that is not a non-negative integer is treated as not given. The string "2" therefore
  // answers three rows, not two, whereas the integers 0 and 51 are errors.
  for (const json::Value& limit : {json::Value("2"), json::Value(-5), json::Value(2.5)})
    EXPECT_EQ(answer("ranking_pending", {{"driverId", 7}, {"generation", 3}, {"limit", limit}}),
              all);
  const auto one =
      json::parse(answer("ranking_pending", {{"driverId", 7}, {"generation", 3}, {"limit", 1}}));
  EXPECT_EQ(one->size(), 1u);
  // Consent and rows belong to generation 3, so asking for generation 2 finds nothing and is not
  // an error.
  EXPECT_EQ(answer("ranking_pending", {{"driverId", 7}, {"generation", 2}}), "[]");

  // Acknowledging: a pair without lapId is skipped.
  EXPECT_EQ(answer("ranking_ack_many",
                   {{"driverId", 7},
                    {"generation", 3},
                    {"pairs", json::Value::array(
                                  {json::Value{{"sourceSessionId", "s1"}},
                                   json::Value{{"sourceSessionId", "s1"}, {"lapId", "b"}}, 5})}}),
            "null");
  // The id " a" is not trimmed before the lookup, so s2/a stays. Of the three rows only s1/b has
  // been acknowledged, which leaves the two counted below.
  EXPECT_EQ(
      answer("ranking_ack",
             {{"driverId", 7}, {"generation", 3}, {"sourceSessionId", "s2"}, {"lapId", " a"}}),
      "null");  // taken as it is: no row
  EXPECT_EQ(json::parse(answer("ranking_pending", {{"driverId", 7}, {"generation", 3}}))->size(),
            2u);

  // Replaces the payload of s2/a with an object that lacks most fields. One such row fails the
  // whole call, even though s1/a is still readable.
  sql("UPDATE lap_rank_outbox SET payload='{\"lapId\":\"a\"}' WHERE source_session_id='s2'");
  EXPECT_TRUE(error("ranking_pending", {{"driverId", 7}, {"generation", 3}})
                  .starts_with("Conversion error from type Text at index: 0, "));

  // Disabled: nothing pending although the rows exist.
  EXPECT_EQ(answer("ranking_pause_all", nullptr), "null");
  // The s2 payload is still unreadable, so an empty list in place of the conversion error shows
  // that the rows are not decoded while consent is off.
  EXPECT_EQ(answer("ranking_pending", {{"driverId", 7}, {"generation", 3}}), "[]");
}

// Follows one driver from no stored consent through a pending revocation that is settled by
// reconciliation, then a second one that is settled by acknowledgement.
TEST_F(RankingRequests, RevocationAndReconciliation) {
  // A driver without any consent row has no pending revocation, and its generation is null, not 0.
  EXPECT_EQ(answer("ranking_revocation_pending", {{"driverId", 7}}), "false");
  EXPECT_EQ(answer("ranking_revocation_generation", {{"driverId", 7}}), "null");
  EXPECT_EQ(answer("ranking_set_local_consent", {{"driverId", 7},
                                                 {"generation", 3},
                                                 {"enabled", false},
                                                 {"pendingServerRevocation", true}}),
            R"({"enabled":false,"generation":3})");
  EXPECT_EQ(answer("ranking_revocation_pending", {{"driverId", 7}}), "true");
  EXPECT_EQ(answer("ranking_revocation_generation", {{"driverId", 7}}), "3");
  // Describes the stored state correctly except for expectedEnabled: consent was just stored as
  // disabled. One mismatch is enough for applied to be false, and that is an answer, not an error.
  const json::Value stale{{"driverId", 7},           {"expectedGeneration", 3},
                          {"expectedEnabled", true}, {"expectedPendingRevocation", true},
                          {"generation", 4},         {"enabled", true}};
  EXPECT_EQ(answer("ranking_reconcile_local_consent", stale), R"({"applied":false})");
  // With the flag corrected, all three expected values match the stored row, so the new generation
  // 4 is written and the pending revocation ends.
  json::Value settle = stale;
  settle["expectedEnabled"] = false;
  EXPECT_EQ(answer("ranking_reconcile_local_consent", settle), R"({"applied":true})");
  EXPECT_EQ(answer("ranking_revocation_pending", {{"driverId", 7}}), "false");
  EXPECT_EQ(answer("ranking_set_local_consent", {{"driverId", 7},
                                                 {"generation", 4},
                                                 {"enabled", false},
                                                 {"pendingServerRevocation", true}}),
            R"({"enabled":false,"generation":4})");
  // The acknowledgement carries generation 5 while the pending revocation has 4, and it still
  // clears it: the generations need not be equal.
  EXPECT_EQ(answer("ranking_ack_revocation", {{"driverId", 7}, {"generation", 5}}), "null");
  EXPECT_EQ(answer("ranking_revocation_generation", {{"driverId", 7}}), "null");
}

}  // namespace
}  // namespace varnell_core::bridge
