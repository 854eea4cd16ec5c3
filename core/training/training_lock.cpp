/*
 * Hands out one exclusive in-process lock as a guard whose destructor releases it; a moved-from
 * guard holds null and releases nothing.
 */
#include "training/training_lock.h"

#include <exception>

namespace varnell_core::training {

TrainingLock::Guard::Guard(TrainingLock& lock)
    : lock_(&lock), exceptions_(std::uncaught_exceptions()) {}

TrainingLock::Guard::Guard(Guard&& other) noexcept
    : lock_(other.lock_), exceptions_(other.exceptions_) {
  other.lock_ = nullptr;
}

TrainingLock::Guard::~Guard() {
  if (lock_ == nullptr) return;
  // The mark is set before the unlock, so a thread already waiting in take() sees it on getting
  // the mutex.
  if (std::uncaught_exceptions() > exceptions_) lock_->failed_.store(true);
  lock_->mutex_.unlock();
}

Result<TrainingLock::Guard> TrainingLock::take() {
  mutex_.lock();
  if (failed_.load()) {
    mutex_.unlock();
    return fail(std::string(kPoisonedLock));
  }
  return Guard(*this);
}

TrainingLock& training_lock() {
  static TrainingLock* const kLock = new TrainingLock();
  return *kLock;
}

}  // namespace varnell_core::training
