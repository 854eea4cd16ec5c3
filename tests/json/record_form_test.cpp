/*
 * Checks tables that tie keys to struct members, some used for both reading and writing and one
 * for writing alone. read_text takes kItemForm as the reader of an Item, and write turns an Item
 * back into text. kShownForm and kListedForm nest that same table, so a change to Item or
 * kItemForm also shifts the texts their tests expect. The order of fields in a table decides which
 * array element fills which member, which missing field is named first and how the written keys
 * are ordered.
 */
#include "json/record_form.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnell_core::json {
namespace {

struct Item {
  std::string id;
  std::optional<std::uint32_t> count;
  std::optional<std::string> label;  // read by a reader that gives the optional itself
  // Starts true while the texts that fill members say false, so a flag the table failed to read
  // would show up.
  bool flag = true;
};

// "none" for a missing label, the text otherwise; null is refused like any non-string.
std::optional<std::string> read_label(const Node& node) {
  // as_string refuses null before the comparison below, so the text "none" is how a present key
  // unsets the label.
  const std::string text = as_string(node);
  if (text == "none") return std::nullopt;
  return text;
}

// A field's place here is also its index in the array form: ["a",3,"x",false] fills id, count,
// label and flag in turn. Without id or flag the read fails, while an absent count or label stays
// unset. as_u32 yields a bare number, so the table itself turns null into an unset count.
constexpr RecordForm kItemForm{"struct Item",
                               {ArrayLength::Open, UnknownKeys::Refuse},
                               required("id", &Item::id, as_string),
                               field("count", &Item::count, as_u32),
                               field("label", &Item::label, read_label),
                               required("flag", &Item::flag, as_bool)};

// Gives "(read)" for a text that was accepted, so a refusal that stops happening fails with a
// readable mismatch against the expected message.
std::string read_error(const char* text) {
  auto r = read_text(text, kItemForm);
  return r ? "(read)" : json_error_text(r.error());
}

TEST(JsonRecordForm, FillsMembersFromEitherForm) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> count;
    std::optional<std::string> label;
    const char* why;
  };
  // The loop below checks id against "a" and flag against false without asking the case, so a new
  // text has to carry those two values.
  const Case cases[] = {
      {R"({"id":"a","count":3,"label":"x","flag":false})", 3, "x", "object form"},
      {R"(["a",3,"x",false])", 3, "x", "array form, fields in declaration order"},
      {R"({"id":"a","count":null,"flag":false})", std::nullopt, std::nullopt,
       "null unsets an optional member"},
      {R"({"id":"a","label":"none","flag":false})", std::nullopt, std::nullopt,
       "the reader's own optional is kept as it gives it"},
  };
  for (const Case& c : cases) {
    auto item = read_text(c.text, kItemForm);
    ASSERT_TRUE(item) << c.why;
    EXPECT_EQ(item->id, "a") << c.why;
    EXPECT_EQ(item->count, c.count) << c.why;
    EXPECT_EQ(item->label, c.label) << c.why;
    EXPECT_FALSE(item->flag) << c.why;
  }
}

TEST(JsonRecordForm, RefusalsComeInTheRecordsOrder) {
  struct Case {
    const char* text;
    const char* error;
    const char* why;
  };
  // The columns count from 1 and point at the last character of what was refused: in the first
  // text the value "3" covers columns 10 to 12. For a missing field that is the closing bracket or
  // brace, such as column 11 of {"count":3}. An unknown key is refused at the closing quote of the
  // key, before its value.
  const Case cases[] = {
      {R"({"count":"3"})", "invalid type: string \"3\", expected u32 at line 1 column 12",
       "a present field's type before any missing field"},
      {R"({"count":3})", "missing field `id` at line 1 column 11",
       "the first required field missing, in declaration order"},
      {R"(["a"])", "missing field `flag` at line 1 column 5",
       "a short open array leaves the rest missing"},
      {R"({"id":"a","label":null,"flag":true})",
       "invalid type: null, expected a string at line 1 column 22",
       "null goes to a reader that gives the optional itself"},
      {R"({"id":"a","flag":true,"x":1})",
       "unknown field `x`, expected one of `id`, `count`, `label`, `flag` at line 1 column 25",
       "the unknown-key rule names the table's keys"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_error(c.text), c.error) << c.why;
}

// Every field in declaration order, each by its member's type; what is written reads back.
TEST(JsonRecordForm, WritesTheObjectFormInTableOrder) {
  // The label has to be set for the read back: an unset one is written as null, which read_label
  // refuses. The quote inside id checks that escaping and reading undo each other.
  const Item set{"a\"b", 3, "x", false};
  const std::string text = kItemForm.write(set);
  EXPECT_EQ(text, R"({"id":"a\"b","count":3,"label":"x","flag":false})");
  auto back = read_text(text, kItemForm);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->count, set.count);
  EXPECT_EQ(back->label, set.label);
  // Unset optionals declared with field or required still get their key, with null as the value.
  EXPECT_EQ(kItemForm.write(Item{}), R"({"id":"","count":null,"label":null,"flag":true})");
}

