#include "json/record_form.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace varnell_core::json {
namespace {

struct Item {
  std::string id;
  std::optional<std::uint32_t> count;
  std::optional<std::string> label;  // read by a reader that gives the optional itself
  bool flag = true;
};

// "none" for a missing label, the text otherwise; null is refused like any non-string.
std::optional<std::string> read_label(const Node& node) {
  const std::string text = as_string(node);
  if (text == "none") return std::nullopt;
  return text;
}

constexpr RecordForm kItemForm{"struct Item",
                               {ArrayLength::Open, UnknownKeys::Refuse},
                               required("id", &Item::id, as_string),
                               field("count", &Item::count, as_u32),
                               field("label", &Item::label, read_label),
                               required("flag", &Item::flag, as_bool)};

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
  const Item set{"a\"b", 3, "x", false};
  const std::string text = kItemForm.write(set);
  EXPECT_EQ(text, R"({"id":"a\"b","count":3,"label":"x","flag":false})");
  auto back = read_text(text, kItemForm);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->count, set.count);
  EXPECT_EQ(back->label, set.label);
  EXPECT_EQ(kItemForm.write(Item{}), R"({"id":"","count":null,"label":null,"flag":true})");
}

}  // namespace
}  // namespace varnell_core::json
