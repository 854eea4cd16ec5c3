/*
 * Fixes the format and rules of the stored training document, from serializing and parsing text up
 * to loading and saving training.json. Parsing can fail in three ways: kTrainingDataTooLarge for
 * size, the JSON reader's own message with a position for wrong syntax or shape, and
 * kInvalidTrainingData for well-formed text that breaks a store rule. The tables start from one
 * valid document and change a single piece of it, so each refusal has one cause. The file tests
 * then check what loading and saving leave in the folder.
 */
#include "training/training_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>

#include "json/json.h"
#include "support/paths.h"
#include "support/training_goals.h"

namespace varnell_core::training {
namespace {

using varnell_test::has_temporary_file;
using varnell_test::read_file;
using varnell_test::TempDir;
using varnell_test::write_file;
using varnell_test::training::goal;
using varnell_test::training::goals;

// One stored goal as the document holds it, each field on its own piece for the edits below.
std::string goal_text(const std::string& id = "g0") {
  // The text must stay equal to goal(0), which ReadsBackWhatItWrites checks. The edits below
  // search for exact pieces of it, so a change in spacing or number format here breaks them.
  return R"({"id":")" + id +
         R"(","source":{"sessionId":"S","lapId":"L0","lap":3,"timeMs":91234.5,"fraction":0.25},)"
         R"("context":{"gameId":"gt7","carKey":"gt7:car:24","vehicleClassKey":null,)"
         R"("vehicleClassName":null,"trackKey":"gt7:track:spa","sessionType":"unknown",)"
         R"("fuelUnit":null,"contextOrigin":"telemetry"},"carName":"Mazda RX-7",)"
         R"("trackName":"Spa","zone":1,"exercise":"brakeLater","state":"planned","notes":"",)"
         R"("createdMs":1700000000000,"updatedMs":1700000000000})";
}

std::string document(const std::string& goals_text, const std::string& version = "1") {
  return R"({"version":)" + version + R"(,"goals":[)" + goals_text + "]}";
}

// The document of one goal with `from` replaced by `to` once.
std::string edited(const std::string& from, const std::string& to) {
  // Only the first match is replaced. If the piece is not there, the expectation fails and replace
  // throws out_of_range, so an outdated edit cannot pass unnoticed as the unchanged document.
  std::string text = document(goal_text());
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

using varnell_test::training::repeat;

TEST(TrainingData, WritesCompactTextInFieldOrder) {
  TrainingGoal g = goal(0);
  // These values show the parts of the format that are easy to change by accident: a negative lap,
  // a whole number of milliseconds written as 83456.0, enum spellings such as "timeTrial" and "L",
  // and escaped quotes in the notes.
  g.source.lap = -2;
  g.source.timeMs = 83456.0;
  g.context.fuelUnit = context::FuelUnit::Litres;
  g.context.sessionType = context::SessionType::TimeTrial;
  g.state = GoalState::Practicing;
  g.notes = "later \"here\"";
  EXPECT_EQ(serialize_training_data({g}),
            R"({"version":1,"goals":[{"id":"g0","source":{"sessionId":"S","lapId":"L0","lap":-2,)"
            R"("timeMs":83456.0,"fraction":0.25},"context":{"gameId":"gt7","carKey":"gt7:car:24",)"
            R"("vehicleClassKey":null,"vehicleClassName":null,"trackKey":"gt7:track:spa",)"
            R"("sessionType":"timeTrial","fuelUnit":"L","contextOrigin":"telemetry"},)"
            R"("carName":"Mazda RX-7","trackName":"Spa","zone":1,"exercise":"brakeLater",)"
            R"("state":"practicing","notes":"later \"here\"","createdMs":1700000000000,)"
            R"("updatedMs":1700000000000}]})");
  EXPECT_EQ(serialize_training_data({}), R"({"version":1,"goals":[]})");
}

TEST(TrainingData, ReadsBackWhatItWrites) {
  auto all = goals(3);
  all[1].state = GoalState::Completed;
  // A whole number stored in a double must come back equal, whichever way it is written.
  all[1].source.fraction = 1;
  // Covers a two-byte and a four-byte character, a line break and a control character, which JSON
  // allows in a string only when escaped.
  all[2].notes = std::string("é\n\x01 ") + "\xF0\x9F\x8F\x81";
  // The sum is 0.30000000000000004 as a double, so a writer that rounds to fewer digits would not
  // give it back equal.
  all[2].source.timeMs = 0.1 + 0.2;
  // The highest 64-bit value would lose digits if the reader passed it through a double.
  all[2].createdMs = UINT64_MAX;
  auto read = parse_training_data(serialize_training_data(all));
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(*read, all);
  ASSERT_TRUE(parse_training_data(document(goal_text())).ok());
  EXPECT_EQ(parse_training_data(document(goal_text()))->front(), goal(0));
}

