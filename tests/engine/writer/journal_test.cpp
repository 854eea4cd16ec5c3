/*
 * Checks the JSON journal that holds storage messages: what the writer produces, what the reader
 * accepts, and the exact errors for the rest. Messages go out through `write_journal` or
 * `write_storage_msg` and come back through `read_journal` or the readers for a single element or
 * blob. The tests lean on the variant index to tell messages apart, so they depend on the order of
 * the alternatives of `StorageMsg`. Journals built by hand reuse blobs cut from written text, as
 * those cannot sensibly be typed in.
 */
#include "engine/writer/journal.h"

#include <gtest/gtest.h>

#include "json/json.h"
#include "writer_fixtures.h"

namespace {

using namespace varnell_core::engine::writer;
namespace vw = varnell_test::writer;
using varnell_core::json::json_error_text;

// A failed write is reported but does not stop the test, since the fatal checks of gtest cannot be
// used in a function that returns a value.
std::string text_of(const StorageMsg& message) {
  std::string out;
  auto written = write_storage_msg(message, out);
  EXPECT_TRUE(written) << written.error();
  return out;
}

// One or more of each variant that has a journal form. The order matters: the round trip below
// looks for the full lap at position 5 and the bare one at 6, so add new messages after those.
std::vector<StorageMsg> data_messages() {
  std::vector<StorageMsg> out;
  varnell_core::session::records::RaceUpdate update;
  update.events.push_back(varnell_core::session::records::new_race_event(
      varnell_core::session::records::SessionEventKind::LapCompleted, 1'767'225'600'000, 3,
      std::string("lap-3"), 2u, std::nullopt, std::nullopt, true));
  out.emplace_back(Race{"s-one", update});
  varnell_core::context::SessionContext context;
  context.gameId = varnell_core::model::GameId::Gt7;
  out.emplace_back(Context{"s-one", context});
  out.emplace_back(Retry{});
  out.emplace_back(vw::session_message("s-one"));
  // Edge values in one message: a negative code, an empty name, no category, and quotes that have
  // to be escaped.
  out.emplace_back(Session{"s-two", -5, "", std::nullopt, "Unknown \"Track\""});
  out.emplace_back(vw::lap_message("s-one", "lap-1", 1));
  // Without samples and trace, so both are written and read as absent.
  Lap bare;
  bare.id = "s-one";
  bare.lap = vw::lap_summary("lap-2", 2, 91'000);
  out.emplace_back(std::move(bare));
  out.emplace_back(Recording{"s-one", "/data/recordings/session-1.gt7rec"});
  out.emplace_back(Track{"s-one", "Spa ✓"});
  out.emplace_back(End{"s-one"});
  return out;
}

TEST(StorageJournal, EveryDataMessageReadsBackAsWritten) {
  std::deque<StorageMsg> queue;
  for (auto& m : data_messages()) queue.push_back(std::move(m));
  auto journal = write_journal(queue);
  ASSERT_TRUE(journal) << journal.error();
  auto read = read_journal(*journal);
  ASSERT_TRUE(read) << json_error_text(read.error());
  ASSERT_EQ(read->size(), queue.size());
  for (std::size_t i = 0; i < queue.size(); ++i) {
    EXPECT_EQ(read->at(i).index(), queue[i].index()) << i;
    // Compares by writing the message again. That would not notice a field the writer leaves out,
    // so the lap's own values are checked directly below.
    EXPECT_EQ(text_of(read->at(i)), text_of(queue[i])) << i;
  }
  const auto& lap = std::get<Lap>(read->at(5));
  ASSERT_TRUE(lap.samples);
  EXPECT_EQ(lap.samples->size(), 120u);
  ASSERT_TRUE(lap.trace);
  EXPECT_EQ(lap.trace->first.time.size(), 120u);
  EXPECT_EQ(lap.trace->second.lapId, "lap-1");
  EXPECT_EQ(lap.completed_ms, 1'767'225'600'001);
  EXPECT_FALSE(std::get<Lap>(read->at(6)).samples);
  EXPECT_FALSE(std::get<Lap>(read->at(6)).trace);
}

// Both requests are refused with an error, and `out` keeps its earlier "x", so a failed write adds
// no partial text to a journal.
TEST(StorageJournal, TheRequestsHaveNoJournalForm) {
  std::string out = "x";
  auto [reply, receiver] = varnell_core::engine::command::command_reply();
  auto barrier = write_storage_msg(StorageMsg{Barrier{std::move(reply)}}, out);
  ASSERT_FALSE(barrier);
  EXPECT_EQ(barrier.error(), "the enum variant StorageMsg::Barrier cannot be serialized");
  auto snapshot = write_storage_msg(StorageMsg{Snapshot{}}, out);
  ASSERT_FALSE(snapshot);
  EXPECT_EQ(snapshot.error(), "the enum variant StorageMsg::Snapshot cannot be serialized");
  EXPECT_EQ(out, "x");
  EXPECT_EQ(text_of(StorageMsg{Retry{}}), "\"Retry\"");
}

TEST(StorageJournal, WritesTheJournalShapes) {
  // Each message is an object whose single key is the variant's name, with the fields in a fixed
  // order. An absent category is written as null, not left out.
  EXPECT_EQ(text_of(StorageMsg{End{"s"}}), R"({"End":{"id":"s"}})");
  EXPECT_EQ(text_of(StorageMsg{Session{"s", 7, "Car", std::nullopt, "T"}}),
            R"({"Session":{"id":"s","car_code":7,"car_name":"Car","category":null,"track":"T"}})");
  EXPECT_EQ(text_of(StorageMsg{Recording{"s", "r\"1"}}),
            R"({"Recording":{"id":"s","path":"r\"1"}})");
  EXPECT_EQ(text_of(StorageMsg{Track{"s", "Spa"}}), R"({"Track":{"id":"s","name":"Spa"}})");
  const std::string lap = text_of(StorageMsg{vw::lap_message("s", "l", 1, 3)});
  // `rfind` with position 0 looks only at the start, so this tests the prefix.
  EXPECT_EQ(lap.rfind(R"({"Lap":{"id":"s","lap":{)", 0), 0u) << lap;
  EXPECT_NE(lap.find(R"("completed_ms":1767225600001,"samples":[)"), std::string::npos) << lap;
  EXPECT_NE(lap.find(R"("trace":[[)"), std::string::npos) << lap;
}

