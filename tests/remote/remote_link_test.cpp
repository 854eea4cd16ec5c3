#include "remote/remote_link.h"

#include <gtest/gtest.h>

#include "json/json.h"

namespace varnell_core::remote {
namespace {

TEST(RemoteLink, StartsOffAndNotFollowing) {
  auto slot = std::make_shared<LatestFrameSlot>();
  auto link = new_remote_link(
      "/tmp/varnell-test", [](std::string) {}, slot, true);
  EXPECT_FALSE(link->following.load());
  EXPECT_EQ(remote_status_snapshot(*link).role, RemoteRole::Off);
}

TEST(RemoteLink, ReplacedEngineSenderIsClosed) {
  auto [first, first_receiver] = util::make_channel<engine::Command>();
  auto [second, second_receiver] = util::make_channel<engine::Command>();
  auto link = new_remote_link(
      "/tmp/varnell-test", [](std::string) {}, std::make_shared<LatestFrameSlot>(), true);
  set_remote_engine_sender(*link, std::move(first));
  EXPECT_FALSE(first_receiver.senders_gone());
  set_remote_engine_sender(*link, std::move(second));
  EXPECT_TRUE(first_receiver.senders_gone()) << "the earlier sender is dropped";
  EXPECT_FALSE(second_receiver.senders_gone());
}

TEST(RemoteRequest, WhileFollowingTheBackupMethodsAreRefusedByExactName) {
  auto link =
      new_remote_link("/tmp/varnell-test", nullptr, std::make_shared<LatestFrameSlot>(), true);
  using Kind = bridge::BridgeOutcome::Kind;
  const json::Value params = json::Value::object();
  for (const char* method :
       {"backup_export", "backup_preview", "backup_restore", "backup_discard"}) {
    EXPECT_EQ(remote_request(*link, method, params).kind, Kind::NotHandled) << method;
    link->following = true;
    const auto refused = remote_request(*link, method, params);
    EXPECT_EQ(refused.kind, Kind::Error) << method;
    EXPECT_EQ(refused.error, "notWhileFollowing") << method;
    link->following = false;
  }
  link->following = true;
  for (const char* method : {"backup_exports", "Backup_export", "list_sessions"})
    EXPECT_EQ(remote_request(*link, method, params).kind, Kind::NotHandled) << method;
}

TEST(DataOperationGuard, FollowingRefusesWithTheGateLeftClosedUntilEnd) {
  auto link =
      new_remote_link("/tmp/varnell-test", nullptr, std::make_shared<LatestFrameSlot>(), true);
  link->following = true;
  const auto begun = data_operation_guard(*link, true);
  ASSERT_FALSE(begun);
  EXPECT_EQ(begun.error(), "backup unavailable while following a driver");
  EXPECT_TRUE(gate::app_data_exclusive(*link->app_data_gate)) << "the caller ends it";
  EXPECT_FALSE(gate::enter_app_data_write(link->app_data_gate));
  EXPECT_TRUE(data_operation_guard(*link, false));
  EXPECT_TRUE(gate::enter_app_data_write(link->app_data_gate));
  remote_disconnect(*link);
  EXPECT_FALSE(link->following.load());
}

}  // namespace
}  // namespace varnell_core::remote
