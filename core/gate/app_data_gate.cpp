#include "gate/app_data_gate.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>

#include "base/poisoned_lock.h"
#include "util/data_dir_lock.h"

namespace varnell_core::gate {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// One wait never asks for more than this; the loop waits again for what remains, so an
// enormous time-out never overflows the clock's arithmetic.
constexpr milliseconds kLongestWait{3'600'000};

nanoseconds time_out(std::uint64_t seconds, std::uint32_t nanos) {
  constexpr auto kMax = std::numeric_limits<nanoseconds::rep>::max();
  constexpr std::uint64_t kMaxSeconds = static_cast<std::uint64_t>(kMax / 1'000'000'000) - 5;
  if (seconds > kMaxSeconds) return nanoseconds{kMax};
  return std::chrono::seconds{static_cast<std::int64_t>(seconds)} + nanoseconds{nanos};
}

// The time that remains in whole milliseconds, a fraction counted as a full one.
milliseconds whole_ms(nanoseconds remaining) {
  return std::min(std::chrono::ceil<milliseconds>(remaining), kLongestWait);
}

}  // namespace

std::shared_ptr<AppDataGate> AppDataGate::create() {
  return std::shared_ptr<AppDataGate>(new AppDataGate());
}

bool AppDataGate::poisoned() const { return poisoned_.load(); }

bool AppDataGate::count_in() {
  writers_.fetch_add(1);
  if (!poisoned_.load() && !exclusive_.load()) return true;
  count_out();
  return false;
}

void AppDataGate::count_out() {
  // Also when poisoned: the count stays right for the exclusive waiter.
  if (writers_.fetch_sub(1) != 1 || !exclusive_.load()) return;
  // The waiter looks at the count under the lock: taking it here means the notification
  // cannot fall between its look and its wait.
  { const std::lock_guard lock(mutex_); }
  drained_.notify_all();
}

WritePermit& WritePermit::operator=(WritePermit&& other) noexcept {
  if (this != &other) {
    release_app_data_write(*this);
    gate_ = std::move(other.gate_);
  }
  return *this;
}

Result<WritePermit> enter_app_data_write(const std::shared_ptr<AppDataGate>& gate) {
  if (!gate->count_in())
    return fail(std::string(gate->poisoned_.load() ? base::kPoisonedLock : kAppDataBusy));
  return WritePermit(gate);
}

void release_app_data_write(WritePermit& permit) {
  const std::shared_ptr<AppDataGate> gate = std::move(permit.gate_);
  if (gate) gate->count_out();
}

Status<> lock_app_data_exclusive(AppDataGate& gate, std::uint64_t seconds,
                                 std::uint32_t nanoseconds_part) {
  const nanoseconds limit = time_out(seconds, nanoseconds_part);
  std::unique_lock lock(gate.mutex_);
  const base::PoisonOnUnwind mark(gate.poisoned_);
  if (gate.poisoned_) return fail(std::string(base::kPoisonedLock));
  // Closed before any waiting, so that every permit asked for from now on is refused.
  gate.exclusive_ = true;
  const auto start = std::chrono::steady_clock::now();
  // One look at the count decides: a refused permit counts itself in for a moment, so a
  // second look could find it there after the first found the gate drained.
  while (gate.writers_.load() > 0) {
    const nanoseconds waited = std::chrono::steady_clock::now() - start;
    if (waited >= limit) return fail(std::string(util::kDataDirLockTimeout));
    gate.drained_.wait_for(lock, whole_ms(limit - waited));
    // The gate stays closed: the caller ends its operation with the unlock.
    if (gate.poisoned_) return fail(std::string(base::kPoisonedLock));
  }
  return ok_status();
}

void unlock_app_data_exclusive(AppDataGate& gate) {
  std::lock_guard lock(gate.mutex_);
  gate.exclusive_.store(false);
}

bool app_data_exclusive(AppDataGate& gate) { return gate.exclusive_.load(); }

std::size_t app_data_writers(AppDataGate& gate) { return gate.writers_.load(); }

namespace detail {

void hold_app_data_gate(AppDataGate& gate, const std::function<void()>& inside) {
  base::run_holding(gate.mutex_, gate.poisoned_, inside);
}

}  // namespace detail

}  // namespace varnell_core::gate
