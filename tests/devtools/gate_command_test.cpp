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

TEST(DevtoolsGate, TheLockWaitsForThePermitsInUse) {
  const auto out = gate("3", "300", "2000");
  EXPECT_EQ(out.at("lock"), "ok");
  EXPECT_GE(out.at("waitedMs").get<int>(), 150);
  EXPECT_LE(out.at("waitedMs").get<int>(), 1000);
  EXPECT_EQ(out.at("duringWait"), "app data is being updated");
  EXPECT_EQ(out.at("whileClosed"), "app data is being updated");
  EXPECT_EQ(out.at("afterUnlock"), "admitted");
  EXPECT_EQ(out.at("writers"), 0);
  EXPECT_EQ(out.size(), 6u);
}

TEST(DevtoolsGate, APermitHeldPastTheTimeOutFailsTheLock) {
  const auto out = gate("1", "1500", "200");
  EXPECT_EQ(out.at("lock"), "timed out waiting for app data writes");
  EXPECT_GE(out.at("waitedMs").get<int>(), 200);
  EXPECT_LE(out.at("waitedMs").get<int>(), 700);
  EXPECT_EQ(out.at("duringWait"), "app data is being updated");
  EXPECT_EQ(out.at("whileClosed"), "app data is being updated");
  EXPECT_EQ(out.at("afterUnlock"), "admitted");
  EXPECT_EQ(out.at("writers"), 0);
}

TEST(DevtoolsGate, WithoutPermitsTheLockIsImmediate) {
  const auto out = gate("0", "0", "100");
  EXPECT_EQ(out.at("lock"), "ok");
  EXPECT_EQ(out.at("waitedMs"), 0);
  EXPECT_TRUE(out.at("duringWait").is_null());
  EXPECT_EQ(out.at("whileClosed"), "app data is being updated");
  EXPECT_EQ(out.at("afterUnlock"), "admitted");
  EXPECT_EQ(out.at("writers"), 0);
}

TEST(DevtoolsGate, BadOptionsAreUsageErrors) {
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
