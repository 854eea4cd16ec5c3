#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

// A document is stored as the text the web interface sent, on the one condition that it is
// one well-formed JSON value; it is never interpreted. Any thread.
namespace varnell_core::documents {

// The largest document a save accepts (32 MiB pass) and a read takes: a larger file placed
// in the folder (the store never writes one) counts as unreadable, so it is not read whole
// at every start.
inline constexpr std::size_t kMaxDocumentBytes = 33'554'432;

// Passes when `text` is one JSON value with only white space around it, nested less than
// 128 deep; otherwise the JSON reader's message with its position ("trailing characters at
// line 1 column 4"). Builds nothing.
Status<> check_json_document(std::string_view text);

// The text of folder/name when it reads and is valid JSON, else of the first of its copies
// ".bak1" .. ".bak5" that does; none when no file qualifies.
std::optional<std::string> read_json_document(const std::filesystem::path& folder,
                                              std::string_view name);

}  // namespace varnell_core::documents