TEST(TrainingData, SizeLimitIsOneMebibyte) {
  const std::string small = document("");
  // White space after the document is allowed, so spaces pad it to exactly the limit without
  // changing its meaning. One more space is then refused for size alone.
  const std::string exact = small + std::string(kMaxTrainingDataBytes - small.size(), ' ');
  EXPECT_TRUE(parse_training_data(exact).ok());
  auto over = parse_training_data(exact + " ");
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error(), kTrainingDataTooLarge);

  // The same through the file, and a file far larger is not read whole.
  TempDir dir;
  write_file(dir / "training.json", exact);
  EXPECT_TRUE(load_training_goals(dir.path()).ok());
  write_file(dir / "training.json", exact + " ");
  ASSERT_FALSE(load_training_goals(dir.path()).ok());
  EXPECT_EQ(load_training_goals(dir.path()).error(), kTrainingDataTooLarge);
  // Spaces alone are no document, yet the answer is the size error and not a syntax message: size
  // is judged before the content.
  write_file(dir / "training.json", std::string(3 * kMaxTrainingDataBytes, ' '));
  EXPECT_EQ(load_training_goals(dir.path()).error(), kTrainingDataTooLarge);
}

TEST(TrainingData, RefusesDocumentsThatBreakTheStoreRules) {
  // Ids g0 to g199, the highest number of goals a document may hold. The id has to differ in each
  // goal because a repeated id is refused on its own.
  const std::string two_hundred = [] {
    std::string text;
    for (int i = 0; i < 200; ++i) text += (i ? "," : "") + goal_text("g" + std::to_string(i));
    return text;
  }();
  struct Case {
    std::string text;
    const char* why;
  };
  // All of these are valid JSON with the right fields and types, and only a rule on the values
  // fails. They therefore share one fixed error, and the second column is there just to name the
  // failing case.
  const Case cases[] = {
      {document(goal_text(), "2"), "version 2"},
      {document(two_hundred + "," + goal_text("g200")), "201 goals"},
      {document(goal_text() + "," + goal_text()), "an id given twice"},
      {edited(R"("id":"g0")", R"("id":"")"), "an empty id"},
      {edited(R"("sessionId":"S")", R"("sessionId":"")"), "an empty session id"},
      {edited(R"("lapId":"L0")", R"("lapId":"")"), "an empty lap id"},
      {edited(R"("timeMs":91234.5)", R"("timeMs":0)"), "a lap time of 0"},
      {edited(R"("timeMs":91234.5)", R"("timeMs":-5.0)"), "a negative lap time"},
      {edited(R"("fraction":0.25)", R"("fraction":-0.001)"), "a negative fraction"},
      {edited(R"("fraction":0.25)", R"("fraction":1.0000001)"), "a fraction past 1"},
      {edited(R"("zone":1)", R"("zone":0)"), "zone 0"},
      {edited(R"("exercise":"brakeLater")", R"("exercise":"BrakeLater")"), "exercise case"},
      {edited(R"("notes":"")", "\"notes\":\"" + std::string(2001, 'x') + "\""), "2,001 notes"},
  };
  for (const auto& c : cases) {
    auto read = parse_training_data(c.text);
    ASSERT_FALSE(read.ok()) << c.why;
    EXPECT_EQ(read.error(), kInvalidTrainingData) << c.why;
  }
  // The same 200 goals pass without the extra one, so the case above was refused for its count and
  // not for its content.
  EXPECT_TRUE(parse_training_data(document(two_hundred)).ok());
}

