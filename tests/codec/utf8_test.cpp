#include "codec/utf8.h"

#include <gtest/gtest.h>

#include <string_view>

namespace codec = varnell_core::codec;

namespace {

TEST(Utf8, AcceptsWellFormedText) {
  using namespace std::string_view_literals;
  const std::string_view cases[] = {"",
                                    "vehicle.speed",
                                    "pneu dianteiro",
                                    "\xC3\xA9",
                                    "\xE2\x82\xAC",
                                    "\xED\x9F\xBF",
                                    "\xEF\xBF\xBF",
                                    "\xF0\x90\x80\x80",
                                    "\xF4\x8F\xBF\xBF",
                                    "a\0b"sv};
  for (std::string_view ok : cases) EXPECT_TRUE(codec::is_valid_utf8(ok)) << ok;
}

TEST(Utf8, RefusesIllFormedText) {
  for (std::string_view bad : {
           "\x80",              // lone continuation byte
           "\xC3",              // truncated pair
           "\xC0\xAF",          // overlong '/'
           "\xC1\xBF",          // overlong
           "\xE0\x80\xAF",      // overlong three-byte form
           "\xED\xA0\x80",      // surrogate U+D800
           "\xE2\x82",          // truncated triple
           "\xF0\x80\x80\x80",  // overlong four-byte form
           "\xF4\x90\x80\x80",  // above U+10FFFF
           "\xF5\x80\x80\x80",  // invalid lead byte
           "\xFF",              //
           "ok\xE2\x28\xA1",    // bad continuation after good text
       })
    EXPECT_FALSE(codec::is_valid_utf8(bad));
}

}  // namespace
