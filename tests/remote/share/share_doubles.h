/*
 * Builds framed link messages and plays both directions of a stream in memory. A test encodes
 * bytes with the frame helper, feeds them to the receiving double at construction or later, and
 * learns what the code under test sent by having the sending double cut its byte log into whole
 * messages. Each double guards its state with its own mutex and wakes waiters through its own
 * condition variable, so a test thread can feed or wait while another thread reads or writes.
 */
#pragma once

// Stream doubles for the driver's engineer sessions: a receiving half that hands out fixed
// bytes and then waits (as a live connection does) until it is ended or its deadline passes,
// and a sending half that keeps what is written. Both may be used from several threads.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "remote/link_mode.h"
#include "remote/wire/link_message.h"
#include "remote/wire/link_stream.h"

namespace varnell_core::remote::share::testing {

using Clock = std::chrono::steady_clock;

inline std::vector<std::uint8_t> frame(std::uint8_t kind, std::string_view payload) {
  return wire::encode_link_message(
      kind, std::span(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()));
}

class WaitingReceiveStream final : public wire::LinkReceiveStream {
 public:
  explicit WaitingReceiveStream(std::vector<std::uint8_t> bytes = {}) : bytes_(std::move(bytes)) {}

  // Copies at most out.size() bytes, so a caller may get fewer than it asked for. Unread bytes win
  // over the end: with 3 left, ended_ set and room for 8, this read returns 3 and the next one
  // fails.
  Result<std::size_t, wire::StreamFault> read_some(std::span<std::uint8_t> out) override {
    std::unique_lock lock(mutex_);
    auto ready = [this] { return position_ < bytes_.size() || ended_; };
    if (deadline_) {
      // The predicate's value decides, so bytes that are there when the deadline passes are still
      // delivered.
      if (!changed_.wait_until(lock, *deadline_, ready))
        return Result<std::size_t, wire::StreamFault>(fail(wire::StreamFault{}));
    } else {
      changed_.wait(lock, ready);
    }
    // Once the wait is over, nothing unread can only mean that the stream has ended.
    if (position_ == bytes_.size())
      return Result<std::size_t, wire::StreamFault>(fail(wire::StreamFault{}));
    const std::size_t n = std::min(out.size(), bytes_.size() - position_);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), n, out.begin());
    position_ += n;
    return n;
  }
  void push(const std::vector<std::uint8_t>& more) {
    {
      std::lock_guard lock(mutex_);
      bytes_.insert(bytes_.end(), more.begin(), more.end());
    }
    changed_.notify_all();
  }
  // The connection ends: reads fail once the bytes are taken.
  void end() {
    {
      std::lock_guard lock(mutex_);
      ended_ = true;
    }
    changed_.notify_all();
  }
  // Set this before the read it should bound: nothing here wakes a reader that is already waiting.
  void set_deadline(std::optional<Clock::time_point> deadline) {
    std::lock_guard lock(mutex_);
    deadline_ = deadline;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::uint8_t> bytes_;
  std::size_t position_ = 0;
  bool ended_ = false;
  std::optional<Clock::time_point> deadline_;
};

class KeepingSendStream final : public wire::LinkSendStream {
 public:
  // Takes all the bytes or none. A stream that is both finished and set to fail reports Closed,
  // since finished_ is looked at first.
  Result<std::size_t, wire::StreamFault> write_some(std::span<const std::uint8_t> bytes) override {
    std::lock_guard lock(mutex_);
    if (finished_ || failing_)
      return Result<std::size_t, wire::StreamFault>(fail(wire::StreamFault{
          finished_ ? wire::StreamEnd::Closed : wire::StreamEnd::ConnectionLost, 0}));
    written_.insert(written_.end(), bytes.begin(), bytes.end());
    changed_.notify_all();
    return bytes.size();
  }
  void finish() override {
    std::lock_guard lock(mutex_);
    finished_ = true;
    finished_at_ = Clock::now();
    changed_.notify_all();
  }
  void fail_writes() {
    std::lock_guard lock(mutex_);
    failing_ = true;
  }

  // The whole messages written so far.
  std::vector<wire::LinkMessage> messages() {
    std::lock_guard lock(mutex_);
    return split();
  }
  // Waits up to `limit` for at least `count` messages.
  std::vector<wire::LinkMessage> wait_for(
      std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex_);
    // The log is split again on each wake-up, so a message written in pieces counts once its last
    // byte is in. A timeout yields the shorter list, not an error: callers must check the size.
    changed_.wait_for(lock, limit, [&] { return split().size() >= count; });
    return split();
  }
  bool finished() {
    std::lock_guard lock(mutex_);
    return finished_;
  }
  std::optional<Clock::time_point> finished_at() {
    std::lock_guard lock(mutex_);
    return finished_at_;
  }

 private:
  // Call with mutex_ held. A frame is a four-byte big-endian length, a kind byte and the payload;
  // the length counts the kind but not itself. For 00 00 00 03 05 61 62 it is 3, the kind is 5,
  // the payload is "ab", and `at` moves on by 7.
  std::vector<wire::LinkMessage> split() const {
    std::vector<wire::LinkMessage> out;
    std::size_t at = 0;
    while (written_.size() - at >= 5) {
      const std::size_t length = (std::size_t{written_[at]} << 24) |
                                 (std::size_t{written_[at + 1]} << 16) |
                                 (std::size_t{written_[at + 2]} << 8) | written_[at + 3];
      // The tail of this frame is not written yet: leave it for a later call.
      if (written_.size() - at - 4 < length) break;
      wire::LinkMessage message;
      message.kind = written_[at + 4];
      message.payload.assign(written_.begin() + static_cast<std::ptrdiff_t>(at + 5),
                             written_.begin() + static_cast<std::ptrdiff_t>(at + 4 + length));
      out.push_back(std::move(message));
      at += 4 + length;
    }
    return out;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::uint8_t> written_;
  bool finished_ = false;
  bool failing_ = false;
  std::optional<Clock::time_point> finished_at_;
};

inline std::string text_of(const wire::LinkMessage& message) {
  return {message.payload.begin(), message.payload.end()};
}

}  // namespace varnell_core::remote::share::testing
