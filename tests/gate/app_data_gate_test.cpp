#include "gate/app_data_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/poisoned_lock.h"
#include "util/data_dir_lock.h"

namespace varnell_core::gate {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

WritePermit admitted(const std::shared_ptr<AppDataGate>& gate) {
  auto permit = enter_app_data_write(gate);
  if (!permit) throw std::runtime_error(permit.error());
  return std::move(permit).value();
}

std::string refusal(const std::shared_ptr<AppDataGate>& gate) {
  const auto permit = enter_app_data_write(gate);
  return permit ? "admitted" : permit.error();
}

// The exclusive lock asked for on a thread of its own, as the shell's data operation does.
std::future<Status<>> lock_async(const std::shared_ptr<AppDataGate>& gate, std::uint64_t seconds,
                                 std::uint32_t nanos = 0) {
  return std::async(std::launch::async, [gate, seconds, nanos] {
    return lock_app_data_exclusive(*gate, seconds, nanos);
  });
}

// Until the exclusive operation has closed the gate (it waits on its own thread).
void wait_until_closed(AppDataGate& gate) {
  while (!app_data_exclusive(gate)) std::this_thread::sleep_for(milliseconds(1));
}

TEST(AppDataGate, TheLastPermitGivenBackEndsTheWaitBeforeTheTimeOut) {
  const auto gate = AppDataGate::create();
  std::vector<WritePermit> permits;
  for (int i = 0; i < 3; ++i) permits.push_back(admitted(gate));
  const auto start = Clock::now();
  auto locked = lock_async(gate, 12);
  wait_until_closed(*gate);
  EXPECT_EQ(refusal(gate), kAppDataBusy);  // a fourth, at once
  EXPECT_EQ(locked.wait_for(milliseconds(50)), std::future_status::timeout);

  std::vector<std::thread> releasers;
  for (auto& permit : permits)
    releasers.emplace_back([p = std::move(permit)]() mutable { release_app_data_write(p); });
  for (auto& r : releasers) r.join();
  const auto result = locked.get();
  EXPECT_TRUE(result.ok());
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(6));
  EXPECT_TRUE(app_data_exclusive(*gate));
  EXPECT_EQ(app_data_writers(*gate), 0u);
  unlock_app_data_exclusive(*gate);
}

TEST(AppDataGate, WithNoPermitInUseTheLockSucceedsAtOnce) {
  const auto gate = AppDataGate::create();
  EXPECT_FALSE(app_data_exclusive(*gate));
  const auto start = Clock::now();
  EXPECT_TRUE(lock_app_data_exclusive(*gate, 0, 0).ok());
  EXPECT_LT(Clock::now() - start, milliseconds(100));
  // Held: a backup request, which takes no permit, sees the flag; a permit is refused.
  EXPECT_TRUE(app_data_exclusive(*gate));
  EXPECT_EQ(refusal(gate), kAppDataBusy);
  unlock_app_data_exclusive(*gate);
  EXPECT_FALSE(app_data_exclusive(*gate));
  EXPECT_EQ(refusal(gate), "admitted");
}

TEST(AppDataGate, APermitKeptPastTheTimeOutFailsTheLockAndKeepsTheGateClosed) {
  const auto gate = AppDataGate::create();
  auto kept = admitted(gate);
  const auto start = Clock::now();
  const auto result = lock_app_data_exclusive(*gate, 0, 150'000'000);
  const auto waited = Clock::now() - start;
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), util::kDataDirLockTimeout);
  EXPECT_EQ(result.error(), "timed out waiting for app data writes");
  EXPECT_GE(waited, milliseconds(150));
  EXPECT_LT(waited, milliseconds(2000));
  // Still closed until the caller unlocks.
  EXPECT_TRUE(app_data_exclusive(*gate));
  EXPECT_EQ(refusal(gate), kAppDataBusy);
  unlock_app_data_exclusive(*gate);
  EXPECT_EQ(refusal(gate), "admitted");
  // The permit taken before the gate closed still counts and still goes back once.
  EXPECT_EQ(app_data_writers(*gate), 1u);
  release_app_data_write(kept);
  EXPECT_EQ(app_data_writers(*gate), 0u);
}

TEST(AppDataGate, AFractionOfAMillisecondIsWaitedAsAWholeOne) {
  const auto gate = AppDataGate::create();
  auto kept = admitted(gate);
  // 1.5 ms: the first wait asks for the whole 2 ms that cover the remaining fraction.
  const auto start = Clock::now();
  EXPECT_FALSE(lock_app_data_exclusive(*gate, 0, 1'500'000).ok());
  EXPECT_GE(Clock::now() - start, milliseconds(2));
  unlock_app_data_exclusive(*gate);
}

