/*
 * Checks how setup_compare_side_value writes one side of a setup comparison into an answer object
 * under a given key. Both tests start from the same filled side. The first pins the keys, their
 * order and the exact JSON text; the second adds another side and checks that empty collections
 * stay in the answer.
 */
#include "storage/stints/setup_compare_side.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "json/json.h"

namespace varnell_core::storage::stints {
namespace {

// Covers both ways to a null: averageMs and consistencyMs are left unset, medianMs is NaN. The
// exclusions are listed with pit first, while the expected text has invalid first.
SetupComparisonSide side() {
  SetupComparisonSide s;
  s.session.id = "S";
  s.setup.id = "setup-1";
  s.totalLaps = 4;
  s.eligibleLaps = 2;
  s.unknownPitLaps = 1;
  s.exclusions = {{"pit", 1}, {"invalid", 1}};
  s.laps = {{"L1", 1, 100'000}, {"L2", 2, 100'500.5}};
  s.bestLapMs = 100'000;
  s.medianMs = std::nan("");
  s.traceLimited = true;
  return s;
}

TEST(SetupCompareSide, WritesThirteenKeysInByteOrder) {
  // Starts as a null value; the call itself must turn it into an object.
  json::Value answer;
  setup_compare_side_value(answer, "a", side());
  ASSERT_TRUE(answer.is_object());
  json::Value a = answer["a"];
  std::vector<std::string> keys;
  for (const auto& [key, value] : a.items()) keys.push_back(key);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"averageMs", "bestLapMs", "consistencyMs", "eligibleLaps",
                                      "exclusions", "laps", "medianMs", "session", "setup",
                                      "totalLaps", "traceLimited", "truncated", "unknownPitLaps"}));
  EXPECT_EQ(a["session"], db::session_metadata_value(side().session));
  EXPECT_EQ(a["setup"], setups::saved_setup_value(side().setup));
  // These two were compared with their own writers above, so the text below need not repeat their
  // fields.
  a.erase("session");
  a.erase("setup");
  EXPECT_EQ(json::dump(a),
            R"({"averageMs":null,"bestLapMs":100000.0,"consistencyMs":null,"eligibleLaps":2,)"
            R"("exclusions":{"invalid":1,"pit":1},"laps":[{"lapId":"L1","number":1,)"
            R"("timeMs":100000.0},{"lapId":"L2","number":2,"timeMs":100500.5}],"medianMs":null,)"
            R"("totalLaps":4,"traceLimited":true,"truncated":false,"unknownPitLaps":1})");
}

TEST(SetupCompareSide, TwoSidesAndAnEmptyLapList) {
  json::Value answer = json::Value::object();
  setup_compare_side_value(answer, "a", side());
  SetupComparisonSide empty = side();
  empty.laps.clear();
  empty.exclusions.clear();
  // Must add "b" beside "a" without touching it, which the last check confirms.
  setup_compare_side_value(answer, "b", empty);
  EXPECT_EQ(answer.size(), 2u);
  EXPECT_EQ(json::dump(answer["b"]["laps"]), "[]");
  EXPECT_EQ(json::dump(answer["b"]["exclusions"]), "{}");
  EXPECT_EQ(answer["a"]["laps"].size(), 2u);
}

}  // namespace
}  // namespace varnell_core::storage::stints
