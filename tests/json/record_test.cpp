/*
 * Checks the two layers that read a JSON record by a list of names: Fields, which matches the keys
 * of an object, and Record, which also accepts an array under a RecordShape. The checks run inside
 * a reader passed to read_text or read_value, and the tests compare the whole error message.
 * Errors from text end in a line and column, while those from a value tree have no position. The
 * readers return a dummy 0, since the outcome of interest is whether they fail.
 */
#include "json/record.h"

#include <gtest/gtest.h>

#include <array>

namespace varnell_core::json {
namespace {

// The helper below requires indices 0 to 2 of this list, so shortening or reordering it changes
// which missing field is reported.
constexpr std::array<std::string_view, 3> kNames = {"id", "name", "notes"};

std::string record_read_error(std::string_view text, const RecordShape& shape) {
  auto r = read_text(text, [&](const Node& n) {
    // Building the Record checks the shape and the length rule first; require then looks for the
    // three fields by index. The values are never converted, which is why {"id":1,"name":2} gets
    // as far as the missing notes.
    const Record record(n, shape);
    record.require({0, 1, 2});
    return 0;
  });
  return r ? "(read)" : json_error_text(r.error());
}

TEST(JsonFields, RefusingModeNamesTheUnknownKeyAndTheFields) {
  struct Case {
    std::span<const std::string_view> names;
    const char* text;
    const char* error;
  };
  // The wording depends on how many names are allowed: three give a list after "one of", two are
  // joined by "or", one stands alone and none has its own sentence. Keys match by exact case, so
  // Name is unknown beside name.
  const Case cases[] = {
      {kNames, R"({"id":"a","Name":"b"})",
       "unknown field `Name`, expected one of `id`, `name`, `notes` at line 1 column 16"},
      {std::span(kNames).first(2), R"({"x":1})",
       "unknown field `x`, expected `id` or `name` at line 1 column 4"},
      {std::span(kNames).first(1), R"({"x":1})",
       "unknown field `x`, expected `id` at line 1 column 4"},
      {std::span(kNames).first(0), R"({"x":1})",
       "unknown field `x`, there are no fields at line 1 column 4"},
      // Document order: the repeated key comes before the unknown one.
      {kNames, R"({"id":"a","id":"b","x":1})", "duplicate field `id` at line 1 column 14"},
  };
  for (const Case& c : cases) {
    auto r = read_text(c.text, [&](const Node& n) {
      Fields(n, c.names, "a map", UnknownKeys::Refuse);
      return 0;
    });
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(json_error_text(r.error()), c.error);
  }
  // Without a mode argument unknown keys are skipped, so the same text that was refused above is
  // now read.
  auto skipped = read_text(R"({"x":1})", [](const Node& n) {
    Fields(n, kNames);
    return 0;
  });
  EXPECT_TRUE(skipped);
}

// In ["a","b","c",4] the comma after the third element is column 13, and both Exact and Open stop
// there without reading on. They differ on short arrays: Exact reports the length, Open goes on to
// the first missing field.
TEST(JsonRecord, ArrayLengthRules) {
  const RecordShape exact{"struct Patch", kNames, ArrayLength::Exact};
  const RecordShape open{"struct Patch", kNames, ArrayLength::Open};
  EXPECT_EQ(record_read_error(R"(["a","b","c"])", exact), "(read)");
  EXPECT_EQ(record_read_error(R"(["a","b"])", exact),
            "invalid length 2, expected struct Patch with 3 elements at line 1 column 9");
  EXPECT_EQ(record_read_error(R"(["a","b"])", open), "missing field `notes` at line 1 column 9");
  EXPECT_EQ(record_read_error(R"(["a","b","c",4])", exact),
            "trailing characters at line 1 column 13");
  EXPECT_EQ(record_read_error(R"(["a","b","c",4])", open),
            "trailing characters at line 1 column 13");
  EXPECT_EQ(record_read_error("7", open),
            "invalid type: integer `7`, expected struct Patch at line 1 column 1");
  EXPECT_EQ(record_read_error(R"({"id":1,"name":2})", open),
            "missing field `notes` at line 1 column 17");
}

// A record counted `AtMost` reads a short array as Open does and refuses a long one at the
// array, from text and from a value tree alike.
TEST(JsonRecord, AtMostRefusesALongArrayAtTheArray) {
  const RecordShape at_most{"struct Patch", kNames, ArrayLength::AtMost};
  EXPECT_EQ(record_read_error(R"(["a","b"])", at_most), "missing field `notes` at line 1 column 9");
  // The closing bracket is column 15, so the extra elements are passed over and counted before the
  // refusal, unlike the stop at column 13 under Exact and Open.
  EXPECT_EQ(record_read_error(R"(["a","b","c",4])", at_most),
            "invalid length 4, expected struct Patch with 3 elements at line 1 column 15");
  // No require call follows here, so the refusal must come from building the Record.
  auto from_tree = read_value(Value::parse(R"(["a","b","c",4])"), [&](const Node& n) {
    const Record record(n, at_most);
    return 0;
  });
  ASSERT_FALSE(from_tree);
  EXPECT_EQ(json_error_text(from_tree.error()),
            "invalid length 4, expected struct Patch with 3 elements");
}

// Read from a value tree (request params), an array too long says how long it was; one field
// short of a one-field record is "with 1 element".
TEST(JsonRecord, ValueTreeLengthTexts) {
  constexpr std::array<std::string_view, 1> kOne = {"id"};
  const RecordShape one{"struct One", kOne, ArrayLength::Exact};
  const RecordShape exact{"struct Patch", kNames, ArrayLength::Exact};
  const auto error_of = [](const char* text, const RecordShape& shape) {
    auto r = read_value(Value::parse(text), [&](const Node& n) {
      const Record record(n, shape);
      return 0;
    });
    return r ? std::string("(read)") : json_error_text(r.error());
  };
  // Exact has two wordings here: an array that is too short names the struct and its length, one
  // that is too long gets a general text without the struct's name.
  EXPECT_EQ(error_of("[]", one), "invalid length 0, expected struct One with 1 element");
  EXPECT_EQ(error_of(R"(["a","b"])", one), "invalid length 2, expected fewer elements in array");
  EXPECT_EQ(error_of(R"(["a","b","c",4,5])", exact),
            "invalid length 5, expected fewer elements in array");
  EXPECT_EQ(error_of(R"(["a"])", one), "(read)");
}

}  // namespace
}  // namespace varnell_core::json
