/*
 * Checks the lock that guards the training file: a guard gives it back when destroyed, but one
 * destroyed by an exception leaves it failed for good.
 */
#include "training/training_lock.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace varnell_core::training {
namespace {

TEST(TrainingLock, IsTakenAgainOnceReleased) {
  TrainingLock lock;
  {
    auto held = lock.take();
    ASSERT_TRUE(held.ok());
  }
  auto again = lock.take();
  EXPECT_TRUE(again.ok());
  EXPECT_FALSE(lock.failed());
}

TEST(TrainingLock, AnExceptionThroughAHolderMarksItFailedForGood) {
  TrainingLock lock;
  // An exception thrown and caught inside the section does not count.
  {
    auto held = lock.take();
    ASSERT_TRUE(held.ok());
    try {
      throw std::runtime_error("inner");
    } catch (const std::runtime_error&) {
    }
  }
  EXPECT_FALSE(lock.failed());
  try {
    auto held = lock.take();
    ASSERT_TRUE(held.ok());
    throw std::runtime_error("failed inside");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(lock.failed());
  // Asked twice, because a refusal must not clear the mark.
  for (int i = 0; i < 2; ++i) {
    auto refused = lock.take();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), kPoisonedLock);
  }
}

TEST(TrainingLock, AWaiterBehindAFailingHolderIsRefused) {
  TrainingLock lock;
  // Held through a pointer so that the guard can be moved into the try block below and destroyed
  // there by unwinding.
  auto held = std::make_unique<Result<TrainingLock::Guard>>(lock.take());
  ASSERT_TRUE(held->ok());
  std::string waiter_error;
  std::thread waiter([&] {
    auto taken = lock.take();
    waiter_error = taken.ok() ? "taken" : taken.error();
  });
  try {
    // Whether the waiter is already blocked or arrives after the failure, it must be refused.
    auto failing = std::move(held);
    throw std::runtime_error("failed inside");
  } catch (const std::runtime_error&) {
  }
  waiter.join();
  // Read only after the join, so the two threads do not race on the string.
  EXPECT_EQ(waiter_error, kPoisonedLock);
}

TEST(TrainingLock, TheProcessHasOneInstance) { EXPECT_EQ(&training_lock(), &training_lock()); }

}  // namespace
}  // namespace varnell_core::training
