/*
 * Runs the `gate` command, which holds a number of permits for a set time while a lock waits for
 * them, and checks the JSON report it prints. The cases cover a wait ended by the permits coming
 * back, one ended by the time-out and one that never starts. Elapsed times are checked against
 * ranges, since they depend on how busy the machine is.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/run_command.h"

namespace {

using varnell_test::run_devtools;

nlohmann::json gate(const std::string& permits, const std::string& hold_ms,
                    const std::string& timeout_ms) {
  const auto result = run_devtools(
      {"gate", "--permits", permits, "--hold-ms", hold_ms, "--timeout-ms", timeout_ms});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_TRUE(result.out.ends_with("}\n"));
  return nlohmann::json::parse(result.out);
}

TEST(DevtoolsGate, TheLockWaitsForThePermitsInUseWithinItsTimeOut) {
  constexpr const char* kBusy = "app data is being updated";
  struct Case {
    const char *permits, *hold_ms, *timeout_ms;
    const char* lock;
    // Bounds in ms, both inclusive. In the time-out case the upper bound of 700 lies well below
    // the 1,500 ms hold, so a wait that lasted until the permit came back would fail.
    int waited_min, waited_max;
    const char* during_wait;  // null: the call returned within 50 ms
    const char* why;
  };
  const Case cases[] = {
      {"3", "300", "2000", "ok", 150, 1000, kBusy, "the last permit given back ends the wait"},
      {"1", "1500", "200", "timed out waiting for app data writes", 200, 700, kBusy,
       "a permit kept past the time-out"},
      {"0", "0", "100", "ok", 0, 50, nullptr,
       "no permit in use: at once (a loaded machine may take a few ms)"},
  };
  for (const auto& c : cases) {
    const auto out = gate(c.permits, c.hold_ms, c.timeout_ms);
    // The exact count makes a field added to the report fail here until the test covers it.
    EXPECT_EQ(out.size(), 6u) << c.why;
    EXPECT_EQ(out.at("lock"), c.lock) << c.why;
    EXPECT_GE(out.at("waitedMs").get<int>(), c.waited_min) << c.why;
    EXPECT_LE(out.at("waitedMs").get<int>(), c.waited_max) << c.why;
    if (c.during_wait == nullptr) {
      EXPECT_TRUE(out.at("duringWait").is_null()) << c.why;
    } else {
      EXPECT_EQ(out.at("duringWait"), c.during_wait) << c.why;
    }
    // These last three hold in every case, the timed-out one included: work is refused while the
    // gate is closed, admitted after the unlock, and no writer is left counted.
    EXPECT_EQ(out.at("whileClosed"), kBusy) << c.why;
    EXPECT_EQ(out.at("afterUnlock"), "admitted") << c.why;
    EXPECT_EQ(out.at("writers"), 0) << c.why;
  }
}

TEST(DevtoolsGate, BadOptionsAreUsageErrors) {
  // In order: no options, a missing time-out, a value that is not a number, 257 permits, and an
  // unknown extra option.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"gate"},
           {"gate", "--permits", "3", "--hold-ms", "300"},
           {"gate", "--permits", "x", "--hold-ms", "1", "--timeout-ms", "1"},
           {"gate", "--permits", "257", "--hold-ms", "1", "--timeout-ms", "1"},
           {"gate", "--permits", "1", "--hold-ms", "1", "--timeout-ms", "1", "--more"}}) {
    const auto result = run_devtools(args);
    EXPECT_EQ(result.exit_code, 2) << args.size();
    EXPECT_NE(result.err.find("usage: varnell-devtools gate"), std::string::npos);
    EXPECT_EQ(result.out, "");
  }
}

}  // namespace
