/*
 * Checks the setup records outside any database: their JSON text, the rules they must meet, and
 * how they match a session. base() gives one valid setup, and tests change a part of it to see one
 * effect. Validity is asked both directly and by writing the record and parsing the text again,
 * and the two answers must agree. Refusals are compared by message, or by its start where the rest
 * is left open.
 */
#include "storage/setups/setup_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "json/json.h"
#include "util/unicode.h"
#include "util/words.h"

namespace varnell_core::storage::setups {
namespace {

// Must stay valid: a refusal in the tests below proves a rule just when the change is the one
// thing wrong. The track fields stay unset, which binds the setup to no layout.
SavedSetup base() {
  SavedSetup s;
  s.id = "setup-1";
  s.name = "Quali";
  s.notes = "line\nbreak\tand tab";
  s.gameId = model::GameId::Gt7;
  s.carKey = "gt7:car:123";
  s.carName = "Car";
  s.parameters = {{"Camber Front", -2.5, "deg"}, {"wing", 3.0, ""}};
  s.createdMs = 1767225600000;
  return s;
}

std::string repeat(std::string_view piece, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

TEST(SavedSetup, StoredTextAndRoundTrip) {
  SavedSetup s = base();
  const std::string text = write_saved_setup_json(s);
  // The raw literal holds a backslash and an n, the JSON escape of the line feed in notes. Unset
  // track fields are written as null, and 3.0 keeps its fraction.
  EXPECT_EQ(text, R"({"id":"setup-1","name":"Quali","notes":"line\nbreak\tand tab","gameId":"gt7",)"
                  R"("carKey":"gt7:car:123","carName":"Car","trackKey":null,"trackName":null,)"
                  R"("parameters":[{"key":"Camber Front","value":-2.5,"unit":"deg"},)"
                  R"({"key":"wing","value":3.0,"unit":""}],"createdMs":1767225600000})");
  auto back = parse_saved_setup(text);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, s);
  const SessionSetup declared{s, 1767225600999};
  const std::string session_text = write_session_setup_json(declared);
  EXPECT_EQ(session_text, R"({"setup":)" + text + R"(,"assignedMs":1767225600999})");
  auto session = parse_session_setup(session_text);
  ASSERT_TRUE(session) << session.error();
  EXPECT_EQ(*session, declared);
  // The value form orders its keys by name, so assignedMs precedes setup, while the stored text
  // has setup first; the two texts cannot be compared with each other.
  const std::string value = json::dump(session_setup_value(declared));
  EXPECT_EQ(value.rfind(R"({"assignedMs":1767225600999,"setup":{"carKey":"gt7:car:123",)", 0), 0u)
      << value;
  EXPECT_EQ(json::dump(session_setup_value(std::nullopt)), "null");
}

TEST(SavedSetup, Rules) {
  struct Case {
    std::function<void(SavedSetup&)> change;
    bool valid;
    const char* why;
  };
  // Lengths count characters: 120 times a two-byte letter is 240 bytes and still passes. Keys are
  // compared trimmed and without regard to case, so " camber front " equals "Camber Front", while
  // "Camber-Front" differs by its hyphen.
  const Case cases[] = {
      {[](SavedSetup& s) { s.name = std::string(120, 'n'); }, true, "name of 120"},
      {[](SavedSetup& s) { s.name = std::string(121, 'n'); }, false, "name of 121"},
      {[](SavedSetup& s) { s.name = repeat("\xc3\xa9", 120); }, true, "120 characters, 240 bytes"},
      {[](SavedSetup& s) { s.name = "   "; }, false, "blank name"},
      {[](SavedSetup& s) { s.name = "a\tb"; }, false, "tab in name"},
      {[](SavedSetup& s) { s.carName = "Car\n"; }, false, "line feed in car name"},
      {[](SavedSetup& s) { s.name = " lead"; }, true, "leading space kept"},
      {[](SavedSetup& s) { s.parameters[1].unit = "   "; }, true, "blank unit"},
      {[](SavedSetup& s) { s.parameters[1].unit = std::string(21, 'u'); }, false, "unit of 21"},
      {[](SavedSetup& s) { s.parameters[1].key = " camber front "; }, false,
       "keys equal by case and blanks"},
      {[](SavedSetup& s) { s.parameters[1].key = "Camber-Front"; }, true, "other character"},
      {[](SavedSetup& s) { s.parameters[1].key = "camber front\xe3\x80\x80"; }, false,
       "a trailing ideographic space trims"},
      {[](SavedSetup& s) {
         // The literal is split because a hex escape takes in every hex digit that follows it:
         // written in one piece, the C and the a of Camber would become part of the escape.
         s.parameters[1].key =
             "\xc2\xa0"
             "Camber Front";
       },
       false, "a leading no-break space trims"},
      {[](SavedSetup& s) { s.parameters[1].value = 1e9; }, true, "1e9"},
      {[](SavedSetup& s) { s.parameters[1].value = -1e9; }, true, "-1e9"},
      {[](SavedSetup& s) { s.parameters[1].value = 1000000000.5; }, false, "beyond 1e9"},
      {[](SavedSetup& s) { s.parameters.clear(); }, false, "no parameters"},
      {[](SavedSetup& s) {
         s.parameters.clear();
         for (int i = 0; i < 64; ++i) s.parameters.push_back({"p" + std::to_string(i), 1, ""});
       },
       true, "64 parameters"},
      {[](SavedSetup& s) {
         s.parameters.clear();
         for (int i = 0; i < 65; ++i) s.parameters.push_back({"p" + std::to_string(i), 1, ""});
       },
       false, "65 parameters"},
      {[](SavedSetup& s) { s.carKey = "gt7:car:"; }, true, "car key is the prefix"},
      {[](SavedSetup& s) { s.carKey = "GT7:car:1"; }, false, "prefix in upper case"},
      {[](SavedSetup& s) { s.carKey = "f1:car:1"; }, false, "other game's prefix"},
      {[](SavedSetup& s) { s.trackKey = "gt7:track:9"; }, true, "track key of the game"},
      {[](SavedSetup& s) {
         // Game and car key move to F1 together, so the track key is the one field that does not
         // fit.
         s.gameId = model::GameId::F1;
         s.carKey = "f1:car:1";
         s.trackKey = "gt7:track:9";
       },
       false, "track key of another game"},
      {[](SavedSetup& s) { s.notes = std::string(2001, 'x'); }, false, "notes of 2001"},
  };
  for (const Case& c : cases) {
    SavedSetup s = base();
    c.change(s);
    EXPECT_EQ(validate_saved_setup(s), c.valid) << c.why;
    // Writing does not check the rules, so an invalid record can be turned into text to show that
    // the parser refuses it.
    auto parsed = parse_saved_setup(write_saved_setup_json(s));
    EXPECT_EQ(parsed.ok(), c.valid) << c.why;
    if (!c.valid) {
      EXPECT_EQ(parsed.error(), "invalid saved setup") << c.why;
    }
  }
  SessionSetup bad{base(), 1};
  bad.setup.name = "";
  auto session = parse_session_setup(write_session_setup_json(bad));
  ASSERT_FALSE(session);
  EXPECT_EQ(session.error(), "invalid session setup");
}

// The text rule as it was first written, over the decoded characters: the oracle of the walk
// that decodes only ill-formed texts.
bool decoded_text_rule(std::string_view text, std::size_t max_chars) {
  if (util::trim_white_space(text).empty()) return false;
  const std::u32string chars = util::decode_utf8(text);
  return chars.size() <= max_chars && std::ranges::none_of(chars, util::is_control_char);
}

TEST(SavedSetup, TextRuleCountsAsTheDecodedCharacters) {
  struct Case {
    std::string text;
    const char* why;
  };
  const Case cases[] = {
      {"Camber", "ASCII"},
      {" \t\n ", "blank"},
      {"\xe3\x80\x80\xc2\xa0", "blank of Unicode spaces"},
      {"\xe3\x80\x80x\xc2\xa0", "one letter between Unicode spaces"},
      {"", "empty"},
      {"a\x1f", "the last C0 control"},
      {"a\x7f", "DEL"},
      {"a\x20~", "space and tilde are no controls"},
      {"a\xc2\x80", "the first C1 control"},
      {"a\xc2\x9f", "the last C1 control"},
      {"a\xc2\xa0", "no-break space after C1"},
      {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8f\x81", "two, three and four bytes"},
      {"ab\xff", "a byte no sequence starts with"},
      {"ab\xc3", "a sequence cut off"},
      {"ab\xe2\x82", "three bytes cut off after two"},
      {"\xed\xa0\x80x", "a surrogate"},
      {"\xc0\xafx", "an overlong slash"},
      {"\xf4\x90\x80\x80", "beyond U+10FFFF"},
      {"\x80\x80\x80", "stray continuation bytes"},
      {"\xc2\x80\xff", "a C1 control, then an ill-formed byte"},
  };
  for (const Case& c : cases) {
    // The small limits lie around the lengths of the short texts, so a count that is off by one
    // shows. The two, three and four byte characters make 9 bytes but 3 characters: refused at 2,
    // accepted at 3. At 80 no text is too long, which leaves blankness and controls to decide.
    for (std::size_t max_chars :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4}, std::size_t{80}}) {
      EXPECT_EQ(is_valid_setup_text(c.text, max_chars), decoded_text_rule(c.text, max_chars))
          << c.why << ", at most " << max_chars;
    }
    // A unit may be blank; notes have no rule on controls.
    const std::u32string chars = util::decode_utf8(c.text);
    // Both fields get the same text, and the expected value is the unit's rule alone: at most 20
    // characters and no control. Notes therefore may not refuse a text that the unit accepts.
    SavedSetup s = base();
    s.notes = c.text;
    s.parameters[1].unit = c.text;
    EXPECT_EQ(validate_saved_setup(s),
              chars.size() <= 20 && std::ranges::none_of(chars, util::is_control_char))
        << c.why << " as notes and unit";
  }
}

TEST(SavedSetup, ValueFormMovedIsTheCopiedOne) {
  SavedSetup s = base();
  // Ten times 11 characters gives 110, too long for the in-place buffer of the common string
  // implementations, so a move really takes over heap storage.
  s.notes = repeat("long notes ", 10);
  s.trackKey = "gt7:track:spa";
  s.trackName = "Spa";
  for (const SavedSetup& setup : {base(), s}) {
    const json::Value copied = saved_setup_value(setup);
    SavedSetup moved = setup;
    EXPECT_EQ(saved_setup_value(std::move(moved)).dump(), copied.dump());
  }
  EXPECT_EQ(
      saved_setup_value(s).dump(),
      R"({"carKey":"gt7:car:123","carName":"Car","createdMs":1767225600000,"gameId":"gt7",)"
      R"("id":"setup-1","name":"Quali","notes":"long notes long notes long notes long notes long )"
      R"(notes long notes long notes long notes long notes long notes ","parameters":[{"key":)"
      R"("Camber Front","unit":"deg","value":-2.5},{"key":"wing","unit":"","value":3.0}],)"
      R"("trackKey":"gt7:track:spa","trackName":"Spa"})");
}

TEST(SavedSetup, SizeCapComesFirst) {
  std::string text = write_saved_setup_json(base());
  // Padded with white space after the value: exactly at the cap it is still read.
  text.append(kMaxSetupDataBytes - text.size(), ' ');
  EXPECT_TRUE(parse_saved_setup(text));
  text += ' ';
  EXPECT_EQ(parse_saved_setup(text).error(), "setup data is too large");
  // This text is no session record at all, yet its size is what is reported, so the cap is tested
  // before parsing.
  EXPECT_EQ(parse_session_setup(text).error(), "setup data is too large");
}

TEST(SavedSetup, ReaderRefusals) {
  const std::string good = write_saved_setup_json(base());
  // Returns "(read)" for text that was accepted, so a missing refusal appears as a mismatch
  // instead of asking a successful result for its error.
  auto error_of = [](const std::string& text) {
    auto r = parse_saved_setup(text);
    return r ? std::string("(read)") : r.error();
  };
  std::string unknown = good;
  // Placed right after the opening brace: the brace is column 1 and "extra" with its quotes ends
  // at column 8, where the error points.
  unknown.insert(1, R"("extra":1,)");
  EXPECT_EQ(error_of(unknown),
            "unknown field `extra`, expected one of `id`, `name`, `notes`, `gameId`, `carKey`, "
            "`carName`, `trackKey`, `trackName`, `parameters`, `createdMs` at line 1 column 8");
  std::string no_notes = good;
  no_notes.erase(no_notes.find(R"("notes")"),
                 std::string(R"("notes":"line\nbreak\tand tab",)").size());
  EXPECT_EQ(error_of(no_notes).rfind("missing field `notes` at line 1 column", 0), 0u)
      << error_of(no_notes);
  std::string negative = good;
  negative.replace(negative.find("1767225600000"), 13, "-1");
  EXPECT_EQ(error_of(negative).rfind("invalid value: integer `-1`, expected u64", 0), 0u);
  std::string fraction = good;
  fraction.replace(fraction.find("1767225600000"), 13, "1.5");
  EXPECT_EQ(error_of(fraction).rfind("invalid type: floating point `1.5`, expected u64", 0), 0u);
  std::string param = good;
  param.replace(param.find(R"("unit":"deg")"), 12, R"("unit":"deg","x":1)");
  EXPECT_EQ(error_of(param).rfind("unknown field `x`, expected one of `key`, `value`, `unit`", 0),
            0u);
  EXPECT_EQ(error_of(good + "x").rfind("trailing characters", 0), 0u);
  std::string game = good;
  // The search includes the comma but the replaced length is 5, the quoted word alone, so the
  // comma stays and the text remains valid JSON.
  game.replace(game.find(R"("gt7",)"), 5, R"("GT7")");
  EXPECT_EQ(error_of(game).rfind("unknown variant `GT7`", 0), 0u) << error_of(game);

  std::string absent = good;
  // trackKey may be absent and then reads like null, unlike notes above, whose absence is an
  // error.
  absent.erase(absent.find(R"("trackKey":null,)"), std::string(R"("trackKey":null,)").size());
  auto a = parse_saved_setup(absent);
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(*a, base());

  auto session = parse_session_setup(R"({"setup":)" + good + R"(,"assignedMs":1,"more":2})");
  ASSERT_FALSE(session);
  EXPECT_EQ(session.error().rfind("unknown field `more`, expected `setup` or `assignedMs`", 0), 0u);
}

TEST(SavedSetup, MatchesContext) {
  context::SessionContext ctx;
  ctx.gameId = model::GameId::Gt7;
  ctx.carKey = "gt7:car:123";
  SavedSetup any_track = base();
  EXPECT_TRUE(setup_matches_context(any_track, ctx));
  ctx.trackKey = "gt7:track:1";
  EXPECT_TRUE(setup_matches_context(any_track, ctx));
  SavedSetup one_track = base();
  one_track.trackKey = "gt7:track:1";
  EXPECT_TRUE(setup_matches_context(one_track, ctx));
  // A setup bound to a layout needs that layout in the session: an unknown track is no match,
  // while the unbound setup passed with and without one.
  ctx.trackKey.reset();
  EXPECT_FALSE(setup_matches_context(one_track, ctx));
  ctx.carKey.reset();
  EXPECT_FALSE(setup_matches_context(any_track, ctx));
  // The car key matches and begins with gt7, but the game is not inferred from it and has to be
  // set.
  context::SessionContext no_game;
  no_game.carKey = "gt7:car:123";
  EXPECT_FALSE(setup_matches_context(any_track, no_game));
}

TEST(SetupPatch, ExactKeys) {
  // The patch comes from an already parsed value, so the messages below carry no line or column.
  // The array form is read in the order id, name, notes.
  auto ok = parse_setup_patch(json::parse(R"({"id":"a","name":"b","notes":""})").value());
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, (SetupPatch{"a", "b", ""}));
  auto array = parse_setup_patch(json::parse(R"(["a","b","c"])").value());
  ASSERT_TRUE(array);
  EXPECT_EQ(array->notes, "c");
  EXPECT_EQ(parse_setup_patch(json::parse(R"({"id":"a","name":"b"})").value()).error(),
            "missing field `notes`");
  EXPECT_EQ(
      parse_setup_patch(json::parse(R"({"id":"a","name":"b","notes":"","x":1})").value()).error(),
      "unknown field `x`, expected one of `id`, `name`, `notes`");
  EXPECT_EQ(parse_setup_patch(json::parse(R"({"id":1,"name":"b","notes":""})").value()).error(),
            "invalid type: integer `1`, expected a string");
}

TEST(SavedSetupRow, IdentityMismatch) {
  const std::string text = write_saved_setup_json(base());
  EXPECT_TRUE(next_saved_setup_row("setup-1", text));
  // The first argument is the id the row is stored under, and the text must name the same one.
  // With "{" alone parsing fails, so there is no id to compare.
  EXPECT_EQ(next_saved_setup_row("setup-2", text).error(), "setup identity mismatch");
  EXPECT_EQ(next_saved_setup_row("setup-1", "{").error().rfind("EOF while parsing", 0), 0u);
}

}  // namespace
}  // namespace varnell_core::storage::setups