enum class Tint : std::uint8_t { Red, Blue };
constexpr std::string_view tint_text(Tint t) { return t == Tint::Red ? "red" : "blue"; }

void write_pair(Writer& out, const std::pair<int, int>& p) {
  out.begin_array().integer(p.first).integer(p.second).end_array();
}

// A record only ever written: every writer the table offers.
struct Shown {
  float f = 0;
  // A fixed array has its two zeros from the start and is written as [0.0,0.0], whereas the empty
  // vector below gives [].
  std::array<float, 2> fs{};
  std::vector<std::optional<double>> times;
  Tint tint = Tint::Red;
  std::optional<Tint> maybe_tint;  // a value's writer, null while unset
  // Written as the number 7 in the second case, not as a character, though its type is one byte
  // wide.
  std::optional<std::uint8_t> hidden;
  std::vector<std::pair<int, int>> pairs;
  Item item;
};

// The third argument, where there is one, writes the member in place of the default for its type.
// text_of(tint_text) serves both the plain Tint and the optional one, and array_of applies
// write_pair to the items of the list. kItemForm, a reading table elsewhere, stands here as a
// writer.
constexpr WriteForm kShownForm{put("f", &Shown::f),
                               put("fs", &Shown::fs),
                               put("times", &Shown::times),
                               put("tint", &Shown::tint, text_of(tint_text)),
                               put("maybeTint", &Shown::maybe_tint, text_of(tint_text)),
                               put_when_set("hidden", &Shown::hidden),
                               put("pairs", &Shown::pairs, array_of(write_pair)),
                               put("item", &Shown::item, kItemForm)};

TEST(JsonWriteForm, WritesEachMemberByItsTypeOrItsWriter) {
  struct Case {
    Shown shown;
    const char* text;
    const char* why;
  };
  // The values are listed by position, so they must follow the member order of Shown. The expected
  // texts are split over two raw literals, which the compiler joins without anything between them.
  const Case cases[] = {
      {Shown{},
       R"({"f":0.0,"fs":[0.0,0.0],"times":[],"tint":"red","maybeTint":null,"pairs":[],)"
       R"("item":{"id":"","count":null,"label":null,"flag":true}})",
       "an unset optional is null, or no key when written only when set"},
      {Shown{1.5F,
             {2.5F, std::nanf("")},
             {1.0, std::nullopt},
             Tint::Blue,
             Tint::Red,
             7,
             {{1, 2}},
             Item{"i", 1, std::nullopt, false}},
       R"({"f":1.5,"fs":[2.5,null],"times":[1.0,null],"tint":"blue","maybeTint":"red",)"
       R"("hidden":7,"pairs":[[1,2]],"item":{"id":"i","count":1,"label":null,"flag":false}})",
       "floats as f32 (null when not finite), lists item by item, a nested form as writer"},
  };
  for (const Case& c : cases) EXPECT_EQ(kShownForm.write(c.shown), c.text) << c.why;
}

struct Listed {
  std::vector<Item> items;
  std::optional<std::string> note;
};
// The same table is given twice, as list items are both read and written by it; kItems itself is
// then passed twice to the field below.
constexpr auto kItems = list_of(kItemForm, kItemForm);
constexpr RecordForm kListedForm{"struct Listed", kOpenRecord,
                                 field("items", &Listed::items, kItems, kItems),
                                 when_set("note", &Listed::note, as_string)};

TEST(JsonRecordForm, ListsAndKeysWrittenWhenSetReadBack) {
  // Leaving note unset tests both directions: write drops the key, and reading the text without it
  // must succeed and leave note unset.
  const Listed listed{{Item{"a", 2, "x", true}}, std::nullopt};
  const std::string text = kListedForm.write(listed);
  EXPECT_EQ(text, R"({"items":[{"id":"a","count":2,"label":"x","flag":true}]})");
  auto back = read_text(text, kListedForm);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->items.size(), 1U);
  EXPECT_EQ(back->items[0].label, "x");
  EXPECT_FALSE(back->note);
  // With note set its key appears, while the empty list is still written as [].
  EXPECT_EQ(kListedForm.write(Listed{{}, "n"}), R"({"items":[],"note":"n"})");
}

}  // namespace
}  // namespace varnell_core::json
