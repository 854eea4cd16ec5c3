#include <gtest/gtest.h>

#include <limits>

#include "json/json.h"
#include "json/reader_helpers.h"
#include "support/paths.h"

namespace varnell_core::json {
namespace {

// Fuzz finding: the largest float is written as "3.4028235e38", a double just above it, and
// read back as infinity, so a document holding it no longer read back. Doubles up to half a
// float step past the largest float round to it; from there on (the tie included) they are
// infinity, as a float conversion rounds.
TEST(JsonRead, F32ReadsRoundAtTheEdgeOfTheRange) {
  const auto text = varnell_test::read_file(varnell_test::fixture("json/f32_range_edges.json"));
  auto r = read_text(text, [](const Node& n) { return as_array(n, as_f32); });
  ASSERT_TRUE(r.ok()) << json_error_text(r.error());
  constexpr float kMax = std::numeric_limits<float>::max();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const float expected[] = {kMax, -kMax, kMax, kInf, -kInf, kInf};
  ASSERT_EQ(r->size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ((*r)[i], expected[i]) << i;

  auto again = read_text(format_f32(kMax), as_f32);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, kMax);
}

// Records whose writer writes a non-finite float as null read only the numbers that stay
// finite: the same edges, the first three read and the rest refused where they stand.
TEST(JsonRead, FiniteF32RefusesWhatRoundsToInfinity) {
  const auto text = varnell_test::read_file(varnell_test::fixture("json/f32_range_edges.json"));
  const auto root = parse_node(text);
  ASSERT_TRUE(root.ok());
  ASSERT_EQ(root->items.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    auto r = read_text(text, [i](const Node& n) { return as_finite_f32(n.items[i]); });
    if (i < 3) {
      EXPECT_TRUE(r.ok()) << i;
    } else {
      ASSERT_FALSE(r.ok()) << i;
      EXPECT_NE(r.error().message.find("expected a finite f32"), std::string::npos)
          << r.error().message;
    }
  }
}

}  // namespace
}  // namespace varnell_core::json
