/*
 * Runs the setup requests (save, list, update, delete, assign, read back) through bridge_call
 * against a temporary folder holding one session "S". Tests build a draft with draft(), send it
 * with ask(), and use the id from the saved answer in later requests, so the order of calls within
 * a test matters. Records with missing or unknown fields must fail without storing anything. The
 * last test replaces the database by a directory to show which checks run before it is opened.
 */
#include "bridge/setup_requests.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bridge/bridge.h"
#include "support/paths.h"
#include "support/setup_rows.h"

namespace varnell_core::bridge {
namespace {

using Kind = BridgeOutcome::Kind;
using varnell_test::rows::insert_session;
using varnell_test::rows::open_db;
using varnell_test::setups::own_session;

// Own session "S" of car 24 at Spa.
class SetupRequests : public ::testing::Test {
 protected:
  varnell_test::TempDir dir;
  void SetUp() override {
    // The handle is local, so it is gone before a test sends its first request and the bridge
    // opens the database by itself.
    auto db = open_db(dir.path());
    insert_session(db, own_session("S"));
  }
  BridgeOutcome ask(std::string_view method, const json::Value& params) {
    return bridge_call(method, params, dir.path(), CommandSink{});
  }
  // The name carries outer blanks on purpose: saving must strip them, so " Quali " comes back as
  // "Quali". With trackSpecific false the saved setup has a null trackKey and trackName.
  static json::Value draft(const json::Value& parameters) {
    return {{"sessionId", "S"},
            {"name", " Quali "},
            {"notes", ""},
            {"trackSpecific", false},
            {"parameters", parameters}};
  }
};

TEST_F(SetupRequests, SaveListUpdateDelete) {
  EXPECT_EQ(ask("setup_library", nullptr).value, json::Value::array());
  // The parameters are sent as b, A and must come back ordered by key as A, b. The integer 2 comes
  // back as 2.0, since values are stored as floating point numbers.
  const auto saved =
      ask("setup_save", draft(json::parse(R"([{"key":"b","value":2,"unit":""},)"
                                          R"({"key":"A","value":-1.5,"unit":"deg"}])")
                                  .value()));
  ASSERT_EQ(saved.kind, Kind::Value) << saved.error;
  const std::string id = saved.value["id"];
  json::Value expected = saved.value;
  // The id and the creation time differ from run to run, so they are taken out before the rest is
  // compared as exact text.
  expected.erase("id");
  expected.erase("createdMs");
  EXPECT_EQ(json::dump(expected),
            R"({"carKey":"gt7:car:24","carName":"Mazda RX-Vision GT3","gameId":"gt7",)"
            R"("name":"Quali","notes":"","parameters":[{"key":"A","unit":"deg","value":-1.5},)"
            R"({"key":"b","unit":"","value":2.0}],"trackKey":null,"trackName":null})");
  EXPECT_TRUE(saved.value["createdMs"].is_number_unsigned());
  EXPECT_EQ(ask("setup_library", json::Value::object()).value, json::Value::array({saved.value}));

  const auto updated = ask("setup_update", {{"id", id}, {"name", "Race"}, {"notes", "n"}});
  ASSERT_EQ(updated.kind, Kind::Value) << updated.error;
  EXPECT_EQ(updated.value["name"], "Race");
  // An update changes the name and notes but must keep the creation time.
  EXPECT_EQ(updated.value["createdMs"], saved.value["createdMs"]);
  // Update and delete report an unknown id with different texts, and both are pinned here.
  EXPECT_EQ(ask("setup_update", {{"id", "nope"}, {"name", "x"}, {"notes", ""}}).error,
            "Query returned no rows");

  const auto deleted = ask("setup_delete", {{"id", id}});
  ASSERT_EQ(deleted.kind, Kind::Value) << deleted.error;
  EXPECT_TRUE(deleted.value.is_null());
  EXPECT_EQ(ask("setup_delete", {{"id", id}}).error, "setup not found");
  // Delete does not insist on its field: without an id it answers as for an unknown one, not with
  // "missing field".
  EXPECT_EQ(ask("setup_delete", json::Value::object()).error, "setup not found");
  EXPECT_EQ(ask("setup_library", nullptr).value, json::Value::array());
}

TEST_F(SetupRequests, RecordsAreReadStrictlyBeforeAnythingIsStored) {
  const json::Value one = json::parse(R"([{"key":"a","value":1,"unit":""}])").value();
  json::Value extra = draft(one);
  extra["game"] = "gt7";
  json::Value no_track = draft(one);
  no_track.erase("trackSpecific");
  struct Case {
    const char* method;
    json::Value params;
    const char* starts;
  };
  // No setup "x" exists, yet the update cases fail on their fields, so the record is read before
  // the row is looked up. The third case shows that the same strictness reaches into the nested
  // parameters.
  const Case cases[] = {
      {"setup_save", extra, "unknown field `game`"},
      {"setup_save", no_track, "missing field `trackSpecific`"},
      {"setup_save", draft(json::parse(R"([{"key":"a","value":1}])").value()),
       "missing field `unit`"},
      {"setup_update", {{"id", "x"}, {"name", "n"}}, "missing field `notes`"},
      {"setup_update",
       {{"id", "x"}, {"name", "n"}, {"notes", ""}, {"more", 1}},
       "unknown field `more`"},
  };
  for (const Case& c : cases) {
    const auto out = ask(c.method, c.params);
    ASSERT_EQ(out.kind, Kind::Error) << c.starts;
    EXPECT_EQ(out.error.rfind(c.starts, 0), 0u) << out.error;
  }
  // None of the refused saves above may have left a row behind.
  EXPECT_EQ(ask("setup_library", nullptr).value, json::Value::array());
  // The positional form of a draft.
  const auto array = ask("setup_save", json::Value::array({"S", "n", "", true, one}));
  ASSERT_EQ(array.kind, Kind::Value) << array.error;
  EXPECT_EQ(array.value["trackKey"], "gt7:track:spa");
}

TEST_F(SetupRequests, AssignReadAndClearADeclaration) {
  // A parameter may be positional too: key, value, unit.
  const auto saved = ask("setup_save", draft(json::parse(R"([["Camber",-2,"deg"]])").value()));
  ASSERT_EQ(saved.kind, Kind::Value) << saved.error;
  // A session without a declaration, an unknown session and missing parameters all answer null
  // rather than an error.
  EXPECT_TRUE(ask("session_setup", {{"sessionId", "S"}}).value.is_null());
  EXPECT_TRUE(ask("session_setup", {{"sessionId", "nope"}}).value.is_null());
  EXPECT_TRUE(ask("session_setup", nullptr).value.is_null());

  const auto assigned = ask("setup_assign", {{"sessionId", "S"}, {"setupId", saved.value["id"]}});
  ASSERT_EQ(assigned.kind, Kind::Value) << assigned.error;
  // The declaration embeds the whole setup, not just its id, and session_setup must later return
  // the same object including assignedMs.
  EXPECT_EQ(assigned.value["setup"], saved.value);
  EXPECT_TRUE(assigned.value["assignedMs"].is_number_unsigned());
  EXPECT_EQ(ask("session_setup", {{"sessionId", "S"}}).value, assigned.value);
  EXPECT_EQ(ask("setup_assign", {{"sessionId", "S"}, {"setupId", "nope"}}).error,
            "Query returned no rows");
  EXPECT_EQ(ask("setup_assign", {{"sessionId", "nope"}, {"setupId", saved.value["id"]}}).error,
            "session not found");

  // A null setupId is the way to clear a declaration; the answer is then null as well.
  const auto cleared = ask("setup_assign", {{"sessionId", "S"}, {"setupId", nullptr}});
  ASSERT_EQ(cleared.kind, Kind::Value) << cleared.error;
  EXPECT_TRUE(cleared.value.is_null());
  EXPECT_TRUE(ask("session_setup", {{"sessionId", "S"}}).value.is_null());
  // Leaving setupId out is accepted like null. The declaration is already cleared at this point,
  // so only the kind of the outcome is checked.
  const auto absent = ask("setup_assign", {{"sessionId", "S"}});
  ASSERT_EQ(absent.kind, Kind::Value) << absent.error;
}

TEST_F(SetupRequests, InvalidSetupIdBeforeTheDatabaseIsOpened) {
  varnell_test::TempDir broken;
  std::filesystem::create_directory(broken / "gt7.db");  // cannot be opened
  for (const json::Value& id :
       {json::Value(""), json::Value(5), json::Value(true), json::Value::array({"x"})}) {
    const auto out =
        bridge_call("setup_assign", {{"sessionId", "S"}, {"setupId", id}}, broken.path(), {});
    ASSERT_EQ(out.kind, Kind::Error);
    // The exact text proves the order of checks: had the database been opened first, its own error
    // would appear instead.
    EXPECT_EQ(out.error, "invalid setup ID") << json::dump(id);
  }
  // A well-formed id goes on to the database, which fails to open.
  const auto opened =
      bridge_call("setup_assign", {{"sessionId", "S"}, {"setupId", nullptr}}, broken.path(), {});
  ASSERT_EQ(opened.kind, Kind::Error);
  EXPECT_NE(opened.error, "invalid setup ID");
  // On a working database setup_library and session_setup accept null parameters, so their errors
  // here come from the database that cannot be opened.
  for (const char* method : {"setup_library", "setup_delete", "session_setup"})
    EXPECT_EQ(bridge_call(method, nullptr, broken.path(), {}).kind, Kind::Error) << method;
}

}  // namespace
}  // namespace varnell_core::bridge
