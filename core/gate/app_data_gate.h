#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include "base/result.h"

// The app-data write gate: ordinary work that may write into the data directory (each
// request of the shell's router, each data-changing request the peer link relays) holds a
// write permit; an exclusive operation that replaces or copies the data directory whole
// (backup export and restore, an update's installation) closes the gate to new permits and
// waits, for a bounded time, until every permit in use has been given back. The gate knows
// nothing of requests or files: its users decide what to guard.
//
// One gate per process, shared by reference counting; every operation may be called from any
// thread. Its lock is a leaf lock (nothing else is taken or logged while it is held). A holder
// that an exception unwinds out of poisons the gate for good: new permits and exclusive locks
// are refused with base::kPoisonedLock, while giving permits back, unlocking and reading the
// flag go on working, so the count stays right.
//
// Permits take no lock: every request of every window passes here, and a mutex that all of
// them queue on would serialise the threads. A permit counts itself in first and then looks
// at the flags; the exclusive operation sets its flag first and then looks at the count
// (both sequentially consistent), so one of the two always sees the other. The last permit
// counted out while the gate is closed (a refused one too) passes through the lock the
// waiter checks the count under before it wakes it, so no wake falls between look and wait.
namespace varnell_core::gate {

// A permit asked for while an exclusive operation holds or awaits the gate.
inline constexpr std::string_view kAppDataBusy = "app data is being updated";

class AppDataGate;
class WritePermit;

Result<WritePermit> enter_app_data_write(const std::shared_ptr<AppDataGate>& gate);
void release_app_data_write(WritePermit& permit);
Status<> lock_app_data_exclusive(AppDataGate& gate, std::uint64_t seconds,
                                 std::uint32_t nanoseconds);
void unlock_app_data_exclusive(AppDataGate& gate);
bool app_data_exclusive(AppDataGate& gate);
// The permits given out and not yet given back (tools and tests).
std::size_t app_data_writers(AppDataGate& gate);

namespace detail {
// Runs `inside` holding the gate's lock; an exception from it poisons the gate (tests).
void hold_app_data_gate(AppDataGate& gate, const std::function<void()>& inside);
}  // namespace detail

class AppDataGate {
 public:
  // Open, with no permit given out.
  static std::shared_ptr<AppDataGate> create();
  AppDataGate(const AppDataGate&) = delete;
  AppDataGate& operator=(const AppDataGate&) = delete;

  bool poisoned() const;

 private:
  AppDataGate() = default;
  friend Result<WritePermit> enter_app_data_write(const std::shared_ptr<AppDataGate>&);
  friend void release_app_data_write(WritePermit&);
  friend Status<> lock_app_data_exclusive(AppDataGate&, std::uint64_t, std::uint32_t);
  friend void unlock_app_data_exclusive(AppDataGate&);
  friend bool app_data_exclusive(AppDataGate&);
  friend std::size_t app_data_writers(AppDataGate&);
  friend void detail::hold_app_data_gate(AppDataGate&, const std::function<void()>&);

  // Counts a permit in; false (and counted out again) when the gate is poisoned or closed.
  bool count_in();
  // Counts one permit out, waking the exclusive waiter if it was the last while closed.
  void count_out();

  mutable std::mutex mutex_;         // the exclusive operation's wait and the poisoning holders
  std::condition_variable drained_;  // notified when writers_ drops to zero while closed
  std::atomic<std::size_t> writers_{0};
  std::atomic<bool> exclusive_{false};  // set only by the exclusive operation, under mutex_
  std::atomic<bool> poisoned_{false};   // set under mutex_; never cleared
};

// One admitted writer. Holds the gate (so the gate outlives it) and gives its permit back
// exactly once: at release_app_data_write or when it goes, whichever comes first. Move-only;
// a moved-from permit gives nothing back. Any thread may release it.
class WritePermit {
 public:
  WritePermit(WritePermit&& other) noexcept = default;
  WritePermit& operator=(WritePermit&& other) noexcept;
  WritePermit(const WritePermit&) = delete;
  WritePermit& operator=(const WritePermit&) = delete;
  ~WritePermit() { release_app_data_write(*this); }

  // Whether this permit is still to be given back.
  bool held() const { return gate_ != nullptr; }

 private:
  friend Result<WritePermit> enter_app_data_write(const std::shared_ptr<AppDataGate>&);
  friend void release_app_data_write(WritePermit&);
  explicit WritePermit(std::shared_ptr<AppDataGate> gate) : gate_(std::move(gate)) {}
  std::shared_ptr<AppDataGate> gate_;
};

}  // namespace varnell_core::gate
