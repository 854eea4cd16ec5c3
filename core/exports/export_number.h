#pragma once

#include <cstddef>
#include <string>

// The number form of the lap exports. Pure functions; any thread.
namespace varnell_core::exports {

// The nearest f32 of a double; beyond the f32 range ±infinity (the plain conversion of such
// a double is undefined).
float to_f32(double value);

// Empty for a value that is not finite; else the float's exact value rounded to four
// decimals (ties to even), trailing zeros and a trailing point removed, "-0" written "0":
// 3.0 gives "3", 12.5 "12.5", 2.25 "2.25", -0.00004 "0".
std::string format_export_number(float value);
// The same text (nothing for a value that is not finite) written at `at`, which has room for
// kMaxExportNumberChars; returns its end.
inline constexpr std::size_t kMaxExportNumberChars = 48;  // sign, 39 digits, point, 4 decimals
char* write_export_number(char* at, float value);

}  // namespace varnell_core::exports
