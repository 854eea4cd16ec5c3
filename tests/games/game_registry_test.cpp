/*
 * Checks the table of supported games and the JSON answer built from it. The first two tests look
 * up descriptors by id and compare their identity and transport; the other two take the answer of
 * games_request_answer and check which members each transport object carries, then its full
 * content against a fixture. A change to a registered port or text therefore also needs the
 * expected values here and the fixture updated.
 */
#include "games/game_registry.h"

#include <gtest/gtest.h>

#include <string>

#include "json/json.h"
#include "support/paths.h"

namespace varnell_core::games {
namespace {

// Asking for an id must return the descriptor that carries this id; a row in the wrong place would
// present one game under another's name.
TEST(GameRegistry, RowsFollowGameIdOrder) {
  for (model::GameId id : model::all_game_ids()) EXPECT_EQ(game_descriptor(id).id, id);
  EXPECT_EQ(game_descriptor(model::GameId::Gt7).short_, "GT7");
  EXPECT_EQ(game_descriptor(model::GameId::AcEvo).short_, "AC EVO");
}

TEST(GameRegistry, TransportsAsRegistered) {
  struct Case {
    model::GameId id;
    TransportKind kind;
    // True for three of the four UdpListen rows; Ams2 listens on a port that is not configurable.
    bool configurable;
    // 0 for shared memory, which has no port. Forza and Fh share 5300.
    std::uint16_t port;
  };
  const Case cases[] = {
      {model::GameId::Gt7, TransportKind::Gt7Heartbeat, false, 33740},
      {model::GameId::F1, TransportKind::UdpListen, true, 20777},
      {model::GameId::Forza, TransportKind::UdpListen, true, 5300},
      {model::GameId::Fh, TransportKind::UdpListen, true, 5300},
      {model::GameId::Ac, TransportKind::UdpRequest, false, 9996},
      {model::GameId::Acc, TransportKind::SharedMemory, false, 0},
      {model::GameId::AcEvo, TransportKind::SharedMemory, false, 0},
      {model::GameId::Ams2, TransportKind::UdpListen, false, 5606},
      {model::GameId::Lmu, TransportKind::SharedMemory, false, 0},
      {model::GameId::IRacing, TransportKind::SharedMemory, false, 0},
  };
  // Visits this table, not the registry, so a new game is covered only once it has a row above.
  for (const Case& c : cases) {
    const Transport& t = game_descriptor(c.id).transport;
    EXPECT_EQ(t.kind, c.kind) << model::game_id_str(c.id);
    EXPECT_EQ(t.configurable, c.configurable) << model::game_id_str(c.id);
    EXPECT_EQ(t.port, c.port) << model::game_id_str(c.id);
  }
}

TEST(GamesAnswer, TransportObjectsCarryOnlyTheirKindsMembers) {
  const json::Value answer = games_request_answer();
  EXPECT_EQ(answer["sharedMemory"], true);
  const json::Value& games = answer["games"];
  // Fatal on a mismatch, because the checks below index the array up to 7.
  ASSERT_EQ(games.size(), model::kGameCount);
  // The dumped text is compared whole, so a superfluous member fails as well: configurable appears
  // for udpListen alone, and shared memory shows neither it nor a port.
  EXPECT_EQ(json::dump(games[0]["transport"]), R"({"kind":"gt7Heartbeat","port":33740})");
  EXPECT_EQ(json::dump(games[3]["transport"]),
            R"({"configurable":true,"kind":"udpListen","port":5300})");
  EXPECT_EQ(json::dump(games[7]["transport"]),
            R"({"configurable":false,"kind":"udpListen","port":5606})");
  EXPECT_EQ(json::dump(games[4]["transport"]), R"({"kind":"udpRequest","port":9996})");
  EXPECT_EQ(json::dump(games[5]["transport"]), R"({"kind":"sharedMemory"})");
  EXPECT_EQ(games[5]["id"], "acc");
  // Keys in byte order.
  EXPECT_EQ(json::dump(answer).rfind(R"({"games":[{"id":"gt7","name":"Gran Turismo 7",)"
                                     R"("platforms":["PS4","PS5"],"publisher":)",
                                     0),
            0u);
}

// The whole answer, texts verbatim, against a fixture written from the registry's
// published texts.
TEST(GamesAnswer, MatchesTheFixtureVerbatim) {
  auto expected =
      json::parse(varnell_test::read_file(varnell_test::fixture("games/games_answer.json")));
  ASSERT_TRUE(expected);
  const json::Value answer = games_request_answer();
  ASSERT_EQ(answer["games"].size(), (*expected)["games"].size());
  // Comparing game by game first makes a failure name the index; the comparison of the whole
  // answer afterwards covers the members outside the games array.
  for (std::size_t i = 0; i < answer["games"].size(); ++i)
    EXPECT_EQ(answer["games"][i], (*expected)["games"][i]) << i;
  EXPECT_EQ(answer, *expected);
}

}  // namespace
}  // namespace varnell_core::games