TEST(TrainingData, ReadsStrictlyWithTheReadersMessage) {
  struct Case {
    std::string text;
    const char* message;  // the start of the reader's message
  };
  // Unknown, repeated and missing fields are refused. Numbers must fit their field: 2147483648 is
  // one above the highest signed 32-bit lap, 4294967296 one above the highest zone, and 1.0 is no
  // integer even though its value is whole. Unlike the request parameters, the document and its
  // source object may not be given as arrays.
  const Case cases[] = {
      {R"({"goals":[]})", "missing field `version`"},
      {R"({"version":1})", "missing field `goals`"},
      {R"({"version":1,"goals":[],"extra":0})", "unknown field `extra`"},
      {R"({"version":1,"version":1,"goals":[]})", "duplicate field `version`"},
      {R"([1,[]])", "invalid type: sequence"},
      {edited(R"("updatedMs")", R"("more":1,"updatedMs")"), "unknown field `more`"},
      {edited(R"(,"notes":"")", ""), "missing field `notes`"},
      {edited(R"("fraction":0.25)", R"("fraction":0.25,"x":1)"), "unknown field `x`"},
      {edited(R"(,"fraction":0.25)", ""), "missing field `fraction`"},
      {edited(R"("fuelUnit":null)", R"("fuelUnit":"l")"), "unknown variant `l`"},
      {edited(R"("gameId":"gt7")", R"("gameId":"gt7","gameId":"gt7")"), "duplicate field"},
      {edited(R"("state":"planned")", R"("state":"done")"), "unknown variant `done`"},
      {edited(R"("state":"planned")", R"("state":{"planned":null})"), "invalid type: map"},
      {edited(R"("lap":3)", R"("lap":2147483648)"), "invalid value: integer `2147483648`"},
      {edited(R"("zone":1)", R"("zone":4294967296)"), "invalid value: integer `4294967296`"},
      {edited(R"("zone":1)", R"("zone":1.0)"), "invalid type: floating point"},
      {edited(R"("createdMs":1700000000000)", R"("createdMs":-1)"), "invalid value: integer"},
      {edited(R"("source":{"sessionId":"S","lapId":"L0","lap":3,"timeMs":91234.5,)"
              R"("fraction":0.25})",
              R"("source":["S","L0",3,91234.5,0.25])"),
       "invalid type: sequence"},
      {edited(R"("fraction":0.25)", R"("fraction":1e999)"), "number out of range"},
      {document(goal_text()) + " x", "trailing characters"},
  };
  for (const auto& c : cases) {
    auto read = parse_training_data(c.text);
    ASSERT_FALSE(read.ok()) << c.message;
    EXPECT_TRUE(read.error().starts_with(c.message)) << read.error();
    EXPECT_NE(read.error().find(" at line 1 column "), std::string::npos) << read.error();
  }
}

TEST(TrainingData, AcceptsTheEdgesOfEachRule) {
  struct Case {
    std::string text;
    const char* why;
  };
  // Each value sits on the accepted side of a limit whose other side is refused above. Negative
  // zero compares equal to 0 and so counts as inside the range from 0 to 1. The context object is
  // the lenient part: it may hold unknown keys or be empty, while the objects around it refuse
  // both.
  const Case cases[] = {
      {edited(R"("fraction":0.25)", R"("fraction":0)"), "fraction 0"},
      {edited(R"("fraction":0.25)", R"("fraction":1)"), "fraction 1"},
      {edited(R"("fraction":0.25)", R"("fraction":-0.0)"), "negative zero"},
      {edited(R"("lap":3)", R"("lap":-2147483648)"), "the lowest lap number"},
      {edited(R"("zone":1)", R"("zone":4294967295)"), "the highest zone"},
      {edited(R"("trackName":"Spa")", R"("trackName":"")"), "an empty track name"},
      {edited(R"("contextOrigin":"telemetry")", R"("contextOrigin":"telemetry","new":[1])"),
       "an unknown context key"},
      {edited(R"("context":{"gameId":"gt7","carKey":"gt7:car:24","vehicleClassKey":null,)"
              R"("vehicleClassName":null,"trackKey":"gt7:track:spa","sessionType":"unknown",)"
              R"("fuelUnit":null,"contextOrigin":"telemetry"})",
              R"("context":{})"),
       "an empty context"},
      {edited(R"("notes":"")", "\"notes\":\"" + repeat("\xC3\xA9", 2000) + "\""),
       "2,000 two-byte notes"},
      {edited(R"("notes":"")", "\"notes\":\"" + repeat("\xF0\x9F\x8F\x81", 2000) + "\""),
       "4-byte notes"},
      {document("") + " \n\t", "white space after the document"},
  };
  for (const auto& c : cases) {
    auto read = parse_training_data(c.text);
    EXPECT_TRUE(read.ok()) << c.why << ": " << (read.ok() ? "" : read.error());
  }
  // 2,001 characters of two bytes make 4,002 bytes, fewer than the 8,000 bytes of the accepted
  // four-byte notes. Only the character count can explain the refusal.
  auto multibyte = edited(R"("notes":"")", "\"notes\":\"" + repeat("\xC3\xA9", 2001) + "\"");
  ASSERT_FALSE(parse_training_data(multibyte).ok());
  EXPECT_EQ(parse_training_data(multibyte).error(), kInvalidTrainingData);
}