TEST(AppDataGate, PermitsGiveBackExactlyOnce) {
  const auto gate = AppDataGate::create();
  {
    auto first = admitted(gate);
    auto second = admitted(gate);
    EXPECT_EQ(app_data_writers(*gate), 2u);
    release_app_data_write(first);
    release_app_data_write(first);  // already given back: nothing more
    EXPECT_FALSE(first.held());
    EXPECT_EQ(app_data_writers(*gate), 1u);

    WritePermit moved = std::move(second);
    EXPECT_FALSE(second.held());  // NOLINT(bugprone-use-after-move): the point of the test
    release_app_data_write(second);
    EXPECT_EQ(app_data_writers(*gate), 1u);

    // Assigning over a held permit gives the old one back.
    auto third = admitted(gate);
    EXPECT_EQ(app_data_writers(*gate), 2u);
    moved = std::move(third);
    EXPECT_EQ(app_data_writers(*gate), 1u);
  }
  EXPECT_EQ(app_data_writers(*gate), 0u);
}

TEST(AppDataGate, APermitKeepsTheGateAlive) {
  std::optional<WritePermit> permit;
  {
    const auto gate = AppDataGate::create();
    permit.emplace(admitted(gate));
  }
  permit.reset();  // gives back to a gate only the permit still held
}

TEST(AppDataGate, APoisonedGateRefusesNewWorkButStillCounts) {
  const auto gate = AppDataGate::create();
  auto before = admitted(gate);
  auto other = admitted(gate);
  EXPECT_THROW(detail::hold_app_data_gate(*gate, [] { throw std::runtime_error("inside"); }),
               std::runtime_error);
  EXPECT_TRUE(gate->poisoned());
  EXPECT_EQ(refusal(gate), base::kPoisonedLock);
  const auto locked = lock_app_data_exclusive(*gate, 1, 0);
  ASSERT_FALSE(locked.ok());
  EXPECT_EQ(locked.error(), base::kPoisonedLock);
  EXPECT_FALSE(app_data_exclusive(*gate));  // refused before closing: left as it was

  release_app_data_write(before);
  EXPECT_EQ(app_data_writers(*gate), 1u);
  release_app_data_write(other);
  EXPECT_EQ(app_data_writers(*gate), 0u);
  unlock_app_data_exclusive(*gate);
  EXPECT_FALSE(app_data_exclusive(*gate));
  EXPECT_TRUE(gate->poisoned());  // never cleared
}

TEST(AppDataGate, PoisonedWhileWaitingFailsTheLockAndLeavesItClosed) {
  const auto gate = AppDataGate::create();
  auto kept = admitted(gate);
  auto locked = lock_async(gate, 12);
  wait_until_closed(*gate);
  EXPECT_THROW(detail::hold_app_data_gate(*gate, [] { throw std::runtime_error("inside"); }),
               std::runtime_error);
  release_app_data_write(kept);  // wakes the waiter, which finds the mark
  const auto result = locked.get();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), base::kPoisonedLock);
  EXPECT_TRUE(app_data_exclusive(*gate));
  unlock_app_data_exclusive(*gate);
  EXPECT_FALSE(app_data_exclusive(*gate));
}

TEST(AppDataGate, AHolderThatReturnsLeavesTheGateSound) {
  const auto gate = AppDataGate::create();
  detail::hold_app_data_gate(*gate, [] {});
  EXPECT_FALSE(gate->poisoned());
  EXPECT_EQ(refusal(gate), "admitted");
}

TEST(AppDataGate, AnEnormousTimeOutStillWaitsAndSucceeds) {
  const auto gate = AppDataGate::create();
  auto kept = admitted(gate);
  auto locked = lock_async(gate, ~std::uint64_t{0}, 999'999'999);
  wait_until_closed(*gate);
  release_app_data_write(kept);
  EXPECT_TRUE(locked.get().ok());
  unlock_app_data_exclusive(*gate);
}

// Permits taken on six threads as fast as they go while the exclusive lock comes and goes:
// every lock gets the gate drained (a lost wake would hold one for its 12 s), and no permit
// is admitted while it is held.
TEST(AppDataGate, BusyPermitsNeverOverlapTheExclusiveSection) {
  const auto gate = AppDataGate::create();
  std::atomic<bool> stop{false};
  std::atomic<int> inside{0};
  std::atomic<long> admitted_count{0};
  std::vector<std::thread> writers;
  for (int t = 0; t < 6; ++t)
    writers.emplace_back([&] {
      while (!stop.load()) {
        auto permit = enter_app_data_write(gate);
        if (!permit) continue;
        ++inside;
        ++admitted_count;
        --inside;
      }
    });
  const auto start = Clock::now();
  std::string failed;
  for (int round = 0; round < 50 && failed.empty(); ++round) {
    const auto locked = lock_app_data_exclusive(*gate, 12, 0);
    if (!locked.ok()) failed = "round " + std::to_string(round) + ": " + locked.error();
    for (int look = 0; look < 100 && failed.empty(); ++look)
      if (inside.load() != 0) failed = "a permit inside in round " + std::to_string(round);
    unlock_app_data_exclusive(*gate);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  stop = true;
  for (auto& w : writers) w.join();
  EXPECT_EQ(failed, "");
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(6));
  EXPECT_GT(admitted_count.load(), 0);
  EXPECT_EQ(app_data_writers(*gate), 0u);
}

}  // namespace
}  // namespace varnell_core::gate
