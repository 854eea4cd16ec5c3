#include "remote/remote_link.h"

#include <gtest/gtest.h>

#include "json/json.h"

namespace varnell_core::remote {
namespace {

TEST(RemoteLink, StartsOffAndNotFollowing) {
  auto slot = std::make_shared<normalized::LatestFrameSlot>();
  auto link = new_remote_link(
      "/tmp/varnell-test", [](std::string) {}, slot, true);
  EXPECT_FALSE(link->following.load());
  EXPECT_EQ(remote_status_snapshot(*link).role, RemoteRole::Off);
}

TEST(RemoteLink, ReplacedEngineSenderIsClosed) {
  auto [first, first_receiver] = util::make_channel<engine::Command>();
  auto [second, second_receiver] = util::make_channel<engine::Command>();
  auto link = new_remote_link(
      "/tmp/varnell-test", [](std::string) {}, std::make_shared<normalized::LatestFrameSlot>(),
      true);
  set_remote_engine_sender(*link, std::move(first));
  EXPECT_FALSE(first_receiver.senders_gone());
  set_remote_engine_sender(*link, std::move(second));
  EXPECT_TRUE(first_receiver.senders_gone()) << "the earlier sender is dropped";
  EXPECT_FALSE(second_receiver.senders_gone());
}

TEST(RemoteLink, StatusAnswerNamesTheRole) {
  EXPECT_EQ(json::dump(remote_status_json({RemoteRole::Off})), R"({"role":"off"})");
  EXPECT_EQ(json::dump(remote_status_json({RemoteRole::Sharing})), R"({"role":"sharing"})");
  EXPECT_EQ(json::dump(remote_status_json({RemoteRole::Engineer})), R"({"role":"engineer"})");
}

}  // namespace
}  // namespace varnell_core::remote
