/*
 * Checks the JSON form of catalogue entries, of the registry answer and of frames. Entry tests
 * look up a position with channel_def, convert it with channel_def_json, and compare either parsed
 * values or the dumped text. Frame tests fill a Frame by hand and compare the dump of frame_json.
 * The text comparisons pin key order and number formatting, which comparing values would not show.
 */
#include "normalized/catalogue_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "json/json.h"
#include "normalized/frame_json.h"

namespace varnell_core::normalized {
namespace {

// Keys come back in the object's own iteration order, so comparing the result with a list checks
// order as well as presence.
std::vector<std::string> keys_of(const json::Value& object) {
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  return keys;
}

TEST(CatalogueJson, PositionZeroHasEveryKeyWithAbsentFieldsAsNull) {
  const json::Value entry = channel_def_json(channel_def(0));
  // Answers list keys in byte order.
  EXPECT_EQ(keys_of(entry),
            (std::vector<std::string>{"category", "description", "enumLabels", "formula", "id",
                                      "kind", "label", "labelPt", "max", "min", "provenance",
                                      "requires", "smoothable", "unit", "verification"}));
  EXPECT_EQ(entry["id"], "motion.position.x");
  EXPECT_TRUE(entry["formula"].is_null());
  // An entry without labels still gives an empty array, while a missing formula, min or max gives
  // null.
  EXPECT_EQ(entry["enumLabels"], json::Value::array());
  EXPECT_TRUE(entry["min"].is_null());
  EXPECT_TRUE(entry["max"].is_null());
  EXPECT_EQ(entry["provenance"], "DIRECT");
  EXPECT_EQ(entry["requires"], "packet.A");
  EXPECT_EQ(entry["kind"], "number");
  EXPECT_EQ(entry["verification"], "verified");
  EXPECT_EQ(entry["smoothable"], false);
  EXPECT_EQ(entry["unit"], "m");
  const std::string text = json::dump(entry);
  // rfind with start 0 can only match at index 0, so this is a starts-with test.
  EXPECT_EQ(text.rfind("{\"category\":\"Motion\",", 0), 0u) << text;
  EXPECT_NE(text.find("\"enumLabels\":[],\"formula\":null,"), std::string::npos) << text;
  EXPECT_NE(text.find("\"max\":null,\"min\":null,"), std::string::npos) << text;
}

TEST(CatalogueJson, RangesFormulasAndLabelsOfTellingEntries) {
  const json::Value speed = channel_def_json(channel_def(14));
  // Comparing dumped text shows that the bound is written as a floating-point number: an integer 0
  // would equal 0.0 as a value but dump as "0".
  EXPECT_EQ(json::dump(speed["min"]), "0.0");
  EXPECT_EQ(json::dump(speed["max"]), "95.0");
  const json::Value position = channel_def_json(channel_def(180));
  EXPECT_EQ(json::dump(position["min"]), "1.0");
  EXPECT_TRUE(position["max"].is_null());
  const json::Value ratio = channel_def_json(channel_def(22));
  EXPECT_EQ(json::dump(ratio["max"]), "1.1");
  EXPECT_EQ(ratio["provenance"], "DERIVED");
  EXPECT_TRUE(ratio["formula"].is_string());
  const json::Value packet_type = channel_def_json(channel_def(252));
  EXPECT_EQ(json::dump(packet_type["enumLabels"]), R"(["NONE","A","B","~","C"])");
  EXPECT_EQ(packet_type["provenance"], "SYSTEM");
  EXPECT_EQ(packet_type["kind"], "enum");
  const json::Value surface = channel_def_json(channel_def(100));
  EXPECT_EQ(surface["requires"], "packet.C");
  EXPECT_EQ(surface["verification"], "singleSource");
  EXPECT_EQ(channel_def_json(channel_def(93))["requires"], "packet.TILDE");
  EXPECT_EQ(channel_def_json(channel_def(88))["requires"], "packet.B");
  EXPECT_EQ(channel_def_json(channel_def(88))["smoothable"], true);
}

TEST(CatalogueJson, RegistryAnswerListsAllChannelsInCatalogueOrder) {
  const json::Value answer = registry_request_answer();
  EXPECT_EQ(keys_of(answer), std::vector<std::string>{"channels"});
  const json::Value& channels = answer["channels"];
  ASSERT_TRUE(channels.is_array());
  // This must be an ASSERT: the loop below indexes up to kChannelCount - 1 and would run past a
  // shorter array.
  ASSERT_EQ(channels.size(), kChannelCount);
  for (std::size_t p = 0; p < kChannelCount; ++p) {
    EXPECT_EQ(channels[p]["id"], std::string(kChannelIds[p]));
    EXPECT_EQ(channels[p].size(), 15u);
  }
  EXPECT_EQ(channels[257]["id"], "replay.duration");
}

// Builds the inside of a JSON array without brackets: nulls(3) gives "null,null,null" and nulls(0)
// gives an empty string.
std::string nulls(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += i ? ",null" : "null";
  return out;
}

TEST(FrameJson, ClearedFrameHasAllValuesNull) {
  Frame frame;
  frame.seq = 42;
  frame.t = 1500.0;
  frame.source = 1;
  EXPECT_EQ(json::dump(frame_json(frame)),
            "{\"cap\":0,\"seq\":42,\"source\":1,\"t\":1500.0,\"v\":[" + nulls(258) + "]}");
}

TEST(FrameJson, ValuesKeepTheirPositionsAndNonFiniteTimeIsNull) {
  Frame frame;
  frame.cap = 4;
  frame.t = std::numeric_limits<double>::infinity();
  frame.v[0] = 12.0;
  frame.v[2] = -0.5;
  frame.v[257] = 90000.0;
  const json::Value value = frame_json(frame);
  EXPECT_TRUE(value["t"].is_null());
  EXPECT_EQ(value["cap"], 4);
  ASSERT_EQ(value["v"].size(), kChannelCount);
  // Positions 0 to 2 are written out, 254 nulls cover 3 to 256, and the last value is 257, which
  // makes 258 in all.
  EXPECT_EQ(json::dump(value["v"]), "[12.0,null,-0.5," + nulls(254) + ",90000.0]");
}

}  // namespace
}  // namespace varnell_core::normalized
