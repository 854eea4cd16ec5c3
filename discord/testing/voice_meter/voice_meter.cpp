/*
 * Feeds opened payloads through one Opus decoder, appends the sound to a buffer that grows for the
 * meter's whole life, and sums up each burst in a report. `packet` does the work: a payload that
 * decodes opens or extends a burst, silence frames count toward its end, and the frame that ends
 * it computes the figures and resets the burst's counters. `burst_report_json` then puts a report
 * in its JSON form. Nothing here locks, so calls must not overlap.
 */
#include "discord/testing/voice_meter/voice_meter.h"

#include <opus.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace varnell_discord::testing::voice_meter {
namespace {

constexpr std::array<std::uint8_t, 3> kSilenceFrame{0xF8, 0xFF, 0xFE};
constexpr int kSilenceToEnd = 5;
// Opus's longest frame: 120 ms at 48 kHz.
constexpr int kMaxFrameSamples = 5760;

// The four-iterator std::equal compares lengths too, so an empty or longer payload is not silence.
bool is_silence(std::span<const std::uint8_t> opus) {
  return std::equal(opus.begin(), opus.end(), kSilenceFrame.begin(), kSilenceFrame.end());
}

double p99(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(0.99 * static_cast<double>(values.size() - 1))];
}

}  // namespace

varnell_core::json::Value burst_report_json(const BurstReport& report) {
  varnell_core::json::Value received = varnell_core::json::Value::object();
  received["durationMs"] = report.durationMs;
  received["gapP99Ms"] = report.gapP99Ms;
  received["packets"] = report.packets;
  received["rms"] = report.rms;
  received["silenceFrames"] = report.silenceFrames;
  received["speaking"] = report.speaking;
  varnell_core::json::Value voice = varnell_core::json::Value::object();
  voice["received"] = std::move(received);
  varnell_core::json::Value out = varnell_core::json::Value::object();
  out["voice"] = std::move(voice);
  return out;
}

void VoiceMeter::Close::operator()(OpusDecoder* decoder) const { opus_decoder_destroy(decoder); }

VoiceMeter::VoiceMeter() {
  int error = OPUS_OK;
  decoder_.reset(opus_decoder_create(48'000, 2, &error));
  if (!decoder_ || error != OPUS_OK) throw std::runtime_error("opus decoder could not start");
}

VoiceMeter::~VoiceMeter() = default;

void VoiceMeter::speaking() { speaking_seen_ = true; }

std::optional<BurstReport> VoiceMeter::packet(Clock::time_point at,
                                              std::span<const std::uint8_t> opus) {
  if (is_silence(opus)) {
    if (packets_ == 0) return std::nullopt;  // silence outside a burst
    // Only a decoded packet sets the count back, so a pause of up to four silence frames stays
    // inside the burst.
    if (++silence_ < kSilenceToEnd) return std::nullopt;
    BurstReport report;
    report.packets = packets_;
    const std::span<const std::int16_t> sound(decoded_.data() + burst_start_,
                                              decoded_.size() - burst_start_);
    // Samples of both channels are halved, then divided by 48 per millisecond: 1920 samples are
    // 960 per channel, 20 ms. Silence frames are never decoded and add nothing.
    report.durationMs = static_cast<double>(sound.size() / 2) / 48.0;
    double sum = 0;
    for (const std::int16_t sample : sound) sum += (sample / 32768.0) * (sample / 32768.0);
    report.rms = sound.empty() ? 0 : std::sqrt(sum / static_cast<double>(sound.size()));
    std::vector<double> gaps;
    // A burst of one packet has no gap, and `p99` then gives 0.
    for (std::size_t at_gap = 1; at_gap < times_.size(); ++at_gap)
      gaps.push_back(
          std::chrono::duration<double, std::milli>(times_[at_gap] - times_[at_gap - 1]).count());
    report.gapP99Ms = p99(std::move(gaps));
    report.silenceFrames = silence_;
    report.speaking = speaking_seen_;
    // With no packets counted, further silence frames are ignored until audio opens the next
    // burst.
    packets_ = 0;
    silence_ = 0;
    times_.clear();
    burst_start_ = decoded_.size();
    return report;
  }
  std::array<std::int16_t, 2 * kMaxFrameSamples> pcm{};
  // The size passed is per channel, which is why the buffer holds twice as many samples.
  const int samples = opus_decode(decoder_.get(), opus.data(), static_cast<opus_int32>(opus.size()),
                                  pcm.data(), kMaxFrameSamples, 0);
  if (samples < 0) return std::nullopt;  // not Opus: not the bot's audio
  if (packets_ == 0) burst_start_ = decoded_.size();
  ++packets_;
  silence_ = 0;
  times_.push_back(at);
  decoded_.insert(decoded_.end(), pcm.begin(), pcm.begin() + 2 * samples);
  return std::nullopt;
}

}  // namespace varnell_discord::testing::voice_meter
