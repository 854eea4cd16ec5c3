#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "exports/export_context.h"

namespace varnell_core::exports {

// The suggested file name of an export: "Varnell {game} {track} laps", or with `one_lap`
// "Varnell {game} {track} lap {number}", in which every character other than a letter or
// digit (of any script), "-" and the space becomes "_", runs of spaces become one and the
// ends lose theirs; cut to 100 characters; then "." and `extension`. Pure; any thread.
std::string export_file_name(const ExportContext& context, bool one_lap, std::int32_t lap_number,
                             std::string_view extension);

}  // namespace varnell_core::exports
