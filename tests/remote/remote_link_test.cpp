#include "remote/remote_link.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace varnell_core::remote
