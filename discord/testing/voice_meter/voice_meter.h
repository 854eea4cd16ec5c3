#pragma once

// What the fake voice server hears of the bot: each opened RTP payload decoded with Opus
// (48 kHz stereo) and measured per burst, a burst being the audio packets up to the silence
// frames that end it. The fake reports each burst as one line and may keep the decoded sound
// for a WAV file. Owned by the fake's receiving thread.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "json/value.h"

struct OpusDecoder;

namespace varnell_discord::testing::voice_meter {

struct BurstReport {
  int packets = 0;        // audio packets of the burst, silence frames not counted
  double durationMs = 0;  // of the decoded audio
  double gapP99Ms = 0;    // 99th percentile of the gaps between the burst's receive times
  double rms = 0;         // of the decoded audio, full scale 1.0
  int silenceFrames = 0;  // the silence frames that ended it
  bool speaking = false;  // a speaking update came before its first packet
};

// {"voice":{"received":{"durationMs":…,"gapP99Ms":…,"packets":…,"rms":…,"silenceFrames":…,"speaking":…}}}
varnell_core::json::Value burst_report_json(const BurstReport& report);

class VoiceMeter {
 public:
  using Clock = std::chrono::steady_clock;

  VoiceMeter();
  ~VoiceMeter();
  VoiceMeter(const VoiceMeter&) = delete;
  VoiceMeter& operator=(const VoiceMeter&) = delete;

  // The bot said it speaks (the voice gateway's op 5).
  void speaking();
  // One opened payload received at `at` (the kernel's receive time where the socket gives
  // one). A burst's report comes with the fifth silence frame after its audio.
  std::optional<BurstReport> packet(Clock::time_point at, std::span<const std::uint8_t> opus);

  // Every decoded audio packet so far, 48 kHz, two channels interleaved, 16-bit.
  const std::vector<std::int16_t>& decoded() const { return decoded_; }

 private:
  struct Close {
    void operator()(OpusDecoder* decoder) const;
  };
  std::unique_ptr<OpusDecoder, Close> decoder_;
  std::vector<std::int16_t> decoded_;
  bool speaking_seen_ = false;
  int packets_ = 0;
  int silence_ = 0;
  std::size_t burst_start_ = 0;  // where the burst's sound begins in decoded_
  std::vector<Clock::time_point> times_;
};

}  // namespace varnell_discord::testing::voice_meter
