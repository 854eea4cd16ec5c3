#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/ears/ears.h"

namespace varnell_app::ears {

inline constexpr std::uint64_t kMinModelBytes = 10'000'000;
inline constexpr std::size_t kDownloadChunkBytes = 262'144;
inline constexpr std::string_view kIncompleteDownload = "incomplete download";
inline constexpr std::string_view kChecksumMismatch = "speech model checksum mismatch";
inline constexpr std::string_view kDownloadTooLarge = "speech model download too large";

// `max_prepare`: from "missing" or "error" the status becomes "downloading" (got and total 0,
// error cleared) and the download thread starts; "downloading" and "ready" stay as they are.
// Returns the status at that moment. Request workers.
SpeechModelStatus prepare_speech_model(Ears& ears);

// The download thread's body: GET the source's URL into "<model>.part" in the models folder
// (created with its parents), then rename it to the model. Fails with the client's text, the
// file system's, "incomplete download" (fewer than 10,000,000 bytes, a count other than a
// announced length, or a body cut short; the ".part" file is deleted), "speech model
// download too large" (a length above the source's max_bytes announced, refused before
// anything is written, or a body that passes it, cut and deleted), "speech model checksum
// mismatch" or "speech model could not be loaded" (no model's layout, model_header.h; both
// deleted). Reports only through the status: "ready", or "error" with the text and the
// warning "speech model download: <text>".
void download_speech_model(Ears& ears);

// The value of a "content-length" header: a decimal number, one leading "+" allowed, white
// space around it ignored; none when unreadable.
std::optional<std::uint64_t> read_content_length(std::string_view value);

}  // namespace varnell_app::ears
