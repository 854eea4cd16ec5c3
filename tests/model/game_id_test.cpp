/*
 * Checks the conversion between game ids and their texts in each way a text can arrive: plain, as
 * JSON text, as JSON bytes and as an already parsed JSON value. The JSON readers are run over the
 * same tables, so they must agree on what they accept and on the wording of a refusal. Only the
 * readers of JSON text add a position to the error; the reader of a parsed value has none to give.
 */
#include "model/game_id.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/json.h"

namespace varnell_core::model {
namespace {

// The list is part of the error message and follows the registry order, so a new game must be
// added here as well as to the round-trip list below.
const std::string kExpectedList =
    "expected one of `gt7`, `f1`, `forza`, `fh`, `ac`, `acc`, `acevo`, `ams2`, `lmu`, `iracing`";

std::string unknown(const std::string& got) {
  return "unknown variant `" + got + "`, " + kExpectedList;
}

TEST(GameId, TextIdsRoundTripInRegistryOrder) {
  const std::vector<std::string> texts = {"gt7", "f1",    "forza", "fh",  "ac",
                                          "acc", "acevo", "ams2",  "lmu", "iracing"};
  // Must stop the test on a mismatch, because the loop indexes both lists with the same counter.
  ASSERT_EQ(all_game_ids().size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const GameId id = all_game_ids()[i];
    // The enumerator's number is its place in the registry, so the two orders have to be changed
    // together.
    EXPECT_EQ(static_cast<std::size_t>(id), i);
    EXPECT_EQ(game_id_str(id), texts[i]);
    EXPECT_EQ(game_id_value(id), texts[i]);
    auto back = game_id_from_text(texts[i]);
    ASSERT_TRUE(back) << texts[i];
    EXPECT_EQ(*back, id);
  }
}

TEST(GameId, FromTextAcceptsOnlyTheExactIds) {
  // There is no trimming, no case folding and no matching by prefix: "a" begins several ids and is
  // still refused.
  const std::string rejected[] = {"GT7", "Gt7", "ac ", " ac", "acevo ", "a", "", "iRacing"};
  for (const std::string& text : rejected) {
    auto id = game_id_from_text(text);
    ASSERT_FALSE(id) << text;
    EXPECT_EQ(id.error(), unknown(text));
  }
  // "ac" is itself the start of "acc" and "acevo", so a reader that matched by prefix could
  // confuse them.
  EXPECT_EQ(*game_id_from_text("ac"), GameId::Ac);
  EXPECT_EQ(*game_id_from_text("acevo"), GameId::AcEvo);
}

TEST(GameId, InvalidUtf8IsShownWithReplacementCharacters) {
  // The byte FF cannot occur in UTF-8 and is shown as U+FFFD, the bytes EF BF BD. Both hex escapes
  // end at the "t" because it is not a hex digit; a digit or a letter from a to f there would be
  // taken into the escape.
  auto id = game_id_from_text("g\xfft7");
  ASSERT_FALSE(id);
  EXPECT_EQ(id.error(), unknown("g\xEF\xBF\xBDt7"));
}

TEST(GameId, JsonReadersAcceptStringAndUnitObjectForms) {
  struct Case {
    const char* text;
    GameId id;
  };
  // An id may be a string or an object with that one key and the value null. Spaces around the
  // tokens do not matter.
  const Case cases[] = {
      {R"("gt7")", GameId::Gt7},       {R"({"gt7":null})", GameId::Gt7},
      {R"( "acevo" )", GameId::AcEvo}, {R"({ "iracing" : null })", GameId::IRacing},
      {R"("ac")", GameId::Ac},
  };
  for (const Case& c : cases) {
    auto from_text = parse_game_id_json(c.text);
    ASSERT_TRUE(from_text) << c.text << ": " << json::json_error_text(from_text.error());
    EXPECT_EQ(*from_text, c.id);
    EXPECT_EQ(parse_game_id_json_opt(c.text), c.id) << c.text;
    // The named copy keeps the characters alive while the span made from it is read.
    const std::string bytes = c.text;
    auto from_bytes = parse_game_id_value(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(from_bytes) << c.text;
    EXPECT_EQ(*from_bytes, c.id);
    auto value = json::parse(c.text);
    ASSERT_TRUE(value);
    auto from_value = game_id_from_json_value(*value);
    ASSERT_TRUE(from_value) << c.text << ": " << from_value.error();
    EXPECT_EQ(*from_value, c.id);
  }
}

TEST(GameId, JsonReadersRefuseEverythingElse) {
  struct Case {
    const char* text;
    std::string message_prefix;  // the whole message for unknown variants
  };
  // A wrong key in the object form is reported as an unknown variant, and a value other than null
  // by its own type. An object with two keys or none is refused as a map.
  const Case cases[] = {
      {R"("GT7")", unknown("GT7")},
      {R"("ac ")", unknown("ac ")},
      {R"({"GT7":null})", unknown("GT7")},
      {R"(5)", "invalid type: integer `5`"},
      {R"(null)", "invalid type: null"},
      {R"(["gt7"])", "invalid type: sequence"},
      {R"({"gt7":1})", "invalid type: integer `1`"},
      {R"({"gt7":null,"f1":null})", "invalid type: map"},
      {R"({})", "invalid type: map"},
  };
  for (const Case& c : cases) {
    auto from_text = parse_game_id_json(c.text);
    ASSERT_FALSE(from_text) << c.text;
    // With a start position of 0, rfind can match only at the beginning, so this is a "starts
    // with" test. The type errors go on with text that the table leaves out.
    EXPECT_EQ(from_text.error().message.rfind(c.message_prefix, 0), 0u)
        << c.text << ": " << from_text.error().message;
    EXPECT_GT(from_text.error().line, 0u) << c.text;
    EXPECT_FALSE(parse_game_id_json_opt(c.text)) << c.text;

    // Request parameters: the same message, without a position.
    auto value = json::parse(c.text);
    // These texts are all valid JSON, so the refusal that follows comes from the id reader and not
    // from the parser.
    ASSERT_TRUE(value) << c.text;
    auto from_value = game_id_from_json_value(*value);
    ASSERT_FALSE(from_value) << c.text;
    EXPECT_EQ(from_value.error().rfind(c.message_prefix, 0), 0u) << from_value.error();
    EXPECT_EQ(from_value.error().find(" at line "), std::string::npos) << from_value.error();
  }
}

TEST(GameId, TextReaderPlacesTheErrorAndRefusesTrailingContent) {
  auto bad = parse_game_id_json("\n  \"GT7\"");
  ASSERT_FALSE(bad);
  // The column is that of the closing quote: after two spaces, "GT7" with its quotes fills columns
  // 3 to 7.
  EXPECT_EQ(json::json_error_text(bad.error()), unknown("GT7") + " at line 2 column 7");
  // A valid id followed by a second value is refused as a whole, and so is empty text.
  EXPECT_FALSE(parse_game_id_json(R"("gt7" "f1")"));
  EXPECT_FALSE(parse_game_id_json(""));
}

}  // namespace
}  // namespace varnell_core::model