// JSON has no way to write NaN or infinity, so such numbers can only come from code that fills a
// goal directly. Comparisons with NaN are false, so a check that only looks for values outside the
// range would let NaN through.
TEST(GoalIsValid, RefusesNumbersNoDocumentCanHold) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_TRUE(goal_is_valid(goal(0)));
  for (double time_ms : {nan, inf}) {
    TrainingGoal g = goal(0);
    g.source.timeMs = time_ms;
    EXPECT_FALSE(goal_is_valid(g)) << time_ms;
  }
  for (double fraction : {nan, inf, -inf}) {
    TrainingGoal g = goal(0);
    g.source.fraction = fraction;
    EXPECT_FALSE(goal_is_valid(g)) << fraction;
  }
}

TEST(TrainingFile, MissingFileOrFolderLoadsNoGoalsAndCreatesNothing) {
  TempDir dir;
  auto none = load_training_goals(dir.path());
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_TRUE(none->empty());
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  // The folder itself may be missing too. Loading treats that like a missing file and does not
  // create it.
  auto no_folder = load_training_goals(dir / "missing");
  ASSERT_TRUE(no_folder.ok()) << no_folder.error();
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(TrainingFile, UnreadableFileGivesTheSystemText) {
  TempDir dir;
  // A folder under the file's name cannot be read as a file, whatever rights the user running the
  // test has.
  std::filesystem::create_directory(dir / "training.json");
  auto read = load_training_goals(dir.path());
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error(), "Is a directory");
}

TEST(TrainingFile, SaveKeepsThePreviousDocumentAndNoTemporaryFile) {
  TempDir dir;
  const auto data = dir / "data";
  // The first save also creates the missing data folder. With no document to keep yet, it leaves
  // no .bak1.
  varnell_test::training::store(data, goals(1));
  EXPECT_FALSE(std::filesystem::exists(data / "training.bak1"));
  const std::string first = read_file(data / "training.json");
  EXPECT_EQ(first, serialize_training_data(goals(1)));

  varnell_test::training::store(data, goals(2));
  // The copy must be the earlier file byte for byte, not the goals written out again.
  EXPECT_EQ(read_file(data / "training.bak1"), first);
  EXPECT_EQ(read_file(data / "training.json"), serialize_training_data(goals(2)));
  EXPECT_FALSE(has_temporary_file(data, "training.tmp"));
  auto loaded = load_training_goals(data);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(*loaded, goals(2));
}

TEST(TrainingFile, SaveRefusesAnOversizedDocumentAndAFailedWriteKeepsTheFile) {
  TempDir dir;
  varnell_test::training::store(dir.path(), goals(1));
  const std::string before = read_file(dir / "training.json");
  // 200 goals are within the count limit, but their notes alone come to 1,200,000 bytes, so the
  // size of the finished text is what stops the save. The document on disk must survive this.
  auto big = goals(200);
  for (auto& g : big) g.notes = std::string(6'000, 'x');  // not checked again on save
  auto saved = save_training_goals(dir.path(), big);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), kTrainingDataTooLarge);
  EXPECT_EQ(read_file(dir / "training.json"), before);

  // A data directory that is a file: the system's text, nothing written.
  write_file(dir / "file", "x");
  auto failed = save_training_goals(dir / "file", goals(1));
  ASSERT_FALSE(failed.ok());
  EXPECT_FALSE(failed.error().empty());
  EXPECT_EQ(read_file(dir / "file"), "x");
}

TEST(TrainingGoalValue, AnswersEveryKeyInByteOrder) {
  TrainingGoal g = goal(0);
  g.state = GoalState::Completed;
  // The value form sorts its keys, also inside context and source, while the stored document keeps
  // the field order of the type. The two texts therefore differ for the same goal and cannot stand
  // in for each other.
  EXPECT_EQ(
      json::dump(training_goal_value(g)),
      R"({"carName":"Mazda RX-7","context":{"carKey":"gt7:car:24","contextOrigin":"telemetry",)"
      R"("fuelUnit":null,"gameId":"gt7","sessionType":"unknown","trackKey":"gt7:track:spa",)"
      R"("vehicleClassKey":null,"vehicleClassName":null},"createdMs":1700000000000,)"
      R"("exercise":"brakeLater","id":"g0","notes":"","source":{"fraction":0.25,"lap":3,)"
      R"("lapId":"L0","sessionId":"S","timeMs":91234.5},"state":"completed",)"
      R"("trackName":"Spa","updatedMs":1700000000000,"zone":1})");
  EXPECT_EQ(json::dump(goal_source_value(g.source)),
            R"({"fraction":0.25,"lap":3,"lapId":"L0","sessionId":"S","timeMs":91234.5})");
}

}  // namespace
}  // namespace varnell_core::training
