/*
 * Checks that lap_list_value puts a laps array into a JSON value beside the members already there,
 * in the order given and not sorted by number.
 */
#include "storage/db/lap_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "json/json.h"

namespace varnell_core::storage::db {
namespace {

TEST(LapListValue, AddsTheLapsInListOrder) {
  json::Value out = {{"other", 1}};
  // NaN has no JSON form, so that time must come out as null.
  const std::vector<LapRef> laps = {{"b", 2, 90'000.5}, {"a", -1, std::nan("")}};
  lap_list_value(out, laps);
  EXPECT_EQ(json::dump(out), R"({"laps":[{"lapId":"b","number":2,"timeMs":90000.5},)"
                             R"({"lapId":"a","number":-1,"timeMs":null}],"other":1})");
}

TEST(LapListValue, AnEmptyListWritesAnEmptyArray) {
  json::Value out;
  lap_list_value(out, {});
  EXPECT_EQ(json::dump(out), R"({"laps":[]})");
}

}  // namespace
}  // namespace varnell_core::storage::db
