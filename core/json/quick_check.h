#pragma once

#include <string_view>

namespace varnell_core::json::detail {

// A fast first pass of `check` over the same grammar: large documents (dashboards of tens of
// megabytes) are mostly valid, and this answers them several times faster than the full
// grammar. It never builds a message: anything but `Valid` sends the text to the full pass,
// which gives the exact error and place. `Unsure` is a number whose range only a conversion
// can tell (one near the largest double).
enum class QuickVerdict { Valid, Invalid, Unsure };

QuickVerdict quick_check(std::string_view text);

}  // namespace varnell_core::json::detail
