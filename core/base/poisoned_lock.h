#pragma once

#include <exception>
#include <mutex>
#include <string_view>

namespace varnell_core::base {

// The refusal of a process-wide lock whose holder failed (an exception unwound out of it):
// such a lock is marked for good, since the state it guards may be half-changed. The
// training files' lock and the app-data write gate answer it.
inline constexpr std::string_view kPoisonedLock = "poisoned lock: another task failed inside";

// Sets a lock's mark (a bool guarded by the lock, or an atomic one) when an exception unwinds
// out of the scope that holds the lock. Declare it after the lock's guard, so that it runs
// while the lock is still held. Header-only, for locks of any module.
template <class Mark>
class PoisonOnUnwind {
 public:
  explicit PoisonOnUnwind(Mark& mark) : mark_(mark), exceptions_(std::uncaught_exceptions()) {}
  ~PoisonOnUnwind() {
    if (std::uncaught_exceptions() > exceptions_) mark_ = true;
  }
  PoisonOnUnwind(const PoisonOnUnwind&) = delete;
  PoisonOnUnwind& operator=(const PoisonOnUnwind&) = delete;

 private:
  Mark& mark_;
  int exceptions_;
};

// Runs `inside` holding `mutex`, marking `mark` if it throws: what a lock's holder that fails
// does to it, for the tests that make one fail.
template <class Mutex, class Mark, class F>
void run_holding(Mutex& mutex, Mark& mark, F&& inside) {
  std::lock_guard lock(mutex);
  const PoisonOnUnwind poison(mark);
  inside();
}

}  // namespace varnell_core::base
