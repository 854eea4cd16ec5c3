#pragma once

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

  mutable std::mutex mutex_;
  std::condition_variable drained_;  // notified when writers_ drops to zero
  std::size_t writers_ = 0;          // guarded by mutex_
  bool exclusive_ = false;           // guarded by mutex_; set only by the exclusive operation
  bool poisoned_ = false;            // guarded by mutex_; never cleared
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
