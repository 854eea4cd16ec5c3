/*
 * Checks the helpers that request handlers use to read their parameters. Optional readers answer
 * with a fallback (null pointer, empty text, no value or the Gt7 game) where the required ones
 * return an error naming the key. Further tests cover records read field by field, map points
 * filtered out of untrusted arrays, and the size limits for documents and session files. The
 * functions work on their arguments alone, so no test needs a data directory or any order of
 * calls.
 */
#include "bridge/params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace varnell_core::bridge {
namespace {

// For literals known to be valid JSON; value() has no tree to return if the text does not parse.
json::Value parse(std::string_view text) { return json::parse(text).value(); }

TEST(Params, ParamsThatAreNoObjectHaveNoParameters) {
  // The array holds the words "game" and "f1", yet the game stays Gt7: elements of an array are
  // not taken for key and value.
  for (const char* text : {"null", "[\"game\", \"f1\"]", "42", "\"name\""}) {
    const json::Value params = parse(text);
    EXPECT_EQ(param(params, "name"), nullptr) << text;
    EXPECT_EQ(text_param(params, "name"), "") << text;
    EXPECT_EQ(required_text_param(params, "name").error(), "missing name") << text;
    EXPECT_EQ(required_int_param(params, "id").error(), "missing or invalid id") << text;
    EXPECT_EQ(request_game(params), model::GameId::Gt7) << text;
  }
}

TEST(Params, RequestGameFallsBackToGt7WithoutFailing) {
  struct Case {
    const char* params;
    model::GameId expected;
  };
  // Besides plain text, an object whose single key is the game's name is accepted. Names must
  // match exactly: "F1" in capitals and "ac " with a trailing blank fall back to Gt7 just as an
  // unknown name does.
  const Case cases[] = {
      {R"({"game":"f1"})", model::GameId::F1},
      {R"({"game":"iracing"})", model::GameId::IRacing},
      {R"({"game":{"acevo":null}})", model::GameId::AcEvo},
      {R"({"game":"F1"})", model::GameId::Gt7},
      {R"({"game":7})", model::GameId::Gt7},
      {R"({"game":"ac "})", model::GameId::Gt7},
      {R"({"game":"nosuch"})", model::GameId::Gt7},
      {R"({"game":null})", model::GameId::Gt7},
      {R"({})", model::GameId::Gt7},
  };
  for (const auto& c : cases) EXPECT_EQ(request_game(parse(c.params)), c.expected) << c.params;
}

TEST(Params, TextParamIsEmptyForOtherTypes) {
  const json::Value params = parse(R"({"a":"text","n":5,"o":{},"z":null})");
  EXPECT_EQ(text_param(params, "a"), "text");
  for (const char* key : {"n", "o", "z", "missing"}) EXPECT_EQ(text_param(params, key), "") << key;
}

TEST(Params, RequiredTextParamTrimsOnlyForTheEmptinessCheck) {
  struct Case {
    const char* params;
    const char* expected;  // nullptr: fails
  };
  // " a b " comes back with its outer blanks, because trimming only decides whether anything is
  // left. The ideographic and no-break spaces count as blank too, so a text made only of them is
  // missing.
  const Case cases[] = {
      {R"({"name":" a b "})", " a b "}, {R"({"name":"x"})", "x"},
      {R"({"name":"   "})", nullptr},   {R"({"name":"\u3000\u00a0\t"})", nullptr},
      {R"({"name":""})", nullptr},      {R"({"name":5})", nullptr},
      {R"({"other":"x"})", nullptr},
  };
  for (const auto& c : cases) {
    auto result = required_text_param(parse(c.params), "name");
    if (c.expected) {
      ASSERT_TRUE(result.ok()) << c.params;
      EXPECT_EQ(*result, c.expected);
    } else {
      ASSERT_FALSE(result.ok()) << c.params;
      EXPECT_EQ(result.error(), "missing name");
    }
  }
}

// The numbers sit on the edges of the signed range: "over" is 2^63, one more than the largest
// value. 5.0 is refused although it is whole, since it is written as a float, and neither "5" nor
// true is converted.
TEST(Params, RequiredIntParamTakesSigned64BitIntegersOnly) {
  const json::Value params = parse(R"({"neg":-5,"big":9223372036854775807,
      "min":-9223372036854775808,"over":9223372036854775808,"float":5.0,"text":"5","b":true})");
  EXPECT_EQ(*required_int_param(params, "neg"), -5);
  EXPECT_EQ(*required_int_param(params, "big"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(*required_int_param(params, "min"), std::numeric_limits<std::int64_t>::min());
  for (const char* key : {"over", "float", "text", "b", "missing"})
    EXPECT_EQ(required_int_param(params, key).error(), std::string("missing or invalid ") + key);
}

TEST(Params, OptionalIntParamIsNothingWhereTheRequiredOneFails) {
  const json::Value parsed =
      parse(R"({"neg":-5,"seven":7,"over":9223372036854775808,"float":5.0})");
  const json::Value built = json::Value{{"seven", 7}};  // signed in a tree built in code
  EXPECT_EQ(optional_int_param(parsed, "neg"), -5);
  EXPECT_EQ(optional_int_param(parsed, "seven"), 7);
  EXPECT_EQ(optional_int_param(built, "seven"), 7);
  for (const char* key : {"over", "float", "missing"})
    EXPECT_EQ(optional_int_param(parsed, key), std::nullopt) << key;
}

struct Range {
  std::uint32_t from = 0;
  std::uint32_t to = 0;
};
constexpr std::string_view kRangeFields[] = {"from", "to"};
// The braced list is evaluated from left to right, so with both fields absent the error would
// concern "from" first.
Range read_range(const json::Node& node) {
  json::Fields fields(node, kRangeFields, "struct Range");
  return {fields.require("from", json::as_u32), fields.require("to", json::as_u32)};
}

// The unlisted key "extra" does not make the record fail. The error must equal the bare message
// exactly, so an appended line and column would break the test.
TEST(Params, RecordParamErrorsCarryNoPosition) {
  auto ok = record_param(parse(R"({"from":1,"to":2,"extra":0})"), read_range);
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ(ok->to, 2u);
  auto missing = record_param(parse(R"({"from":1})"), read_range);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "missing field `to`");
}

// A pair is made of the first two elements: [5, 6, 7] gives {5, 6}, while [3] is too short and
// ["a", 4] has no number in front. Unfit elements are skipped without disturbing the order of the
// others.
TEST(TrackMapPoints, KeepsPairsOfFiniteNumbersInOrder) {
  const json::Value value = parse(R"([[1, 2], [3], ["a", 4], [5, 6, 7], [-1.5, 1e3], 8, null])");
  EXPECT_EQ(track_map_points(&value, kMaxMapPoints),
            (std::vector<MapPoint>{{1, 2}, {5, 6}, {-1.5, 1000}}));

  // Built in code because JSON text has no notation for NaN or infinity.
  json::Value non_finite = json::Value::array();
  non_finite.push_back({std::nan(""), 1.0});
  non_finite.push_back({1.0, std::numeric_limits<double>::infinity()});
  non_finite.push_back({3, 4});
  EXPECT_EQ(track_map_points(&non_finite, kMaxMapPoints), (std::vector<MapPoint>{{3, 4}}));

  const json::Value object = parse(R"({"0":[1,2]})");
  EXPECT_TRUE(track_map_points(&object, kMaxMapPoints).empty());
  EXPECT_TRUE(track_map_points(nullptr, kMaxMapPoints).empty());
}

TEST(TrackMapPoints, ExaminesAtMostTheLimitOfElements) {
  json::Value many = json::Value::array();
  for (int i = 0; i < 6000; ++i) many.push_back({i, -i});
  const auto points = track_map_points(&many, kMaxMapPoints);
  ASSERT_EQ(points.size(), 5000u);
  // Counting starts at 0, so the 5,000th point is {4999, -4999}; the remaining 1,000 are dropped
  // from the end.
  EXPECT_EQ(points.back(), (MapPoint{4999, -4999}));

  // Skipped elements count towards the limit too.
  const json::Value mixed = parse(R"([[1], [2], [3, 3], [4, 4]])");
  // With a limit of 3, the elements [1], [2] and [3, 3] are examined and [4, 4] is never reached,
  // so one point remains rather than two.
  EXPECT_EQ(track_map_points(&mixed, 3), (std::vector<MapPoint>{{3, 3}}));
}

// The guards look at the length in bytes alone; a run of "x" is no JSON document and still passes
// at the limit. The limits are 32 * 1024 * 1024 and 64 * 1024 * 1024 bytes.
TEST(SizeGuards, ExactLimitPassesOneByteMoreFails) {
  std::string text(kMaxDocumentBytes, 'x');
  EXPECT_EQ(kMaxDocumentBytes, 33'554'432u);
  EXPECT_TRUE(check_document_size(text).ok());
  text.push_back('x');
  EXPECT_EQ(check_document_size(text).error(), "document is too large");

  text.assign(kMaxSessionFileBytes, 'x');
  EXPECT_EQ(kMaxSessionFileBytes, 67'108'864u);
  EXPECT_TRUE(check_session_file_size(text).ok());
  text.push_back('x');
  EXPECT_EQ(check_session_file_size(text).error(), "the session file is too large");
}

}  // namespace
}  // namespace varnell_core::bridge
