#include "discord/voice/playback/send_clock.h"

#include <pthread.h>
#include <time.h>

#include <array>
#include <cerrno>

#include "discord/voice/playback/frame_encoder.h"

namespace varnell_discord::voice::playback {
namespace {

using Nanos = std::chrono::nanoseconds;

Nanos monotonic_now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::chrono::seconds(now.tv_sec) + Nanos(now.tv_nsec);
}

// Sleeps to an absolute point of CLOCK_MONOTONIC (not a relative wait, which would add each
// wake-up's lateness to every later frame).
void sleep_until(Nanos deadline) {
  timespec at{};
  at.tv_sec = static_cast<time_t>(deadline.count() / 1'000'000'000);
  at.tv_nsec = static_cast<long>(deadline.count() % 1'000'000'000);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}

}  // namespace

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
  if (!encoder) {
    if (output_.failed) output_.failed(encoder.error());
    return;
  }
  std::array<float, kFrameSamples> frame{};
  while (tracks_.wait_for_audio(stop)) {
    if (output_.speaking) output_.speaking();
    Nanos deadline = monotonic_now();
    int silence_left = kSilenceFramesAfterSpeech;
    while (!stop.stop_requested()) {
      if (tracks_.mix_next(frame)) {
        silence_left = kSilenceFramesAfterSpeech;
        if (auto packet = encoder->encode(frame)) {
          output_.send(stream_.next(), *packet);
        } else if (output_.failed) {
          output_.failed(packet.error());
        }
      } else if (silence_left > 0) {
        --silence_left;
        output_.send(stream_.next(), kSilenceFrame);
      } else {
        break;
      }
      deadline += kFramePeriod;
      const Nanos now = monotonic_now();
      if (now - deadline > kLateLimit) {
        deadline = now;  // too late to keep the grid: a new one from here
      } else {
        sleep_until(deadline);
      }
    }
  }
}

}  // namespace varnell_discord::voice::playback
