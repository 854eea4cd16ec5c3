/*
 * Reads one field "f" from many JSON values through param_str, param_flag and param_count, and
 * checks that a value of the wrong type gives the reader's empty answer: "", false or no count.
 */
#include "app/native/params/params.h"

#include <gtest/gtest.h>

#include "json/json.h"

namespace {

namespace params = varnell_app::native::params;
namespace json = varnell_core::json;

TEST(LenientParams, AMissingOrMistypedFieldNeverFails) {
  // Each row gives the answers of all three readers. A count must be whole, not negative and
  // within 64 bits: 2.0 gives 2 and -0.0 gives 0, but 1.5, -1 and 1e300 give none.
  // 18446744073709551615 is the largest such value and must come back exact, which a double could
  // not hold.
  const struct {
    const char* params;
    const char* text;
    bool flag;
    std::optional<std::uint64_t> count;
  } cases[] = {
      {R"({"f":"abc"})", "abc", false, std::nullopt},
      {R"({"f":""})", "", false, std::nullopt},
      {R"({"f":true})", "", true, std::nullopt},
      {R"({"f":false})", "", false, std::nullopt},
      {R"({"f":"true"})", "true", false, std::nullopt},
      {R"({"f":1})", "", false, 1},
      {R"({"f":0})", "", false, 0},
      {R"({"f":-1})", "", false, std::nullopt},
      {R"({"f":1.5})", "", false, std::nullopt},
      {R"({"f":2.0})", "", false, 2},
      {R"({"f":-0.0})", "", false, 0},
      {R"({"f":1e300})", "", false, std::nullopt},
      {R"({"f":18446744073709551615})", "", false, 18446744073709551615ULL},
      {R"({"f":"7"})", "7", false, std::nullopt},
      {R"({"f":null})", "", false, std::nullopt},
      {R"({"f":[1]})", "", false, std::nullopt},
      {R"({"f":{"f":1}})", "", false, std::nullopt},
      {R"({"g":1})", "", false, std::nullopt},
      {R"({})", "", false, std::nullopt},
      {R"(["f"])", "", false, std::nullopt},
      {R"("f")", "", false, std::nullopt},
      {R"(null)", "", false, std::nullopt},
      {R"(3)", "", false, std::nullopt},
  };
  for (const auto& c : cases) {
    // value() needs text that parses, so a row must be valid JSON even when its root is no object.
    const json::Value v = json::parse(c.params).value();
    EXPECT_EQ(params::param_str(v, "f"), c.text) << c.params;
    EXPECT_EQ(params::param_flag(v, "f"), c.flag) << c.params;
    EXPECT_EQ(params::param_count(v, "f"), c.count) << c.params;
  }
}

}  // namespace
