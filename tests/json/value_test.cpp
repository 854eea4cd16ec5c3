/*
 * Pins down how Value behaves as a container: comparison, building from braces, subscripts,
 * lookups, conversions and its two text layouts. Many checks go through the free dump, whose text
 * shows the structure and the member order at once. Objects keep their members sorted by the bytes
 * of the key, so the expected texts follow that order and not the order of insertion.
 */
#include "json/value.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "json/json.h"

namespace varnell_core::json {
namespace {

TEST(JsonValue, NumberKindsCompareByValue) {
  struct Case {
    Value a;
    Value b;
    bool equal;
    const char* why;
  };
  const Case cases[] = {
      {Value(5), Value(5u), true, "signed and unsigned integers of one value"},
      {Value(5), Value(5.0), true, "an integer and a float of one value"},
      {Value(5u), Value(5.5), false, "a float with a fraction"},
      {Value(-1), Value(1u), false, "a negative and a positive integer"},
      {Value(true), Value(1), false, "a boolean is no number"},
      {Value("5"), Value(5), false, "a text is no number"},
      {Value(nullptr), Value(), true, "null"},
      {Value::array(), Value::object(), false, "an empty array is no empty object"},
      {Value{{"a", 1}, {"b", 2}}, Value{{"b", 2u}, {"a", 1.0}}, true, "members in any order"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.a == c.b, c.equal) << c.why;
  // Equal numbers can still differ in type: parsing 7 gives the unsigned kind, while an int in
  // code gives the signed one. Code that branches on type() has to allow for both.
  EXPECT_EQ(parse("7").value().type(), Value::value_t::number_unsigned);
  EXPECT_EQ(parse("-7").value().type(), Value::value_t::number_integer);
  EXPECT_EQ(Value(7).type(), Value::value_t::number_integer);
}

TEST(JsonValue, InitializerListsMakeObjectsOfPairsAndArraysOtherwise) {
  // A braced list becomes an object when its items are pairs that start with a string. One item
  // such as {2, 2} breaks that and turns the whole list into an array, and Value::array forces an
  // array even where the pairs would qualify.
  EXPECT_TRUE((Value{{"a", 1}, {"b", 2}}).is_object());
  EXPECT_TRUE((Value{{"a", 1}, {2, 2}}).is_array());
  EXPECT_TRUE((Value{1, 2, 3}).is_array());
  EXPECT_TRUE(Value::array({{"a", 1}}).is_array());
  // Empty braces mean null, so an empty array or object has to be asked for by name.
  EXPECT_EQ(dump(Value{{"k", {}}}), R"({"k":null})");
  EXPECT_EQ(dump(Value{{"k", Value::array()}, {"o", Value::object()}}), R"({"k":[],"o":{}})");
}

TEST(JsonValue, SubscriptCreatesWhatItNamesAndKeysStayInByteOrder) {
  Value v;
  v["b"] = 1;
  v["B"] = 2;
  // Null turns into whatever the subscript needs: a and x become objects, and index 2 makes an
  // array whose places 0 and 1 are filled with null.
  v["a"]["x"][2] = true;
  v["b"] = 3;  // a key set twice keeps the later value
  EXPECT_EQ(dump(v), R"({"B":2,"a":{"x":[null,null,true]},"b":3})");
  std::vector<std::string> keys;
  for (auto it = v.begin(); it != v.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "b"}));
  // A member keeps its address while others are added.
  Value& a = v["a"];
  // The new keys k0 to k99 sort after a and b; the reference taken before the loop must still name
  // the same member afterwards.
  for (int i = 0; i < 100; ++i) v["k" + std::to_string(i)] = i;
  EXPECT_TRUE(a.is_object());
  EXPECT_EQ(&a, &v["a"]);
}

TEST(JsonValue, LookupsOfWhatIsMissing) {
  const Value v = {{"a", 1}, {"s", "x"}};
  // v is const, so a missing key reads as null and adds nothing, in contrast to the creating
  // subscript of a mutable Value. at throws for the same key, and value returns the given default.
  EXPECT_TRUE(v["missing"].is_null());
  EXPECT_EQ(v.find("missing"), v.end());
  EXPECT_TRUE(v.contains("a"));
  EXPECT_EQ(v.value("a", 0), 1);
  EXPECT_EQ(v.value("missing", std::string("d")), "d");
  EXPECT_EQ(v.value("missing", "d"), "d");
  EXPECT_THROW((void)v.at("missing"), std::exception);
  EXPECT_THROW((void)v["s"].get<int>(), std::exception);
  EXPECT_THROW((void)Value(1.5).get<std::string>(), std::exception);
  // Converting between numbers is lenient: the fraction is cut off, so 2.75 gives 2, and true
  // gives 1. Text to number and number to text throw instead.
  EXPECT_EQ(Value(2.75).get<int>(), 2);
  EXPECT_EQ(Value(true).get<int>(), 1);
  // Null counts as empty, while a single number counts as one element.
  EXPECT_EQ(Value(nullptr).size(), 0u);
  EXPECT_EQ(Value(3).size(), 1u);
}

TEST(JsonValue, ContainersConvertBothWays) {
  const std::vector<double> points = {1.5, 2.0};
  const std::map<std::string, int> counts = {{"z", 1}, {"a", 2}};
  EXPECT_EQ(dump(Value(points)), "[1.5,2.0]");
  EXPECT_EQ(dump(Value(counts)), R"({"a":2,"z":1})");
  EXPECT_EQ(Value(points).get<std::vector<double>>(), points);
  Value list = Value::array();
  list.push_back(1);
  list.emplace_back("two");
  // The argument is an index: removing place 0 from [1,"two"] leaves the text.
  list.erase(0);
  EXPECT_EQ(dump(list), R"(["two"])");
}

TEST(JsonValue, ItemsBindKeyAndValue) {
  const Value v = {{"b", 2}, {"a", 1}};
  std::string seen;
  // Appends in iteration order, so the result also shows that a comes before b although b was
  // given first.
  for (const auto& [key, value] : v.items()) seen += key + "=" + std::to_string(value.get<int>());
  EXPECT_EQ(seen, "a=1b=2");
}

TEST(JsonValue, OwnDumpKeepsTheLibraryNumberLayout) {
  // json::dump is the program's text; Value::dump keeps the layout tests and tools knew.
  const Value v = {{"big", 1e21}, {"small", 1.5e-7}, {"whole", 12.0}, {"n", -3}};
  // The layouts differ in the exponent: the member function writes a plus sign and at least two
  // digits, 1e+21 and 1.5e-07, where the free dump writes 1e21 and 1.5e-7.
  EXPECT_EQ(v.dump(), R"({"big":1e+21,"n":-3,"small":1.5e-07,"whole":12.0})");
  EXPECT_EQ(dump(v), R"({"big":1e21,"n":-3,"small":1.5e-7,"whole":12.0})");
  EXPECT_EQ(Value::array({1, 2}).dump(2), "[\n  1,\n  2\n]");
}

TEST(JsonValue, PointerAssignsDeepMembers) {
  Value v = {{"laps", Value::array({Value::object()})}};
  // The path steps through the key laps and array index 0 to an empty object, where the assignment
  // creates samples.
  v[Value::json_pointer("/laps/0/samples")] = "x";
  EXPECT_EQ(dump(v), R"({"laps":[{"samples":"x"}]})");
}

}  // namespace
}  // namespace varnell_core::json
