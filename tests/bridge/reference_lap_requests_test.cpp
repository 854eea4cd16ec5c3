/*
 * Takes one stored lap through saving, listing, renaming and deleting as a reference lap, using
 * bridge calls on a temporary data directory. The fixture stores the lap first, since saving
 * copies its details from a stored lap. The id answered by the save is what the later rename and
 * delete calls use. A second test fixes which parameter errors are reported before the database is
 * touched and which need the stored data.
 */
#include "bridge/reference_lap_requests.h"

#include <gtest/gtest.h>

#include <fstream>

#include "bridge/bridge.h"
#include "storage/db/db_test_support.h"
#include "storage/laps/lap_fixtures.h"
#include "storage/laps/stored_laps.h"

namespace varnell_core::bridge {
namespace {

using Kind = BridgeOutcome::Kind;
using namespace varnell_test::laps;

// Each test starts with session s1 holding the single lap l1 of 90 seconds, and no saved
// references.
class ReferenceLapRequests : public ::testing::Test {
 protected:
  varnell_test::TempDir dir;
  void SetUp() override {
    // The handle is local to SetUp, so it is released before a test makes its first bridge call.
    auto db = open_db(dir.path());
    rankable_session(db, "s1");
    const auto samples = straight_samples(10);
    // The lap gets samples but no trace or analysis, which is why the saved reference reports
    // hasTrace as false.
    ASSERT_TRUE(storage::laps::store_lap(db, "s1", clean_lap("l1", 1, 90'000), 1,
                                         std::span<const model::LapSample>(samples), std::nullopt));
  }
  BridgeOutcome ask(std::string_view method, const json::Value& params) {
    return bridge_call(method, params, dir.path(), CommandSink{});
  }
};

TEST_F(ReferenceLapRequests, SaveListRenameDelete) {
  const auto saved =
      ask("save_reference_lap", {{"sessionId", "s1"}, {"lapId", "l1"}, {"name", " Mine "}});
  ASSERT_EQ(saved.kind, Kind::Value) << saved.error;
  // The name was sent as " Mine ", so the surrounding blanks are removed before it is stored.
  EXPECT_EQ(saved.value["name"], "Mine");
  EXPECT_EQ(saved.value["lap"], 1);
  EXPECT_EQ(saved.value["timeMs"], 90'000.0);
  EXPECT_EQ(saved.value["carName"], "Mazda RX-7");
  EXPECT_EQ(saved.value["gameId"], "gt7");
  EXPECT_FALSE(saved.value["hasTrace"].get<bool>());
  const std::string id = saved.value["id"];

  // No filter, a filter by game and a filter by car must each find the one reference, and the
  // listed entry must equal the answer of the save in every field.
  for (const json::Value& params :
       {json::Value::object(), json::Value{{"filter", {{"gameId", "gt7"}}}},
        json::Value{{"filter", {{"carKey", saved.value["carKey"]}}}}}) {
    const auto listed = ask("reference_laps", params);
    ASSERT_EQ(listed.kind, Kind::Value) << listed.error;
    ASSERT_EQ(listed.value.size(), 1u);
    EXPECT_EQ(listed.value[0], saved.value);
  }
  EXPECT_TRUE(ask("reference_laps", {{"filter", {{"gameId", "acc"}}}}).value.empty());
  // A known game without references gives an empty list, but an unknown game name is an error.
  // Only the start of the text is compared, so what follows the variant name is left open.
  const auto bad = ask("reference_laps", {{"filter", {{"gameId", "nope"}}}});
  ASSERT_EQ(bad.kind, Kind::Error);
  EXPECT_EQ(bad.error.rfind("unknown variant `nope`", 0), 0u);

  // Renaming changes the name and keeps createdMs, so an edit does not make the reference look
  // newly created.
  const auto renamed = ask("rename_reference_lap", {{"id", id}, {"name", "Other"}});
  ASSERT_EQ(renamed.kind, Kind::Value) << renamed.error;
  EXPECT_EQ(renamed.value["name"], "Other");
  EXPECT_EQ(renamed.value["createdMs"], saved.value["createdMs"]);
  EXPECT_EQ(ask("rename_reference_lap", {{"id", "nope"}, {"name", "x"}}).error,
            "saved reference not found");

  // Deleting an unknown id succeeds, unlike renaming one, so a repeated delete does no harm.
  EXPECT_EQ(ask("delete_reference_lap", {{"id", "nope"}}).kind, Kind::Value);
  const auto deleted = ask("delete_reference_lap", {{"id", id}});
  ASSERT_EQ(deleted.kind, Kind::Value);
  EXPECT_TRUE(deleted.value.is_null());
  EXPECT_TRUE(ask("reference_laps", json::Value::object()).value.empty());
}

TEST_F(ReferenceLapRequests, MissingParametersBeforeTheDatabase) {
  // A regular file stands where the data directory should be, so no database can be opened in it.
  // Getting the parameter text regardless proves that the check comes first.
  const std::filesystem::path nowhere = dir / "file";
  std::ofstream(nowhere) << "x";
  // A name of blanks and a name that is a number both count as missing.
  const std::vector<std::tuple<std::string, json::Value, std::string>> cases = {
      {"save_reference_lap", {{"lapId", "l1"}, {"name", "n"}}, "missing sessionId"},
      {"save_reference_lap", {{"sessionId", "s1"}, {"name", "n"}}, "missing lapId"},
      {"save_reference_lap",
       {{"sessionId", "s1"}, {"lapId", "l1"}, {"name", "  "}},
       "missing name"},
      {"rename_reference_lap", {{"name", "n"}}, "missing id"},
      {"rename_reference_lap", {{"id", "x"}, {"name", 5}}, "missing name"},
      {"delete_reference_lap", json::Value::object(), "missing id"},
  };
  for (const auto& [method, params, message] : cases)
    EXPECT_EQ(bridge_call(method, params, nowhere, CommandSink{}).error, message) << method;
  // From here on the real directory is used, because these refusals come after the parameters have
  // been accepted.
  EXPECT_EQ(ask("save_reference_lap", {{"sessionId", "s1"}, {"lapId", "zz"}, {"name", "n"}}).error,
            "stored lap not found");
  // The tab sits inside the name, so trimming the ends does not remove it and the character rule
  // applies.
  EXPECT_EQ(
      ask("save_reference_lap", {{"sessionId", "s1"}, {"lapId", "l1"}, {"name", "a\tb"}}).error,
      "reference name must be 1 to 120 characters without control characters");
}

}  // namespace
}  // namespace varnell_core::bridge
