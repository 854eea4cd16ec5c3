// varnell-devtools gate --permits N --hold-ms H --timeout-ms T
//
// Plays a data operation against busy requests on one app-data write gate: N threads each
// take a write permit and hold it for H ms; once all of them hold one, the exclusive lock is
// asked for with a time-out of T ms. 50 ms into that call a probe asks for a permit
// (`duringWait`, null when the call returned sooner), another one asks after the call
// (`whileClosed`), the gate is unlocked and a last probe asks again (`afterUnlock`). Prints
//   {"afterUnlock":…,"duringWait":…,"lock":…,"waitedMs":W,"whileClosed":…,"writers":N}
// with `lock` "ok" or the refusal, each probe "admitted" or the refusal, W the call's whole
// milliseconds and `writers` the permits still counted once every thread has ended.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <latch>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "commands.h"
#include "gate/app_data_gate.h"
#include "json/json.h"
#include "number_option.h"
#include "output.h"

namespace varnell_devtools {
namespace {

namespace gate = varnell_core::gate;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kGateUsage =
    "usage: varnell-devtools gate --permits N --hold-ms H --timeout-ms T\n";
constexpr std::uint64_t kMaxPermits = 256;
constexpr std::uint64_t kMaxMs = 600'000;
constexpr auto kProbeDelay = std::chrono::milliseconds(50);
constexpr auto kPollStep = std::chrono::milliseconds(1);

// "admitted" (the permit given back at once) or the gate's refusal.
std::string probe(const std::shared_ptr<gate::AppDataGate>& shared) {
  auto permit = gate::enter_app_data_write(shared);
  if (!permit) return permit.error();
  return "admitted";
}

}  // namespace

int run_gate(Args args) {
  std::optional<std::uint64_t> permits, hold_ms, timeout_ms;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    std::optional<std::uint64_t>* target = arg == "--permits"      ? &permits
                                           : arg == "--hold-ms"    ? &hold_ms
                                           : arg == "--timeout-ms" ? &timeout_ms
                                                                   : nullptr;
    if (target == nullptr || i + 1 == args.size())
      return usage_error(kGateUsage, "unknown or incomplete option\n");
    std::uint64_t value = 0;
    if (!read_number_option(args[++i], value, std::uint64_t{0},
                            arg == "--permits" ? kMaxPermits : kMaxMs))
      return usage_error(kGateUsage, "--permits takes 0 to 256, the times 0 to 600000 ms\n");
    *target = value;
  }
  if (!permits || !hold_ms || !timeout_ms) return usage_error(kGateUsage, "");

  const auto shared = gate::AppDataGate::create();
  std::latch all_hold(static_cast<std::ptrdiff_t>(*permits));
  std::vector<std::thread> holders;
  holders.reserve(*permits);
  for (std::uint64_t i = 0; i < *permits; ++i)
    holders.emplace_back([&shared, &all_hold, hold = std::chrono::milliseconds(*hold_ms)] {
      bool counted = false;
      try {
        auto permit = gate::enter_app_data_write(shared);
        all_hold.count_down();
        counted = true;
        std::this_thread::sleep_for(hold);
      } catch (...) {
        if (!counted) all_hold.count_down();
      }
    });
  all_hold.wait();

  std::mutex mutex;
  std::condition_variable returned;
  bool started = false;
  bool done = false;
  std::string lock_text;
  std::int64_t waited_ms = 0;
  std::thread locker([&] {
    {
      std::lock_guard lock(mutex);
      started = true;
    }
    returned.notify_all();
    std::string text;
    const auto start = Clock::now();
    try {
      const auto locked = gate::lock_app_data_exclusive(
          *shared, *timeout_ms / 1000, static_cast<std::uint32_t>(*timeout_ms % 1000) * 1'000'000);
      text = locked ? "ok" : locked.error();
    } catch (const std::exception& e) {
      text = e.what();
    }
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    std::lock_guard lock(mutex);
    lock_text = std::move(text);
    waited_ms = waited;
    done = true;
    returned.notify_all();
  });

  std::optional<std::string> during_wait;
  {
    // The probe's delay counts from the call, not from the thread's creation: on a loaded
    // machine the thread may start well after 50 ms.
    std::unique_lock lock(mutex);
    returned.wait(lock, [&] { return started; });
    if (!returned.wait_for(lock, kProbeDelay, [&] { return done; })) {
      // Still inside the call: once it has closed the gate (at once, unless the thread is
      // not scheduled yet), the probe sees what every writer sees during the wait.
      while (!done && !gate::app_data_exclusive(*shared)) {
        lock.unlock();
        std::this_thread::sleep_for(kPollStep);
        lock.lock();
      }
      lock.unlock();
      during_wait = probe(shared);
    }
  }
  locker.join();
  const std::string while_closed = probe(shared);
  gate::unlock_app_data_exclusive(*shared);
  const std::string after_unlock = probe(shared);
  for (auto& holder : holders) holder.join();

  varnell_core::json::Value out = varnell_core::json::Value::object();
  out["afterUnlock"] = after_unlock;
  out["duringWait"] =
      during_wait ? varnell_core::json::Value(*during_wait) : varnell_core::json::Value(nullptr);
  out["lock"] = lock_text;
  out["waitedMs"] = waited_ms;
  out["whileClosed"] = while_closed;
  out["writers"] = static_cast<std::uint64_t>(gate::app_data_writers(*shared));
  const std::string text = varnell_core::json::dump(out) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

}  // namespace varnell_devtools
