/*
 * Checks that JSON text becomes the right Command and that the command writes back as the expected
 * JSON. The table cases take two routes, raw text through read_text and an already parsed value
 * through read_value, and one expected outcome must hold for both. Behaviour that belongs to raw
 * text alone, namely repeated keys and error positions, is tested apart from the table. The later
 * tests tie each JSON variant's place in the body to its tag and its written form, look at the
 * members directly, and cover the variants that never appear as JSON.
 */
#include "engine/command/command.h"

#include <gtest/gtest.h>

#include <string>

#include "json/json.h"

namespace varnell_core::engine::command {
namespace {

// The command's JSON form, or the reader's message (without its position).
std::string outcome_of_text(std::string_view text) {
  auto command = json::read_text(text, parse_command);
  // The bare message leaves out the line and column that json_error_text adds, so one expected
  // string can serve both routes.
  if (!command) return "error: " + command.error().message;
  // The dereference relies on a parsed command being one of the JSON variants; for an internal one
  // such as QueryBusy, command_json returns nothing.
  return *command_json(*command);
}

// The same through an already parsed value, as the request entry reads `cmd`.
std::string outcome_of_value(std::string_view text) {
  auto value = json::parse(text);
  // This marker has no "error: " prefix and matches no expected outcome, so a typing slip in a
  // case fails the test instead of passing for a refusal by the command reader.
  if (!value) return "bad test text";
  // The value route must give the same message as the text route for every row of the table.
  // Repeated keys can't be compared this way, because parsing has already dropped all but the
  // last.
  auto command = json::read_value(*value, parse_command);
  if (!command) return "error: " + command.error().message;
  return *command_json(*command);
}

// One row of a table: the text is read and written again, and the result must equal the expected
// outcome exactly, punctuation included.
struct Case {
  const char* text;
  std::string out;  // the written command, or "error: " and the message
  // Printed only when the row fails, to tell which rule was broken.
  const char* why;
};

// Three rows end in this text: no ports at all, a null f1Port, and the array form with both ports
// left off. The writer puts out an empty port as null and doesn't drop the member.
constexpr const char* kDetectDefaults = R"({"type":"detectGame","f1Port":null,"forzaPort":null})";

// In the object form the tag may stand anywhere, unknown members are skipped, and an optional
// field may be missing or null. A required field that is missing is named in the error, and with
// several missing the first in declaration order is named: setStoredReference with only timeMs
// reports sessionId, not lap. A flag with a default, such as comments, may be missing but not
// null. Tags, game ids and modes match by exact case.
TEST(ParseCommand, EdgeCasesReadOrRefuseAsTheVocabularySays) {
  // In the array form the tag comes first and the fields follow in declaration order. Lengths in
  // errors leave the tag out, so ["replaySeek"] has length 0. Trailing fields may be left off only
  // where they have a default there, which is narrower than in the object form:
  // {"type":"startDemo"} reads, yet ["startDemo"] is refused. Number kinds matter too: 1.0 and 2e4
  // are floating point and refused for a u16, while the integer 1500 is accepted for an f64 and
  // written as 1500.0. Ranges are exact: -2147483648 fits the lap, 2147483648 doesn't.
  const Case cases[] = {
      {"null", "error: invalid type: null, expected internally tagged enum Command",
       "no cmd reaches the parser as null"},
      {R"("disconnect")",
       "error: invalid type: string \"disconnect\", expected internally "
       "tagged enum Command",
       "a bare tag is no command"},
      {R"({"type":"disconnect","force":true})", R"({"type":"disconnect"})",
       "an unknown member is ignored"},
      {R"({"type":"detectGame"})", kDetectDefaults, "detection without ports"},
      {R"({"type":"detectGame","f1Port":1023})",
       R"({"type":"detectGame","f1Port":1023,"forzaPort":null})",
       "a low port parses; the engine replaces it"},
      {R"({"type":"detectGame","f1Port":1024,"forzaPort":5301})",
       R"({"type":"detectGame","f1Port":1024,"forzaPort":5301})", "ports as given"},
      {R"({"type":"detectGame","f1Port":null})", kDetectDefaults, "a null port is none"},
      {R"({"type":"detectGame","f1Port":70000})",
       "error: invalid value: integer `70000`, expected u16", "a port above 65535"},
      {R"({"type":"detectGame","forzaPort":-1})",
       "error: invalid value: integer `-1`, expected u16", "a negative port"},
      {R"({"type":"detectGame","f1Port":1.0})",
       "error: invalid type: floating point `1.0`, expected u16", "a port with a fraction part"},
      {R"({"type":"connectGame","game":"f1","port":80})",
       R"({"type":"connectGame","game":"f1","ip":null,"port":80})",
       "a low port parses; the engine keeps the registered one"},
      {R"({"type":"connectGame","game":"f1","port":2e4})",
       "error: invalid type: floating point `20000.0`, expected u16", "a port with an exponent"},
      {R"({"type":"connectGame","ip":"10.0.0.5"})", "error: missing field `game`",
       "connectGame needs its game"},
      {R"({"type":"connectGame","game":"F1"})",
       "error: unknown variant `F1`, expected one of `gt7`, `f1`, `forza`, `fh`, `ac`, `acc`, "
       "`acevo`, `ams2`, `lmu`, `iracing`",
       "game ids are exact"},
      {R"({"type":"connectLive"})", "error: missing field `mode`", "connectLive needs its mode"},
      {R"({"type":"connectLive","mode":"AUTO"})",
       R"({"type":"connectLive","ip":null,"mode":"AUTO"})", "no ip parses; the engine asks"},
      {R"({"ip":" 192.168.1.30 ","mode":"TILDE","type":"connectLive"})",
       R"({"type":"connectLive","ip":" 192.168.1.30 ","mode":"TILDE"})",
       "type last; texts are taken as they come"},
      {"[]", "error: missing field `type`", "an empty array has no tag"},
      {"{}", "error: missing field `type`", "an object without a tag"},
      {R"({"type":5})", "error: invalid type: integer `5`, expected a variant name",
       "a tag that is no text"},
      {R"({"type":"startDemo","packet":"~"})",
       "error: unknown variant `~`, expected one of `A`, `B`, `TILDE`, `C`",
       "the display form of TILDE"},
      {R"({"type":"startDemo"})", R"({"type":"startDemo","packet":null,"game":null})",
       "the GT7 demo in layout C"},
      {R"({"type":"startDemo","game":"acc"})", R"({"type":"startDemo","packet":null,"game":"acc"})",
       "another game's demo"},
      {R"({"type":"maxHeard","text":"how much fuel"})",
       R"({"type":"maxHeard","text":"how much fuel","comments":false})", "comments off"},
      {R"({"type":"maxHeard","text":"x","comments":null})",
       "error: invalid type: null, expected a boolean", "a flag is not nullable"},
      {R"({"type":"setAutoRecord","enabled":1})",
       "error: invalid type: integer `1`, expected a "
       "boolean",
       "no number for a bool"},
      {R"({"type":"setSectors","boundaries":[]})", R"({"type":"setSectors","boundaries":[]})",
       "no sectors"},
      {R"({"type":"setSectors","boundaries":[null]})", "error: invalid type: null, expected f64",
       "a null boundary"},
      {R"({"type":"setSectors"})", "error: missing field `boundaries`", "boundaries required"},
      {R"(["replaySeek",1500])", R"({"type":"replaySeek","ms":1500.0})",
       "the array form as the object form"},
      {R"(["replaySeek"])", "error: invalid length 0, expected variant `replaySeek` with 1 element",
       "an array without the field"},
      {R"(["disconnect",1])",
       "error: invalid length 1, expected variant `disconnect` with 0 "
       "elements",
       "one more element for a variant without fields"},
      {R"(["startDemo","B"])", R"({"type":"startDemo","packet":"B","game":null})",
       "the game may be left off the end"},
      {R"(["startDemo"])", "error: invalid length 0, expected variant `startDemo` with 2 elements",
       "the layout has no default in the array form"},
      {R"(["detectGame"])", kDetectDefaults, "both ports may be left off"},
      {R"(["connectGame","ac","10.0.0.9"])",
       R"({"type":"connectGame","game":"ac","ip":"10.0.0.9","port":null})", "port left off"},
      {R"(["maxHeard","hi",true,1])",
       "error: invalid length 3, expected variant `maxHeard` with 2 elements",
       "an element beyond the last field"},
      {R"(["setReference","best"])",
       "error: invalid length 1, expected variant `setReference` with 4 elements",
       "lap has no default in the array form"},
      {R"(["setReference","selected",3])",
       R"({"type":"setReference","mode":"selected","lap":3,"timeMs":null,"lapId":null})",
       "timeMs and lapId left off"},
      {R"([5])", "error: invalid type: integer `5`, expected a variant name", "array tag"},
      {R"({"type":"setStoredReference","timeMs":90000})", "error: missing field `sessionId`",
       "the first missing field in declaration order"},
      {R"({"type":"setStoredReference","sessionId":"s"})", "error: missing field `lap`",
       "lap is required here"},
      {R"({"type":"setStoredReference","sessionId":"s","lap":2147483648})",
       "error: invalid value: integer `2147483648`, expected i32", "lap beyond int32"},
      {R"({"type":"setStoredReference","sessionId":"s","lap":1.0})",
       "error: invalid type: floating point `1.0`, expected i32", "lap with a fraction part"},
      {R"({"type":"setStoredReference","sessionId":"s","lap":-2147483648})",
       R"({"type":"setStoredReference","sessionId":"s","lap":-2147483648,"timeMs":null,"lapId":null})",
       "the lowest int32"},
      {R"({"type":"setReference","mode":"fastest"})",
       "error: unknown variant `fastest`, expected one of `best`, `previous`, `selected`",
       "reference modes are exact"},
      {R"({"type":"setSettings"})", "error: missing field `settings`", "settings required"},
      {R"({"type":"setSettings","settings":null})",
       "error: invalid type: null, expected struct EngineSettings", "settings not nullable"},
      {R"({"type":"setSettings","settings":{"fuelWindow":2.5}})",
       "error: invalid type: floating point `2.5`, expected u64",
       "a bad key fails the whole command"},
      {R"({"type":"replaySpeed","speed":"fast"})",
       "error: invalid type: string \"fast\", expected f64", "a number as text"},
      {R"({"type":"trackRename","id":"a","name":"b"})", "error: missing field `layout`",
       "track variants share the rules"},
      {R"(["trackDelete","t1"])", R"({"type":"trackDelete","id":"t1"})",
       "track variants have the array form too"},
      {R"({"type":"loadReplay","path":7})", "error: invalid type: integer `7`, expected a string",
       "a path is text"},
  };
  // EXPECT rather than ASSERT lets the loop go on, so one run reports all the failing rows and
  // shows whether one route or both went wrong.
  for (const auto& c : cases) {
    EXPECT_EQ(outcome_of_text(c.text), c.out) << c.text << " (" << c.why << ")";
    EXPECT_EQ(outcome_of_value(c.text), c.out) << c.text << " from a value (" << c.why << ")";
  }
}

// `Disconnect` differs from a real tag by its first letter's case alone, so this also shows that
// tags are matched exactly.
TEST(ParseCommand, UnknownTagListsTheThirtyTagsInIndexOrder) {
  // The expected message is built from kCommandTypes, the same table that the round trip test
  // below checks against the variant index.
  std::string expected = "error: unknown variant `Disconnect`, expected one of ";
  // The first tag goes in without a comma and the later ones with a comma before them, giving
  // `connectLive`, `disconnect` and so on.
  for (std::size_t i = 0; i < kCommandTypes.size(); ++i)
    expected += (i ? ", `" : "`") + std::string(kCommandTypes[i]) + "`";
  EXPECT_EQ(outcome_of_text(R"({"type":"Disconnect"})"), expected);
  // The loop would follow the table in whatever order it stood, so the literal tags at both ends
  // pin that order down.
  EXPECT_TRUE(expected.find("one of `connectLive`, `disconnect`,") != std::string::npos);
  EXPECT_TRUE(expected.ends_with("`requestSnapshot`, `maxHeard`"));
}

// Only the tag and the fields the variant knows are watched for repeats. The member x isn't a
// field of disconnect, so two of them pass like one.
TEST(ParseCommand, RepeatedKeysOfTheRawTextAreRefused) {
  // A parsed value has already kept the last of them; only text can show the repeat.
  const Case cases[] = {
      {R"({"type":"loadReplay","path":"a","path":"b"})", "error: duplicate field `path`",
       "a field twice"},
      {R"({"type":"disconnect","type":"replayPlay"})", "error: duplicate field `type`",
       "the tag twice"},
      {R"({"type":"disconnect","x":1,"x":2})", R"({"type":"disconnect"})",
       "an ignored member may repeat"},
  };
  // These rows go through the text route alone, since the value route would give a different
  // outcome for the first two.
  for (const auto& c : cases) EXPECT_EQ(outcome_of_text(c.text), c.out) << c.why;
  // The same text that is refused above reads here with path "b": the parsed value holds one path,
  // the last one.
  EXPECT_EQ(outcome_of_value(R"({"type":"loadReplay","path":"a","path":"b"})"),
            R"({"type":"loadReplay","path":"b"})");
}

// Columns count from 1 and point at the offending value: {"type":"connectLive","ip": fills columns
// 1 to 27, so the 3 stands at column 28.
TEST(ParseCommand, ErrorsOfRawTextCarryTheirPosition) {
  auto command = json::read_text(R"({"type":"connectLive","ip":3,"mode":"A"})", parse_command);
  // ASSERT ends the test here if the command was read after all, since there would then be no
  // error for the next line to take.
  ASSERT_FALSE(command);
  EXPECT_EQ(json::json_error_text(command.error()),
            "invalid type: integer `3`, expected a string at line 1 column 28");
}

// Every JSON variant with all of its fields, in the written form, reads back to itself: the
// reader and the writer agree on names, order and kinds.
TEST(ParseCommand, EveryJsonVariantReadsBackFromItsWrittenForm) {
  // Every settings member is spelled out in the order the writer uses, because the final
  // comparison is on text. A member left out or moved would come back differently.
  const std::string settings =
      R"({"slipDeadZoneMs":2.5,"wheelspinThreshold":0.2,"lockupThreshold":-0.3,"fuelWindow":5,)"
      R"("excludeInvalidLaps":false,"gSmoothing":"high","referenceMode":"selected",)"
      R"("defaultSectors":[0.25,0.5,0.75],"heartbeatIntervalMs":2000,"autoReconnect":false,)"
      R"("engineerEnabled":true,"engineerLevel":"essential"})";
  // The order matters: the text at position i must read as the variant with index i and carry the
  // tag kCommandTypes[i]. Numbers are in the writer's form, so a whole f64 is given as 2.0 and not
  // 2, which would read but not come back the same.
  const std::string texts[] = {
      R"({"type":"connectLive","ip":"192.168.1.30","mode":"B"})",
      R"({"type":"disconnect"})",
      R"({"type":"findPlayStation"})",
      R"({"type":"startDemo","packet":"TILDE","game":"gt7"})",
      R"({"type":"connectGame","game":"ac","ip":"10.0.0.2","port":9996})",
      R"({"type":"detectGame","f1Port":20778,"forzaPort":5301})",
      R"({"type":"loadReplay","path":"/r/a.gt7rec"})",
      R"({"type":"replayPlay"})",
      R"({"type":"replayPause"})",
      R"({"type":"replayRestart"})",
      R"({"type":"replaySeek","ms":1500.5})",
      R"({"type":"replaySpeed","speed":2.0})",
      R"({"type":"setSettings","settings":)" + settings + "}",
      R"({"type":"resetSession"})",
      R"({"type":"setReference","mode":"selected","lap":4,"timeMs":91234.5,"lapId":"l4"})",
      R"({"type":"setStoredReference","sessionId":"s","lap":2,"timeMs":90000.0,"lapId":"l2"})",
      R"({"type":"setSectors","boundaries":[0.3,0.6]})",
      R"({"type":"retryPersistence"})",
      R"({"type":"startRecording"})",
      R"({"type":"stopRecording"})",
      R"({"type":"setAutoRecord","enabled":true})",
      R"({"type":"trackRename","id":"t","name":"Fuji","layout":"GP"})",
      R"({"type":"trackDelete","id":"t"})",
      R"({"type":"trackDuplicate","id":"t"})",
      R"({"type":"trackSetSectors","id":"t","boundaries":[0.5]})",
      R"({"type":"trackImport","json":"{\"id\":1}"})",
      R"({"type":"trackExport","id":"t","path":"/x/t.json"})",
      R"({"type":"trackPacksChanged"})",
      R"({"type":"requestSnapshot"})",
      R"({"type":"maxHeard","text":"box this lap?","comments":true})",
  };
  // This guards the loop, which indexes texts up to kJsonCommandCount and would run past its end
  // with too few rows. It also makes a new JSON variant fail here until it has a row of its own.
  ASSERT_EQ(std::size(texts), kJsonCommandCount);
  for (std::size_t i = 0; i < kJsonCommandCount; ++i) {
    auto command = json::read_text(texts[i], parse_command);
    // The message is streamed only on failure, when error() holds something.
    ASSERT_TRUE(command) << texts[i] << ": " << command.error().message;
    // The index is checked apart from the text, so a reader that picked the wrong alternative is
    // caught even if the writer hid it.
    EXPECT_EQ(command->body.index(), i) << texts[i];
    EXPECT_EQ(command_type(*command), kCommandTypes[i]);
    // command_json gives an optional, and an empty one compares unequal to the text, so no check
    // for a value is needed first.
    EXPECT_EQ(command_json(*command), texts[i]);
  }
}

// A round trip can't notice two fields swapped in both the reader and the writer. Comparing the
// structs directly can.
TEST(ParseCommand, FieldsReachTheirMembers) {
  // The elements fill the members by position: "previous" the mode, null an empty lap, 88000 the
  // time as 88000.0 and "lap-7" the lap id. The null is needed to hold the place of lap.
  auto command =
      json::read_text(R"(["setReference","previous",null,88000,"lap-7"])", parse_command);
  ASSERT_TRUE(command);
  // std::get throws if the body holds another alternative, so a wrong variant fails the test here.
  const auto& set = std::get<SetReference>(command->body);
  EXPECT_EQ(set, (SetReference{model::ReferenceMode::Previous, std::nullopt, 88000.0, "lap-7"}));
  auto track =
      json::read_text(R"({"type":"trackExport","id":"a","path":"/tmp/a b.json"})", parse_command);
  ASSERT_TRUE(track);
  EXPECT_EQ(std::get<TrackExport>(track->body), (TrackExport{"a", "/tmp/a b.json"}));
}

TEST(Command, InternalVariantsHaveNoJsonForm) {
  // The two ends belong together: what is sent through reply arrives at receiver.
  auto [reply, receiver] = command_reply();
  // The reply is moved into the command, so from here on it has to be reached through the
  // command's body.
  Command command{QueryBusy{std::move(reply)}};
  // An internal variant has no tag, and the empty text stands for that.
  EXPECT_EQ(command_type(command), "");
  EXPECT_FALSE(command_json(command));
  EXPECT_FALSE(command_json(Command{Shutdown{}}));
  // The engine answers through the reply the command carries.
  std::get<QueryBusy>(command.body).reply.send(ReplyText("update.recording"));
  // The wait has a limit so that a lost reply fails the test instead of hanging it.
  auto answer = receiver.wait_for(std::chrono::seconds(30));
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, ReplyText("update.recording"));
}

}  // namespace
}  // namespace varnell_core::engine::command
