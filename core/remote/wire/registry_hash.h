#pragma once

// The text by which a driver recognises an engineer whose channel catalogue differs from
// its own: FNV-1a 64 over every channel id in catalogue order, each followed by a line feed,
// as 16 lower-case hex digits.

#include <span>
#include <string>
#include <string_view>

namespace varnell_core::remote::wire {

// Of the program's own catalogue, computed on each call (an engineer for its hello, the
// driver for every hello it checks).
std::string registry_hash();

// Of any list of ids; an empty one gives the offset basis, "cbf29ce484222325".
std::string registry_hash_of(std::span<const std::string_view> ids);

}  // namespace varnell_core::remote::wire
