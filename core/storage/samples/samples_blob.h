#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "json/json_fwd.h"
#include "model/lap_sample.h"

// The lap samples blob: the one stored form of a lap's raw samples (the `samples` column of
// stored_laps, the writer's journal, shared-session files, backups). A raw DEFLATE stream
// (level 6) over the payload
//   u8 format (2 written; 1 read too) | u32 LE count | count records of 56 (52 in format 1) bytes.
// Pure functions; any thread.
namespace varnell_core::storage::samples {

inline constexpr std::size_t kMaxBlobSamples = 216'000;
inline constexpr std::size_t kRecordBytes = 56;    // format 2
inline constexpr std::size_t kRecordBytesV1 = 52;  // format 1: no lap fraction
inline constexpr std::size_t kMaxPayloadBytes = 5 + kMaxBlobSamples * kRecordBytes;

// What a decoded blob may hold, whatever its count says: the most samples a live lap
// records. Checked from the payload's header before the rest is inflated.
inline constexpr std::size_t kMaxDecodedSamples = 108'000;

// Whether the blob's header (inflated alone) counts more than kMaxDecodedSamples samples;
// false for a blob whose header cannot be read.
bool is_oversized_lap_samples(std::span<const std::uint8_t> blob);

// The samples the blob's header counts (inflated alone, so a prefix of the blob will do);
// none when it cannot be read or counts more than kMaxDecodedSamples.
std::optional<std::size_t> lap_samples_count(std::span<const std::uint8_t> blob);

// The uncompressed payload in format 2 (exactly 5 + 56 * count bytes).
std::vector<std::uint8_t> encode_lap_samples_payload(std::span<const model::LapSample> samples);

// The blob in format 2. An internal compressor failure gives an empty blob (which decodes
// to none). Does not check the 216,000-sample limit: writers keep below it.
std::vector<std::uint8_t> encode_lap_samples(std::span<const model::LapSample> samples);

// The samples in stored order, or none when the bytes are not a readable blob (corrupt or
// truncated stream, unknown format, count above kMaxDecodedSamples, length not matching the
// count). Inflates the header first, then at most the payload its count allows. Never fails
// loudly.
std::optional<std::vector<model::LapSample>> decode_lap_samples(std::span<const std::uint8_t> blob);

// The same checks on an already inflated payload (its count up to kMaxBlobSamples).
std::optional<std::vector<model::LapSample>> decode_lap_samples_payload(
    std::span<const std::uint8_t> payload);

// The JSON form of one sample (the `lap_samples` answer): snake_case keys (printed in byte
// order), every float widened exactly to a double, non-finite values (also inside
// tyre_temp) as null, lap_fraction null when absent.
json::Value lap_sample_value(const model::LapSample& sample);

}  // namespace varnell_core::storage::samples
