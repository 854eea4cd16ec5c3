/*
 * Drives the training goal requests through bridge_call against a temporary directory that holds
 * both the lap database and training.json. The fixture stores four sessions before each test; a
 * test then sends a method by ask and checks the answer, the error text or the bytes of
 * training.json. Creating a goal reads the session's findings from the stored analyses, while the
 * later requests find the goal by its id. Two things outlive a single request: the files in the
 * directory and the process-wide training lock, so the test that marks the lock as failed does it
 * in a child process.
 */
#include "bridge/training_requests.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "analysis/lap_analysis_json.h"
#include "analysis/trace_blob.h"
#include "bridge/bridge.h"
#include "storage/laps/lap_fixtures.h"
#include "storage/laps/stored_laps.h"
#include "support/lap_rows.h"
#include "support/report_laps.h"
#include "support/training_goals.h"
#include "training/training_file.h"
#include "training/training_lock.h"

namespace varnell_core::bridge {
namespace {

using Kind = BridgeOutcome::Kind;
using namespace varnell_test::laps;
using varnell_test::read_file;
using varnell_test::TempDir;

// The order matters to poisoned_requests, which answers with the position of the first method that
// was not refused: training_goals gives 1, training_goal_source gives 5. A method added here falls
// to the plain id parameters in params_for unless it gets its own line there.
constexpr const char* kTrainingMethods[] = {"training_goals", "training_goal_create",
                                            "training_goal_update", "training_goal_delete",
                                            "training_goal_source"};

// Parameters each method reads whole: a goal `id`, or the session R's zone 1 finding.
json::Value params_for(std::string_view method, const std::string& id) {
  // The parameters are complete, so that a refusal comes from the store or the lock and not from a
  // field missing in the request.
  if (method == "training_goal_create")
    return {{"sessionId", "R"}, {"zone", 1}, {"exercise", "sectionLoss"}};
  if (method == "training_goal_update") return {{"id", id}, {"state", "completed"}};
  // The list request gets an id as well, which does no harm because it ignores its parameters.
  return {{"id", id}};
}

// Stores the analyses as laps of `session` without samples, each analysis written into its
// row as the session writer stores it; `trace` gives the first lap a stored trace.
void store_analyses(sdb::Connection& db, const std::string& session,
                    const std::vector<analysis::LapAnalysis>& analyses, bool trace = false) {
  // A failed ASSERT in here leaves this helper alone: SetUp goes on with the next session, and the
  // test still counts as failed.
  for (const auto& lap : analyses) {
    // The row has to exist before the UPDATE below, which finds it by session and lap id. In SQL
    // an UPDATE that matches no row is no error.
    ASSERT_TRUE(storage::laps::store_lap(db, session, clean_lap(lap.lapId, lap.lap, lap.timeMs), 1,
                                         std::nullopt, std::nullopt));
    ASSERT_TRUE(db.execute("UPDATE stored_laps SET analysis=?1 WHERE session_id=?2 AND lap_id=?3",
                           analysis::write_lap_analysis_json(lap), session, lap.lapId));
  }
  if (trace) {
    // The trace goes to the first lap because that is the best lap of the report session and so
    // the source of its goal. The list must not be empty when `trace` is set, since front() needs
    // an element.
    ASSERT_TRUE(db.execute("UPDATE stored_laps SET trace=?1 WHERE session_id=?2 AND lap_id=?3",
                           analysis::encode_lap_trace(trace_of(200)), session,
                           analyses.front().lapId));
  }
}

// Session "R": the three-lap report session (90, 91, 92 s), whose one finding of a zone is
// "sectionLoss" in zone 1 (best lap lap-1, braking at half distance). "D": the same laps
// driven by another driver. "O": one valid lap. "N": zone 1's best lap has no braking zone
// of its own, the other two brake 30 m apart ("inconsistentBrakePoint" only).
class TrainingRequests : public ::testing::Test {
 public:
  // Public, like the helpers below, because the free function poisoned_requests works on the
  // fixture from outside. Each test gets a fixture object of its own and so a fresh directory.
  TempDir dir;
  void SetUp() override {
    // The connection object lives as long as SetUp, so it is gone before the first request of a
    // test.
    auto db = open_db(dir.path());
    rankable_session(db, "R");
    store_analyses(db, "R", varnell_test::report::three_lap_session(), true);
    // D takes the analyses of R unchanged but names another driver and stores no trace. The
    // exercise that R offers is refused for it, and a goal that points at it has no source.
    varnell_test::rows::insert_session(db, {.id = "D", .driver = "Someone Else"});
    store_analyses(db, "D", varnell_test::report::three_lap_session());
    rankable_session(db, "O");
    store_analyses(db, "O", {varnell_test::report::report_lap("one", 1, 90'000)});
    rankable_session(db, "N");
    auto laps = varnell_test::report::three_lap_session();
    // The finding is still offered for N, but its best lap has no position to give, which leads to
    // "section unavailable" instead of "exercise is unavailable".
    laps[0].braking.clear();
    // Distance and fraction have to move together: 2530 m at 0.506 means a lap of 5000 m, so the
    // second lap's half distance is 2500 m and the gap is 30 m.
    laps[2].braking[0].startM = 2530;
    laps[2].braking[0].startFrac = 0.506;
    store_analyses(db, "N", laps);
  }
  // The directory is passed with every call, and tests that write or delete data behind the
  // bridge's back rely on the next request reading it from there.
  BridgeOutcome ask(std::string_view method, const json::Value& params) {
    return bridge_call(method, params, dir.path(), CommandSink{});
  }
  // EXPECT is used because ASSERT needs a function that returns nothing. After a refusal the test
  // therefore goes on with whatever value the answer holds.
  json::Value create(const std::string& session, std::uint32_t zone, const std::string& exercise) {
    const auto answer = ask("training_goal_create",
                            {{"sessionId", session}, {"zone", zone}, {"exercise", exercise}});
    EXPECT_EQ(answer.kind, Kind::Value) << answer.error;
    return answer.value;
  }
  // Takes the raw parameters, unlike create, so that missing, extra and mistyped fields can be
  // sent too.
  std::string create_error(const json::Value& params) {
    const auto answer = ask("training_goal_create", params);
    EXPECT_EQ(answer.kind, Kind::Error) << json::dump(params);
    return answer.error;
  }
  std::string training_file() { return read_file(dir / "training.json"); }
};

// The request names a session, a zone and an exercise; the source lap, context, car and track are
// filled in from the stored session. The source is the best lap at 90 s, and its fraction 0.5 is
// the place where that lap brakes.
TEST_F(TrainingRequests, CreatesAGoalFromAZoneFinding) {
  const auto goal = create("R", 1, "sectionLoss");
  EXPECT_EQ(goal["id"].get<std::string>().size(), 36u);
  EXPECT_EQ(goal["source"], (json::Value{{"sessionId", "R"},
                                         {"lapId", "lap-1"},
                                         {"lap", 1},
                                         {"timeMs", 90'000.0},
                                         {"fraction", 0.5}}));
  EXPECT_EQ(goal["context"]["gameId"], "gt7");
  EXPECT_EQ(goal["context"]["sessionType"], "practice");
  EXPECT_EQ(goal["carName"], "Mazda RX-7");
  EXPECT_EQ(goal["trackName"], "Spa");
  EXPECT_EQ(goal["zone"], 1);
  EXPECT_EQ(goal["exercise"], "sectionLoss");
  EXPECT_EQ(goal["state"], "planned");
  EXPECT_EQ(goal["notes"], "");
  // A new goal has to carry one and the same time twice; two separate clock readings could differ
  // by a millisecond.
  EXPECT_EQ(goal["createdMs"], goal["updatedMs"]);
  // The bound also checks the unit, because a time in seconds would be about a thousand times
  // smaller.
  EXPECT_GT(goal["createdMs"].get<std::uint64_t>(), 1'700'000'000'000u);

  const auto listed = ask("training_goals", json::Value(nullptr));
  ASSERT_EQ(listed.kind, Kind::Value) << listed.error;
  // The listed goal equals the answer of the create request in full, so nothing was changed or
  // lost on the way through the file.
  EXPECT_EQ(listed.value, json::Value::array({goal}));
}

TEST_F(TrainingRequests, CreatingTheSameGoalTwiceAnswersTheStoredOne) {
  const auto first = create("R", 1, "sectionLoss");
  const auto again = create("R", 1, "sectionLoss");
  // The whole goal is compared, so the repeat may neither give a new id nor touch updatedMs.
  EXPECT_EQ(again, first);
  auto stored = training::load_training_goals(dir.path());
  ASSERT_TRUE(stored.ok()) << stored.error();
  EXPECT_EQ(stored->size(), 1u);

  // Also with the store full: the repeat comes before the limit.
  auto full = varnell_test::training::goals(199, 0, "elsewhere");
  // The stored goal and 199 others make 200, the limit at which a new goal is refused. The repeat
  // must still be answered.
  full.insert(full.begin(), stored->front());
  varnell_test::training::store(dir.path(), full);
  EXPECT_EQ(create("R", 1, "sectionLoss"), first);
}

TEST_F(TrainingRequests, TheTwoHundredFirstGoalIsRefusedUntilOneIsDeleted) {
  varnell_test::training::store(dir.path(), varnell_test::training::goals(200, 0, "elsewhere"));
  const std::string before = training_file();
  EXPECT_EQ(create_error({{"sessionId", "R"}, {"zone", 1}, {"exercise", "sectionLoss"}}),
            "training goal limit reached (200)");
  EXPECT_EQ(training_file(), before);
  // Deleting one goal brings the store from 200 to 199, so the same request that was refused above
  // now goes through.
  ASSERT_EQ(ask("training_goal_delete", {{"id", "g7"}}).kind, Kind::Value);
  EXPECT_EQ(create("R", 1, "sectionLoss")["zone"], 1);
}

TEST_F(TrainingRequests, RefusesWhatTheReportDoesNotOffer) {
  struct Case {
    json::Value params;
    const char* error;
  };
  // The expected text shows how far a request got: unknown session, exercise not offered, no
  // section on the best lap, or parameters that do not parse. Exercise names are case-sensitive,
  // so "SectionLoss" is not "sectionLoss". A zone has to be an integer from 0 to 4294967295, which
  // is why -1, 2.5 and 4294967296 are refused.
  const Case cases[] = {
      {{{"sessionId", "nope"}, {"zone", 1}, {"exercise", "sectionLoss"}}, "session not found"},
      {{{"sessionId", "D"}, {"zone", 1}, {"exercise", "sectionLoss"}},
       "exercise is unavailable for this session"},
      {{{"sessionId", "O"}, {"zone", 1}, {"exercise", "sectionLoss"}},
       "exercise is unavailable for this session"},
      {{{"sessionId", "D"}, {"zone", 0}, {"exercise", "BrakeLater"}},
       "exercise is unavailable for this session"},
      {{{"sessionId", "R"}, {"zone", 1}, {"exercise", "SectionLoss"}},
       "exercise is unavailable for this session"},
      {{{"sessionId", "R"}, {"zone", 0}, {"exercise", "sectionLoss"}},
       "exercise is unavailable for this session"},
      {{{"sessionId", "R"}, {"zone", 1}, {"exercise", "brakeLater"}},
       "exercise is unavailable for this session"},
      {{{"sessionId", "R"}, {"zone", 2}, {"exercise", "sectionLoss"}},
       "exercise is unavailable for this session"},
      {{{"sessionId", "R"}, {"zone", 1}, {"exercise", "consistency"}},
       "exercise is unavailable for this session"},
      {{{"sessionId", "N"}, {"zone", 1}, {"exercise", "inconsistentBrakePoint"}},
       "section unavailable"},
      {{{"sessionId", "R"}, {"zone", 1}, {"exercise", "sectionLoss"}, {"lap", 3}},
       "unknown field `lap`"},
      {{{"sessionId", "R"}, {"exercise", "sectionLoss"}}, "missing field `zone`"},
      {{{"sessionId", "R"}, {"zone", -1}, {"exercise", "sectionLoss"}},
       "invalid value: integer `-1`"},
      {{{"sessionId", "R"}, {"zone", 2.5}, {"exercise", "sectionLoss"}},
       "invalid type: floating point"},
      {{{"sessionId", "R"}, {"zone", 4294967296}, {"exercise", "sectionLoss"}},
       "invalid value: integer `4294967296`"},
  };
  for (const auto& c : cases) {
    const std::string error = create_error(c.params);
    // The start of the message is compared, since the parser's messages may go on after the part
    // given in the table.
    EXPECT_TRUE(error.starts_with(c.error)) << json::dump(c.params) << ": " << error;
  }
  // The fixture does not write this file, so its absence shows that no refused request stored
  // anything.
  EXPECT_FALSE(std::filesystem::exists(dir / "training.json"));
}

TEST_F(TrainingRequests, UpdatesStateAndNotes) {
  const auto goal = create("R", 1, "sectionLoss");
  const std::string id = goal["id"];
  // A null state counts as not given: state and notes stay as they were, but updatedMs may move
  // even so.
  const auto touched = ask("training_goal_update", {{"id", id}, {"state", nullptr}});
  ASSERT_EQ(touched.kind, Kind::Value) << touched.error;
  json::Value expected = goal;
  // The new time cannot be foreseen, so it is copied from the answer; every other field must equal
  // the goal as created.
  expected["updatedMs"] = touched.value["updatedMs"];
  EXPECT_EQ(touched.value, expected);

  // The parameters may also come as an array, read by position as id, state and notes.
  const auto changed = ask("training_goal_update", json::Value::array({id, "completed", "ok"}));
  ASSERT_EQ(changed.kind, Kind::Value) << changed.error;
  EXPECT_EQ(changed.value["state"], "completed");
  EXPECT_EQ(changed.value["notes"], "ok");

  // Taken after the successful updates, so that the comparison at the end covers the refused ones.
  const std::string before = training_file();
  struct Case {
    json::Value params;
    const char* error;
  };
  const Case cases[] = {
      {{{"id", id}, {"notes", std::string(2001, 'n')}}, "notes are too long"},
      {{{"id", "other"}, {"state", "planned"}}, "goal not found"},
      {{{"id", id}, {"state", "done"}}, "unknown variant `done`"},
      {{{"state", "planned"}}, "missing field `id`"},
  };
  for (const auto& c : cases) {
    const auto answer = ask("training_goal_update", c.params);
    ASSERT_EQ(answer.kind, Kind::Error) << json::dump(c.params);
    EXPECT_TRUE(answer.error.starts_with(c.error)) << answer.error;
  }
  EXPECT_EQ(training_file(), before);
}

TEST_F(TrainingRequests, DeleteLeavesAnEmptyDocumentAndUnknownIdsAreNotFound) {
  const std::string id = create("R", 1, "sectionLoss")["id"];
  // Delete reads its parameters loosely: a missing id, a number and an array all end as "goal not
  // found" and not as a parse error. The array fails although it holds the real id, while update
  // takes that form.
  for (const json::Value& params : {json::Value::object(), json::Value{{"id", 5}},
                                    json::Value::array({id}), json::Value{{"id", "x"}}}) {
    const auto answer = ask("training_goal_delete", params);
    ASSERT_EQ(answer.kind, Kind::Error) << json::dump(params);
    EXPECT_EQ(answer.error, "goal not found");
  }
  const auto deleted = ask("training_goal_delete", {{"id", id}});
  ASSERT_EQ(deleted.kind, Kind::Value) << deleted.error;
  EXPECT_TRUE(deleted.value.is_null());
  // Deleting the last goal keeps the file with an empty list and does not remove it.
  EXPECT_EQ(training_file(), R"({"version":1,"goals":[]})");
  const auto listed = ask("training_goals", {{"ignored", true}});
  ASSERT_EQ(listed.kind, Kind::Value) << listed.error;
  EXPECT_EQ(listed.value, json::Value::array());
}

TEST_F(TrainingRequests, SourceIsTheLapUntilItIsGone) {
  const auto goal = create("R", 1, "sectionLoss");
  const std::string id = goal["id"];
  const auto source = ask("training_goal_source", {{"id", id}});
  ASSERT_EQ(source.kind, Kind::Value) << source.error;
  EXPECT_EQ(source.value, goal["source"]);
  EXPECT_EQ(ask("training_goal_source", {{"id", "x"}}).error, "goal not found");

  {
    // The block ends the connection before the next request. The laps go before their session, so
    // no lap row is left without one in between.
    auto db = open_db(dir.path());
    ASSERT_TRUE(db.execute("DELETE FROM stored_laps WHERE session_id='R'"));
    ASSERT_TRUE(db.execute("DELETE FROM sessions WHERE id='R'"));
  }
  // A lap that is gone is a value of null, whereas an unknown goal id is an error; callers can
  // tell the two apart.
  const auto gone = ask("training_goal_source", {{"id", id}});
  ASSERT_EQ(gone.kind, Kind::Value) << gone.error;
  EXPECT_TRUE(gone.value.is_null());
  // The goal stays.
  EXPECT_EQ(ask("training_goals", json::Value(nullptr)).value.size(), 1u);
}

TEST_F(TrainingRequests, ALapWithoutTraceOrSamplesAnswersNoSource) {
  // The goal is written straight to the store, because a create request for session D is refused.
  varnell_test::training::store(dir.path(), {varnell_test::training::goal(0, "D")});
  const auto source = ask("training_goal_source", {{"id", "g0"}});
  ASSERT_EQ(source.kind, Kind::Value) << source.error;
  EXPECT_TRUE(source.value.is_null());
}

TEST_F(TrainingRequests, AnUnreadableStoreFailsEveryRequestAndStaysAsItIs) {
  varnell_test::write_file(dir / "training.json", R"({"version":2,"goals":[]})");
  // No goal g0 exists, yet the answer is not "goal not found": the store is read, and fails,
  // before the id matters. The file must not be replaced by an empty one either.
  for (const char* method : kTrainingMethods) {
    const auto answer = ask(method, params_for(method, "g0"));
    ASSERT_EQ(answer.kind, Kind::Error) << method;
    EXPECT_EQ(answer.error, "unsupported or invalid training data") << method;
  }
  EXPECT_EQ(training_file(), R"({"version":2,"goals":[]})");
}

// Marks the process's lock failed, then asks every method: 0 when each was refused and
// nothing changed, else the number of the first check that did not hold.
int poisoned_requests(TrainingRequests& t, const std::string& id) {
  try {
    // The exception destroys `held` while the stack unwinds, and a lock left in that way is marked
    // as failed.
    auto held = training::training_lock().take();
    throw std::runtime_error("failed inside");
  } catch (const std::runtime_error&) {
  }
  const std::string before = t.training_file();
  int code = 0;
  for (const char* method : kTrainingMethods) {
    // Counted before the request, so the exit code names the method: 4 means that
    // training_goal_delete was not refused as expected. Codes 20 and 21 below stand for the notes
    // check and the changed file.
    ++code;
    const auto answer = t.ask(method, params_for(method, id));
    if (answer.kind != Kind::Error || answer.error != training::kPoisonedLock) return code;
  }
  // The length of the notes is checked ahead of the lock, so this request gets its own error even
  // now.
  const auto notes = t.ask("training_goal_update", {{"id", id}, {"notes", std::string(2001, 'n')}});
  if (notes.error != "notes are too long") return 20;
  return t.training_file() == before ? 0 : 21;
}

// The process's lock keeps its mark for good: the check runs in a child process.
TEST_F(TrainingRequests, AfterAFailureInsideTheLockEveryRequestIsRefused) {
  // The goal has to be created while the lock still works; afterwards create would be refused like
  // the rest.
  const std::string id = create("R", 1, "sectionLoss")["id"];
  EXPECT_EXIT(std::exit(poisoned_requests(*this, id)), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace varnell_core::bridge
