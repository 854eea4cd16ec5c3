#include "app/native/engine_sender/engine_sender.h"

#include <gtest/gtest.h>

#include "util/channel.h"

namespace engine_sender = varnell_app::native::engine_sender;

namespace {

// A stopped engine (its receiver gone) makes the send fail quietly.
TEST(EngineSender, SendToAStoppedEngineIsIgnored) {
  auto [sender, receiver] = varnell_core::util::make_channel<varnell_core::engine::Command>();
  engine_sender::EngineSender engine(std::move(sender));
  { auto gone = std::move(receiver); }
  engine_sender::send_engine_command(
      engine, varnell_core::engine::Command{varnell_core::engine::command::MaxHeard{"x", false}});
  SUCCEED();
}

}  // namespace
