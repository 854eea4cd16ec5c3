/*
 * Drives the sending side of a call from one thread that waits for audio, then mixes, encodes and
 * sends frame by frame. The callbacks, the encoder and the RTP counters are used on that thread
 * alone, so they need no lock here.
 */
#include "discord/voice/playback/send_clock.h"

#include <pthread.h>

#include <array>

#include "discord/voice/playback/frame_encoder.h"
#include "util/clock.h"

namespace varnell_discord::voice::playback {
namespace {

using Nanos = std::chrono::nanoseconds;

}  // namespace

// The thread is the last member, so everything `run` uses is built before it starts.
SendClock::SendClock(CallTracks& tracks, VoiceOutput output, RtpStream stream)
    : tracks_(tracks),
      output_(std::move(output)),
      stream_(stream),
      thread_([this](std::stop_token stop) { run(stop); }) {}

SendClock::~SendClock() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

void SendClock::run(std::stop_token stop) {
  pthread_setname_np(pthread_self(), "varnell-voice");
  auto encoder = FrameEncoder::create();
  // Without an encoder the thread ends here, and this clock sends nothing afterwards.
  if (!encoder) {
    if (output_.failed) output_.failed(encoder.error());
    return;
  }
  std::array<float, kFrameSamples> frame{};
  while (tracks_.wait_for_audio(stop)) {
    if (output_.speaking) output_.speaking();
    Nanos deadline = varnell_core::util::monotonic_now();
    int silence_left = kSilenceFramesAfterSpeech;
    while (!stop.stop_requested()) {
      if (tracks_.mix_next(frame)) {
        silence_left = kSilenceFramesAfterSpeech;
        // The RTP counters move only for a packet that is sent, so a failed encode leaves no gap
        // in the sequence.
        if (auto packet = encoder->encode(frame)) {
          output_.send(stream_.next(), *packet);
        } else if (output_.failed) {
          output_.failed(packet.error());
        }
      } else if (silence_left > 0) {
        // A track that starts during these frames resumes the same stretch, without a second
        // `speaking` call.
        --silence_left;
        output_.send(stream_.next(), kSilenceFrame);
      } else {
        break;
      }
      deadline += kFramePeriod;
      const Nanos now = varnell_core::util::monotonic_now();
      // A frame 60 ms late still keeps the grid and its sleep has nothing to wait for; at 61 ms
      // the grid restarts from now.
      if (now - deadline > kLateLimit) {
        deadline = now;  // too late to keep the grid: a new one from here
      } else {
        varnell_core::util::sleep_until_monotonic(deadline);
      }
    }
  }
}

}  // namespace varnell_discord::voice::playback
