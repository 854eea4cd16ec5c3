/*
 * Pins percent_decode as all or nothing: escapes accept hex digits of either case, and one
 * malformed escape refuses the whole text.
 */
#include "codec/percent.h"

#include <gtest/gtest.h>

namespace varnell_core::codec {
namespace {

TEST(PercentDecode, EscapesOfEitherCaseAndNothingForABrokenOne) {
  EXPECT_EQ(percent_decode("/tmp/a%20b%2Fc%2f"), "/tmp/a b/c/");
  EXPECT_EQ(percent_decode(""), "");
  EXPECT_EQ(percent_decode("%00"), std::string(1, '\0'));
  for (const char* broken : {"%", "%4", "a%zz", "%g0", "x%2"})
    EXPECT_FALSE(percent_decode(broken)) << broken;
}

}  // namespace
}  // namespace varnell_core::codec
