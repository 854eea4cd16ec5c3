/*
 * Checks the reader that handles the track commands alone. Its text entry, parse_track_command,
 * reports each problem as an error, while read_track_command works on a parsed node and yields
 * nothing for another command's tag, which leaves that command to a different reader.
 */
#include "engine/command/track_command.h"

#include <gtest/gtest.h>

#include "json/json.h"

namespace cmd = varnell_core::engine::command;
namespace json = varnell_core::json;

namespace {

// Gives "ok" for a command that reads, so a case that should fail can't match its expected error
// by accident.
std::string error_of(std::string_view text) {
  const auto command = cmd::parse_track_command(text);
  return command ? "ok" : json::json_error_text(command.error());
}

TEST(TrackCommandJson, EveryTrackVariantReadsWithItsFields) {
  struct Case {
    const char* text;
    cmd::TrackCommand command;
  };
  // Boundaries are kept as they come, without a range check: the integer 1 reads as 1.0 and -0.25
  // stays.
  const Case cases[] = {
      {R"({"type":"trackRename","id":"a","name":"Fuji","layout":"GP","extra":1})",
       cmd::TrackRename{"a", "Fuji", "GP"}},
      {R"({"id":"a","type":"trackDelete"})", cmd::TrackDelete{"a"}},
      {R"({"type":"trackDuplicate","id":"a"})", cmd::TrackDuplicate{"a"}},
      {R"({"type":"trackSetSectors","id":"a","boundaries":[0.5,1,-0.25]})",
       cmd::TrackSetSectors{"a", {0.5, 1.0, -0.25}}},
      {R"({"type":"trackImport","json":"{\"id\":1}"})", cmd::TrackImport{"{\"id\":1}"}},
      {R"({"type":"trackExport","id":"a","path":"/tmp/a.json"})",
       cmd::TrackExport{"a", "/tmp/a.json"}},
      {R"({"type":"trackPacksChanged"})", cmd::TrackPacksChanged{}},
  };
  for (const auto& c : cases) {
    const auto command = cmd::parse_track_command(c.text);
    ASSERT_TRUE(command) << c.text << ": " << json::json_error_text(command.error());
    EXPECT_EQ(*command, c.command) << c.text;
    // The expected tag is taken from the input itself, so it needs no column in the table.
    EXPECT_EQ(cmd::track_command_type(*command),
              json::parse(c.text).value().at("type").get<std::string>());
  }
}

TEST(TrackCommandJson, OtherCommandsAreLeftToTheEngineReader) {
  const auto node = json::parse_node(R"({"type":"connectLive","ip":"10.0.0.2"})");
  ASSERT_TRUE(node);
  // The node is valid JSON with a known shape, so the empty result comes from the tag alone.
  // Below, the text entry turns the same tag into an unknown variant error.
  EXPECT_FALSE(cmd::read_track_command(*node));
  EXPECT_TRUE(error_of(R"({"type":"connectLive"})")
                  .starts_with("unknown variant `connectLive`, expected one of `trackRename`"));
}

TEST(TrackCommandJson, MalformedCommandsHaveTheReaderTexts) {
  struct Case {
    const char* text;
    const char* error_start;
  };
  // The texts are only beginnings of the errors. The tag isn't counted in the array form, so
  // ["trackRename","a","b"] has length 2 against the three fields id, name and layout.
  const Case cases[] = {
      {R"({"id":"a"})", "missing field `type`"},
      {R"({"type":5})", "invalid type: integer `5`, expected a variant name"},
      {R"([])", "missing field `type`"},
      {R"(5)", "invalid type: integer `5`, expected internally tagged enum Command"},
      {R"(["trackRename","a","b"])", "invalid length 2, expected variant `trackRename` with 3"},
      {R"({"type":"trackRename","id":"a","name":"b"})", "missing field `layout`"},
      {R"({"type":"trackSetSectors","id":"a","boundaries":[0.5,null]})", "invalid type: null"},
      {R"({"type":"trackDelete","id":"a","id":"b"})", "duplicate field `id`"},
      {R"({"type":"trackImport","json":{}})", "invalid type: map"},
  };
  // A prefix is compared because json_error_text adds the position after the message.
  for (const auto& c : cases)
    EXPECT_TRUE(error_of(c.text).starts_with(c.error_start))
        << c.text << " -> " << error_of(c.text);
}

}  // namespace
