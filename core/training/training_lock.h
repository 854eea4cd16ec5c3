#pragma once

#include <atomic>
#include <mutex>
#include <string_view>

#include "base/poisoned_lock.h"
#include "base/result.h"

// The one process-wide lock of the training files ("training.json", "training.tmp",
// "training.bak1"): every read-modify-write of the goals by the training requests, the
// backup restore of goals and the reset of app data happens under it. It is not re-entrant:
// the store's load and save never take it, their callers do.
//
// A holder that an exception unwinds out of marks the lock failed, and the mark is never
// cleared: until the program restarts every later take answers kPoisonedLock at once, so no
// one works on files a failed holder may have left half-changed.
namespace varnell_core::training {

using base::kPoisonedLock;

class TrainingLock {
 public:
  // Held until it goes (move-only); on the thread that took it.
  class Guard {
   public:
    Guard(Guard&& other) noexcept;
    Guard& operator=(Guard&&) = delete;
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard();

   private:
    friend class TrainingLock;
    explicit Guard(TrainingLock& lock);
    TrainingLock* lock_;
    int exceptions_;  // in flight when taken: more at the release means one unwinds through
  };

  TrainingLock() = default;
  TrainingLock(const TrainingLock&) = delete;
  TrainingLock& operator=(const TrainingLock&) = delete;

  // Waits for the lock; kPoisonedLock (and nothing held) when it is marked failed.
  Result<Guard> take();
  bool failed() const { return failed_.load(); }

 private:
  std::mutex mutex_;
  std::atomic<bool> failed_{false};
};

// The process's instance, made on first use and never destroyed.
TrainingLock& training_lock();

}  // namespace varnell_core::training
