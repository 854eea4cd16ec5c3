#pragma once

// The 20 ms send clock of one call, on a thread of its own named "varnell-voice": while any
// track plays it mixes, clips, encodes and hands out one packet on an absolute
// CLOCK_MONOTONIC grid; after the last track it sends five silence frames and sleeps until a
// track is started. A frame more than 60 ms late starts a new grid at once rather than
// catching up in a burst.

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <thread>

#include "discord/voice/playback/call_tracks.h"
#include "discord/voice/playback/rtp_stream.h"

namespace varnell_discord::voice::playback {

inline constexpr std::chrono::milliseconds kFramePeriod{20};
inline constexpr std::chrono::milliseconds kLateLimit{60};

// What the clock hands to the voice connection, on the clock's thread.
struct VoiceOutput {
  // Before the first packet of every stretch of sound (the gateway's "speaking", op 5).
  std::function<void()> speaking;
  // One packet: its RTP header and its Opus payload, to be sealed and sent.
  std::function<void(const RtpHeader& header, std::span<const std::uint8_t> opus)> send;
  // An encoder failure (logged by the owner; the frame is skipped).
  std::function<void(const std::string& error)> failed;
};

class SendClock {
 public:
  // Starts the thread; `tracks` must outlive the clock.
  SendClock(CallTracks& tracks, VoiceOutput output, RtpStream stream);
  ~SendClock();  // stops and joins the thread
  SendClock(const SendClock&) = delete;
  SendClock& operator=(const SendClock&) = delete;

 private:
  void run(std::stop_token stop);

  CallTracks& tracks_;
  VoiceOutput output_;
  RtpStream stream_;
  std::jthread thread_;
};

}  // namespace varnell_discord::voice::playback