// What one lap's blobs are, to build journals by hand.
struct LapBlobs {
  std::string samples;
  std::string trace;
};
// Writes a small lap and cuts the two values out of its text. The 10 and 9 are the lengths of the
// two key texts searched for, and the final 2 drops the braces that close the lap and the message.
// This holds only while trace directly follows samples and is the last field.
LapBlobs lap_blobs() {
  const std::string text = text_of(StorageMsg{vw::lap_message("s", "l", 1, 5)});
  const auto s = text.find("\"samples\":") + 10;
  const auto t = text.find(",\"trace\":");
  return {text.substr(s, t - s), text.substr(t + 9, text.size() - t - 9 - 2)};
}

TEST(StorageJournal, ReadingRules) {
  const auto blobs = lap_blobs();
  const std::string lap_summary =
      varnell_core::session::records::serialize_lap_summary(vw::lap_summary("l", 1, 90'000));
  struct Case {
    std::string text;
    std::string error;  // empty: reads, to `variants`
    std::vector<std::size_t> variants;
    const char* why;
  };
  // Columns count from 1 and point to where reading stopped. In the duplicate case column 22 is
  // the closing quote of the second `id` key; in the trailing text case it is the `x`. Limits are
  // tried just outside or well outside their range: 256 for a byte, 3000000000 for a signed 32-bit
  // code whose maximum is 2147483647, and 130 brackets for 128 levels.
  const std::vector<Case> cases = {
      {R"([{"Retry":null},"Retry"])", "", {2, 2}, "Retry as an object with null and as a string"},
      {R"([{"End":{"id":"a","other":[1,{"x":2}]}}])", "", {9}, "an unknown key is skipped"},
      {R"([{"End":["a"]}])", "", {9}, "the array form"},
      {R"([{"Session":["a",1,"c",null,"t"]}])", "", {5}, "the array form of five fields"},
      {R"([{"Session":{"id":"a","car_code":1,"car_name":"c","track":"t"}}])",
       "",
       {5},
       "category absent is none"},
      {R"([{"Lap":{"id":"a","lap":)" + lap_summary + R"(,"samples":null,"trace":null}}])",
       "",
       {6},
       "completed_ms absent is 0"},
      {R"([{"Lap":{"id":"a","lap":)" + lap_summary + R"(,"samples":)" + blobs.samples +
           R"(,"trace":)" + blobs.trace + "}}]",
       "",
       {6},
       "blobs as byte arrays"},
      {R"( [ ] )", "", {}, "an empty journal"},
      {R"([{"End":{"id":"a","id":"b"}}])",
       "duplicate field `id` at line 1 column 22",
       {},
       "a field given twice"},
      {R"([{"End":{}}])", "missing field `id` at line 1 column 11", {}, "a missing field"},
      {R"([{"Session":["a",1,"c",null]}])",
       "invalid length 4, expected struct variant StorageMsg::Session with 5 elements at line 1 "
       "column 28",
       {},
       "an array too short"},
      {R"([{"End":["a","b"]}])",
       "invalid length 2, expected struct variant StorageMsg::End with 1 elements at line 1 column "
       "13",
       {},
       "an array too long"},
      {R"(["Barrier"])",
       "unknown variant `Barrier`, expected one of `Race`, `Context`, `Retry`, `Session`, `Lap`, "
       "`Recording`, `Track`, `End` at line 1 column 10",
       {},
       "Barrier has no journal form"},
      {R"([{"Snapshot":null}])",
       "unknown variant `Snapshot`, expected one of `Race`, `Context`, `Retry`, `Session`, `Lap`, "
       "`Recording`, `Track`, `End` at line 1 column 12",
       {},
       "nor Snapshot"},
      {R"([{"End":{"id":"a"},"Track":{"id":"a","name":"b"}}])",
       "invalid length 2, expected a map with a single key at line 1 column 18",
       {},
       "two variants in one element"},
      {R"([{"Lap":{"id":"a","lap":)" + lap_summary + R"(,"samples":[1,256],"trace":null}}])",
       "invalid value: integer `256`, expected u8",
       {},
       "a byte above 255"},
      {R"([{"Lap":{"id":"a","lap":)" + lap_summary + R"(,"samples":[1.5],"trace":null}}])",
       "invalid type: floating point `1.5`, expected u8",
       {},
       "a fraction in a byte array"},
      {R"([{"Lap":{"id":"a","lap":)" + lap_summary + R"(,"samples":[1,2,3],"trace":null}}])",
       "invalid pending samples",
       {},
       "bytes that are no samples blob"},
      {R"([{"Lap":{"id":"a","lap":)" + lap_summary + R"(,"samples":null,"trace":[[1,2],{}]}}])",
       "invalid pending trace",
       {},
       "bytes that are no trace blob"},
      {R"([{"Lap":{"id":"a","lap":)" + lap_summary + R"(,"samples":null,"trace":[[1,2]]}}])",
       "invalid length 1, expected a tuple of size 2",
       {},
       "a trace of one element"},
      {R"([{"Session":{"id":"a","car_code":3000000000,"car_name":"c","track":"t"}}])",
       "invalid value: integer `3000000000`",
       {},
       "a car code beyond 32 bits"},
      {R"([{"End":{"id":"a"}}] x)",
       "trailing characters at line 1 column 22",
       {},
       "text after the array"},
      {R"({"End":{"id":"a"}})", "invalid type: map, expected a sequence", {}, "not an array"},
      {R"([{)", "EOF while parsing", {}, "cut short"},
      {R"([5])", "invalid type: integer `5`, expected enum StorageMsg", {}, "a number element"},
      {std::string(130, '[') + std::string(130, ']'),
       "recursion limit exceeded",
       {},
       "nesting past 128 levels"},
  };
  for (const auto& c : cases) {
    auto read = read_journal(c.text);
    if (c.error.empty()) {
      ASSERT_TRUE(read) << c.why << ": " << json_error_text(read.error());
      std::vector<std::size_t> variants;
      // Only the variants are compared here; the defaults for absent fields are checked by value
      // after the loop.
      for (const auto& m : *read) variants.push_back(m.index());
      EXPECT_EQ(variants, c.variants) << c.why;
    } else {
      ASSERT_FALSE(read) << c.why;
      // The expected text need only be contained in the error, so cases without a position leave
      // it open.
      EXPECT_NE(json_error_text(read.error()).find(c.error), std::string::npos)
          << c.why << ": " << json_error_text(read.error());
    }
  }
  auto lap = read_journal(R"([{"Lap":{"id":"a","lap":)" + lap_summary +
                          R"(,"samples":null,"trace":null}}])");
  ASSERT_TRUE(lap);
  EXPECT_EQ(std::get<Lap>(lap->at(0)).completed_ms, 0);
  auto session =
      read_journal(R"([{"Session":{"id":"a","car_code":1,"car_name":"c","track":"t"}}])");
  ASSERT_TRUE(session);
  EXPECT_FALSE(std::get<Session>(session->at(0)).category);
}

TEST(StorageJournal, SetupItemsReadAsObjectsAndAsPairs) {
  // The summary is left open after `"setup":`, so that each form can be put in; the brace that
  // closes it comes with the text appended below.
  const std::string base =
      R"({"lapId":"l","number":1,"timeMs":90000.0,"estimated":false,"valid":true,"invalidReason":null,"fuelUsed":null,"avgSpeed":1.0,"maxSpeed":2.0,"fullThrottlePct":0.0,"brakingPct":0.0,"coastingPct":0.0,"offTrackEvents":0,"sectorTimes":[],"hasSamples":false,"hasTrace":false,"rewinds":0,"drift":false,"setup":)";
  // The same item once as an object with named members and once as a pair of key and value; both
  // must give one item with the key "wing".
  for (const std::string setup : {R"([{"key":"wing","value":3.0}])", R"([["wing",3.0]])"}) {
    auto read = read_journal(R"([{"Lap":{"id":"a","lap":)" + base + setup +
                             R"(},"samples":null,"trace":null}}])");
    ASSERT_TRUE(read) << setup << ": " << json_error_text(read.error());
    const auto& items = std::get<Lap>(read->at(0)).lap.setup;
    ASSERT_TRUE(items) << setup;
    ASSERT_EQ(items->size(), 1u);
    EXPECT_EQ(items->at(0).key, "wing");
  }
}

TEST(StorageJournal, TheElementAndBlobReadersStandAlone) {
  // The name stands before the id here, so fields given as an object are found by key and not by
  // place.
  auto element = deserialize_storage_msg(R"({"Track":{"name":"n","id":"s"}})");
  ASSERT_TRUE(element);
  EXPECT_EQ(std::get<Track>(*element).name, "n");
  const auto blobs = lap_blobs();
  auto samples = read_journal_samples(blobs.samples);
  // Two levels: the outer one says that the text could be read, the inner one that there are
  // samples. For "null" the first holds and the second does not.
  ASSERT_TRUE(samples && *samples);
  EXPECT_EQ((*samples)->size(), 5u);
  auto none = read_journal_samples("null");
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  auto trace = read_journal_trace(blobs.trace);
  ASSERT_TRUE(trace && *trace);
  EXPECT_EQ((*trace)->first.time.size(), 5u);
  // Three elements where a pair is expected, and the error names that length.
  auto bad = read_journal_trace("[[1],{},3]");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().message.find("invalid length 3"), std::string::npos);
}

}  // namespace
