/*
 * Checks how texts reach windows through a map from label to channel. store_subscriber puts a
 * channel under its label, the send functions look it up there, and a channel whose send fails is
 * taken out of the map. The Windows helper keeps its own reference to each channel, so a test can
 * still read or break one whatever the map does with it.
 */
#include "app/lib/state/subscribers.h"

#include <gtest/gtest.h>

#include "support/recording_channel.h"

namespace varnell_app::lib::state {
namespace {

using varnell_test::RecordingChannel;

struct Windows {
  Subscribers subscribers;
  std::map<std::string, std::shared_ptr<RecordingChannel>> channels;

  explicit Windows(std::initializer_list<const char*> labels) {
    for (const char* label : labels) add(label);
  }
  // Adding a label again replaces the channel in both maps, so a test that needs the old one must
  // fetch it first.
  std::shared_ptr<RecordingChannel> add(const std::string& label) {
    auto channel = std::make_shared<RecordingChannel>();
    channels[label] = channel;
    store_subscriber(subscribers, label, channel);
    return channel;
  }
  std::size_t texts(const std::string& label) { return channels.at(label)->texts().size(); }
};

TEST(Subscribers, ReloadKeepsOneChannelTheNewOne) {
  Windows w{"main"};
  auto old = w.channels.at("main");
  auto fresh = w.add("main");
  shell_broadcast(w.subscribers, "e");
  EXPECT_EQ(w.subscribers.channels.size(), 1U);
  EXPECT_TRUE(old->texts().empty()) << "the old channel receives nothing more";
  EXPECT_EQ(fresh->texts(), std::vector<std::string>{"e"});
}

TEST(Subscribers, GoneWindowDroppedOthersServed) {
  Windows w{"main", "pane-a", "pane-b"};
  // This just marks the channel as failing; it stays in the map until the next broadcast tries it.
  w.channels.at("pane-a")->gone = true;
  shell_broadcast(w.subscribers, "first");
  EXPECT_FALSE(w.subscribers.channels.contains("pane-a"));
  EXPECT_EQ(w.texts("main"), 1U);
  EXPECT_EQ(w.texts("pane-b"), 1U);
  shell_broadcast(w.subscribers, "second");
  EXPECT_EQ(w.texts("main"), 2U);
}

TEST(Subscribers, SyncedSkipsTheOneLabelByteForByte) {
  Windows w{"main", "pane-sessions", "pane-Sessions", "pane-tools"};
  shell_broadcast_synced(w.subscribers, "s", "pane-sessions");
  EXPECT_EQ(w.texts("main"), 1U);
  EXPECT_EQ(w.texts("pane-sessions"), 0U);
  EXPECT_EQ(w.texts("pane-Sessions"), 1U) << "no case folding";
  EXPECT_EQ(w.texts("pane-tools"), 1U);
}

TEST(Subscribers, SendToWindowReachesOnlyThatWindow) {
  Windows w{"main", "pane-a"};
  send_to_window(w.subscribers, "pane-a", "only");
  // A label without a channel is no error; the text goes nowhere.
  send_to_window(w.subscribers, "nobody", "lost");
  EXPECT_EQ(w.texts("main"), 0U);
  EXPECT_EQ(w.texts("pane-a"), 1U);
  w.channels.at("pane-a")->gone = true;
  send_to_window(w.subscribers, "pane-a", "fails");
  EXPECT_FALSE(w.subscribers.channels.contains("pane-a"));
}

}  // namespace
}  // namespace varnell_app::lib::state
