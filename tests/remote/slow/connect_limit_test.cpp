// The engineer's connect at its full 20 s limit, without the shorter limit the other tests
// inject: a code whose port nobody listens on is a "timeout" once the limit passed.

#include <gtest/gtest.h>

#include <chrono>

#include "async/runtime.h"
#include "remote/driver_connect.h"
#include "remote/share_endpoint.h"

namespace varnell_core::remote {
namespace {

using namespace std::chrono_literals;

TEST(ConnectToDriverFullLimit, NobodyListeningIsATimeoutAfterTwentySeconds) {
  auto runtime = async::Runtime::start({.thread_name = "slow-test"}).value();
  auto gone =
      bind_share_endpoint(*runtime, {.bind_address = "127.0.0.1", .relay_enabled = false}).value();
  const auto code = *wire::parse_engineer_code(gone.code);
  gone.endpoint->close();
  auto engineer = *quic::Endpoint::bind(*runtime, {});

  const auto start = std::chrono::steady_clock::now();
  auto connected = connect_to_driver(*engineer, code.address, code.secret, "Desk 2");
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(connected.ok());
  EXPECT_EQ(connected.error(), "timeout");
  EXPECT_GE(took, ConnectLimits{}.connect - 100ms);
  EXPECT_LT(took, ConnectLimits{}.connect + 2s);
  engineer->close();
}

}  // namespace
}  // namespace varnell_core::remote
