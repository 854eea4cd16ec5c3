#pragma once

// The journal form of the storage messages: "gt7.pending.json" holds the writer's queue as
// one compact JSON array, each message externally tagged ({"Lap":{…}}, the bare "Retry"),
// members snake_case; "gt7.rejected.jsonl" holds one such message a line. A lap's blobs go
// in as arrays of byte values, written and read as bytes: a journal of many laps never
// becomes a tree of numbers. Pure functions; any thread.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "engine/writer/storage_msg.h"
#include "json/json_fwd.h"

namespace varnell_core::engine::writer {

// Appends one message's journal JSON to `out`. Barrier and Snapshot have none: "the enum
// variant StorageMsg::Barrier cannot be serialized" (and Snapshot's), `out` unchanged. A
// lap's samples or trace that do not encode are written null.
Status<> write_storage_msg(const StorageMsg& message, std::string& out);

// The whole queue, front to back, as one compact array; the first message that cannot be
// written fails it.
Result<std::string> write_journal(const std::deque<StorageMsg>& queue);

// Reads a journal: one JSON array (nesting at most 128 levels, only white space after it)
// of messages in their journal form. Any fault fails the whole journal with the JSON kit's
// message and its position (json_error_text gives "… at line L column C").
Result<std::vector<StorageMsg>, json::Error> read_journal(std::string_view text);

// The readers of one journal element and of a Lap's two blob members, each over the text of
// that one value (the element at its opening brace, or the member's value):
// - the element's single key names the variant ("Race", "Context", "Session", "Lap",
//   "Recording", "Track", "End"; "Retry" with null); its value holds the fields in any order
//   (unknown keys skipped, a repeated one refused) or as an array of exactly their number in
//   the journal's order; every field is required but `category` (none when absent) and
//   `completed_ms` (0 when absent);
// - samples: null, or a byte array that decodes as a samples blob ("invalid pending
//   samples");
// - trace: null, or [byte array, analysis] whose blob decodes ("invalid pending trace").
Result<StorageMsg, json::Error> deserialize_storage_msg(std::string_view element);
Result<std::optional<std::vector<model::LapSample>>, json::Error> read_journal_samples(
    std::string_view value);
Result<std::optional<storage::laps::LapDetail>, json::Error> read_journal_trace(
    std::string_view value);

}  // namespace varnell_core::engine::writer
