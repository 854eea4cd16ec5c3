/*
 * Checks the channel catalogue that `gen-registry` prints or writes as JSON. The printed output
 * must equal the committed copy, and its parts must agree with each other: the channels, the games
 * with the channels each one provides, and the values that are unavailable. The list of games is
 * also held against the answer to the `games` request, so the two commands cannot drift apart.
 * Tests that need the printed text share one run of the slow command, while those about files
 * start their own.
 */
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "json/json.h"
#include "support/paths.h"
#include "support/run_command.h"

namespace {

using varnell_test::run_devtools;

// What `gen-registry` prints, run once for the cases that read it: its demos take a second
// (ten under the sanitizers) and measure the same sets every run (registry_games.h).
const varnell_test::CommandOutput& printed_registry() {
  // A function-local static is initialised by the first caller, whichever test that is. A failed
  // run is kept as well, so each test checks the exit code before using the output.
  static const varnell_test::CommandOutput result = run_devtools({"gen-registry"});
  return result;
}

// The web interface's copy of the catalogue is committed; it must be exactly what the
// generator makes from the table now. Regenerate with
// `varnell-devtools gen-registry web/generated/registry.json`.
TEST(DevtoolsGenRegistry, CommittedCopyEqualsTheGeneratorsOutput) {
  const auto& result = printed_registry();
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::string committed =
      varnell_test::read_file(varnell_test::source_dir() / "web/generated/registry.json");
  EXPECT_TRUE(committed == result.out)
      << "web/generated/registry.json is stale: regenerate it with varnell-devtools gen-registry";
}

TEST(DevtoolsGenRegistry, NamesItsGeneratorAndWritesTheFileGiven) {
  varnell_test::TempDir dir;
  const auto path = dir / "registry.json";
  const auto result = run_devtools({"gen-registry", path.string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // Given a path, the command writes there and prints nothing.
  EXPECT_EQ(result.out, "");
  const auto doc = nlohmann::json::parse(varnell_test::read_file(path));
  EXPECT_EQ(doc.at("generatedBy"), "varnell-devtools gen-registry");
  EXPECT_EQ(doc.at("channelCount"), 258);
  // Fatal, because the last entry is read at index 257 below.
  ASSERT_EQ(doc.at("channels").size(), 258u);
  EXPECT_EQ(doc.at("channels")[0].at("id"), "motion.position.x");
  EXPECT_EQ(doc.at("channels")[257].at("id"), "replay.duration");
}

// The games are the game registry's entries in GameId order, each with the channels its
// demo produced; the unavailable list is GT7's 18 values.
TEST(DevtoolsGenRegistry, HoldsTheTenGamesWithTheirChannelsAndTheUnavailableValues) {
  const auto& result = printed_registry();
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto doc = nlohmann::json::parse(result.out);
  // An independent source for the same games: what the application itself answers when asked for
  // them.
  const auto games_answer = run_devtools({"request", "games"});
  ASSERT_EQ(games_answer.exit_code, 0) << games_answer.err;
  const auto catalog = nlohmann::json::parse(games_answer.out).at("games");

  // Maps each channel id to its provenance, for the lookups made per game below.
  std::map<std::string, std::string> provenance;
  for (const auto& channel : doc.at("channels"))
    provenance[channel.at("id")] = channel.at("provenance");

  const auto& games = doc.at("games");
  ASSERT_EQ(games.size(), 10u);
  std::map<std::string, std::set<std::string>> channels;
  for (std::size_t i = 0; i < games.size(); ++i) {
    // A copy, since two of its keys are erased further down while `doc` stays as it was parsed.
    auto game = games[i];
    const std::string id = game.at("id");
    const std::vector<std::string> list = game.at("channels");
    const std::vector<std::string> direct = game.at("direct");
    channels[id] = {list.begin(), list.end()};
    // The set drops repeats, so a list of 5 ids with one repeated would give 4 here and fail.
    EXPECT_EQ(channels[id].size(), list.size()) << id << ": an id listed twice";
    for (const auto& d : direct) {
      EXPECT_EQ(channels[id].count(d), 1u) << id << ": direct " << d << " not among its channels";
      // An id missing from the catalogue yields an empty string through `operator[]`, which fails
      // this comparison too.
      EXPECT_EQ(provenance[d], "DIRECT") << id << ": " << d;
    }
    for (const auto& [channel, kind] : provenance) {
      // SYSTEM channels do not depend on the game, so each game has to list them all.
      if (kind == "SYSTEM") {
        EXPECT_EQ(channels[id].count(channel), 1u) << id << ": " << channel;
      }
    }
    // These two keys are what the registry adds. Everything left must equal the catalogue entry at
    // the same index, which checks the order of the games as well as their fields.
    game.erase("channels");
    game.erase("direct");
    EXPECT_EQ(game, catalog[i]) << id;
  }
  EXPECT_EQ(games[0].at("id"), "gt7");
  EXPECT_EQ(games[9].at("id"), "iracing");
  // GT7 sends no tyre pressure; ACC's physics page does.
  EXPECT_EQ(channels["gt7"].count("tyres.fl.pressure"), 0u);
  EXPECT_EQ(channels["acc"].count("tyres.fl.pressure"), 1u);
  for (const auto& [id, set] : channels) {
    EXPECT_EQ(set.count("connection.state"), 1u) << id;
    EXPECT_EQ(set.count("vehicle.speed"), 1u) << id;
  }

  const auto& unavailable = doc.at("unavailable");
  ASSERT_EQ(unavailable.size(), 18u);
  std::set<std::string> ids;
  for (const auto& value : unavailable) {
    ids.insert(value.at("id").get<std::string>());
    EXPECT_EQ(value.at("provenance"), "UNAVAILABLE");
    for (const char* key : {"label", "labelPt", "category", "reason", "reasonPt"})
      EXPECT_FALSE(value.at(key).get<std::string>().empty()) << value.at("id") << " " << key;
    EXPECT_FALSE(value.at("keywords").empty()) << value.at("id");
    // The two lists must not overlap: an id is either a channel or an unavailable value.
    EXPECT_EQ(provenance.count(value.at("id")), 0u) << "an unavailable value is no channel";
  }
  // 18 entries were counted above; 18 distinct ids show that none is repeated.
  EXPECT_EQ(ids.size(), 18u);
  EXPECT_EQ(unavailable[0].at("id"), "gt7.race.livePosition");
  EXPECT_EQ(unavailable[17].at("id"), "gt7.track.officialName");
  EXPECT_EQ(ids.count("gt7.tyres.pressure"), 1u);
}

TEST(DevtoolsGenRegistry, RefusesAnUnwritablePathAndExtraArguments) {
  varnell_test::TempDir dir;
  // The parent folder is never created, so the file cannot be opened for writing.
  const auto missing = dir / "no-such-folder" / "registry.json";
  const auto bad = run_devtools({"gen-registry", missing.string()});
  EXPECT_EQ(bad.exit_code, 1);
  // Only the prefix is fixed; the rest of the message is left open.
  EXPECT_EQ(bad.err.rfind("error: ", 0), 0u) << bad.err;
  EXPECT_EQ(run_devtools({"gen-registry", "a", "b"}).exit_code, 2);
}

}  // namespace
