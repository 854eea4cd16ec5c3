#pragma once

// The JSON form of a recording's metadata block. Any thread.

#include <cstdint>
#include <span>
#include <string>

#include "base/result.h"
#include "json/json_fwd.h"
#include "recorder/file/recording.h"

namespace varnell_core::recorder::file {

// Compact JSON, the eleven keys in declaration order, `category` null when absent.
std::string recording_meta_json(const RecordingMeta& meta);

// Reads the block (only white space may follow the object): every key required except
// `game` (missing: "gt7") and `category` (missing or null: none); unknown keys skipped, a
// repeated key refused; integers at their exact widths.
Result<RecordingMeta, json::Error> read_recording_meta(std::span<const std::uint8_t> bytes);

}  // namespace varnell_core::recorder::file
