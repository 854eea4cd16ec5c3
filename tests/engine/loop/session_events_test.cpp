/*
 * Checks how events from the session's records become host messages. Each test passes a list of
 * notices straight to handle_session_events and compares what the host received. A completed lap
 * may be given the car setup remembered from the text channels, and some track events also bring
 * the list of tracks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_rig.h"

namespace varnell_core::engine::loop {
namespace {

using session::records::LapCompleted;
using session::records::SessionNotice;

TEST(SessionEventsHandling, ALapWithoutSetupTakesTheCarSetupList) {
  struct Case {
    const char* what;
    std::vector<games::TextChannel> channels;
    std::optional<std::vector<model::SetupItem>> own;
    std::optional<std::vector<model::SetupItem>> setup;
  };
  const std::vector<model::SetupItem> wing = {{"wing", 4}};
  // The channel's text is read as a JSON list of key and value pairs. An empty list or text that
  // is no such list counts as no setup, and a setup the lap brings itself wins over the channel.
  const Case cases[] = {
      {"a list", {{"car.setup", R"([["wing",4]])"}}, std::nullopt, wing},
      {"an empty list", {{"car.setup", "[]"}}, std::nullopt, std::nullopt},
      {"not a list", {{"car.setup", "wing=4"}}, std::nullopt, std::nullopt},
      {"no such channel", {{"vehicle.carName", "x"}}, std::nullopt, std::nullopt},
      {"the lap's own stays", {{"car.setup", R"([["tc",1]])"}}, wing, wing},
  };
  for (const Case& c : cases) {
    FrameRig rig(model::StatusSource::Demo, model::GameId::Acc);
    // Set directly in the session's memory, where the lap handling looks for the setup, so no
    // frame is needed.
    rig.s().memory.text_channels = c.channels;
    LapCompleted lap;
    lap.lap.lapId = "L1";
    lap.lap.setup = c.own;
    lap.sessionId = rig.s().session.session_id;
    handle_session_events(rig.s(), {SessionNotice{lap}});
    ASSERT_EQ(rig.notices_of("session").size(), 1u) << c.what;
    const auto notice = rig.last(EventKind::Notice).at("notice").at("lap");
    // A missing setup leaves the key out of the notice altogether.
    EXPECT_EQ(notice.contains("setup"), c.setup.has_value()) << c.what;
    if (c.setup) {
      EXPECT_EQ(notice.at("setup").at(0).at("key"), c.setup->front().key) << c.what;
    }
  }
}

TEST(SessionEventsHandling, ALearnedOrIdentifiedTrackSendsTheTracksAfterItsNotice) {
  FrameRig rig;
  handle_session_events(rig.s(), {SessionNotice{session::records::TrackLearned{"t1", "Track"}},
                                  SessionNotice{session::records::ReferenceUpdated{}},
                                  SessionNotice{session::records::TrackIdentified{"t1", "Track"}}});
  // Three notices give five events: the first and last are each followed by the tracks, while the
  // reference update between them stands alone.
  EXPECT_EQ(rig.kinds(),
            (std::vector<EventKind>{EventKind::Notice, EventKind::Tracks, EventKind::Notice,
                                    EventKind::Notice, EventKind::Tracks}));
}

}  // namespace
}  // namespace varnell_core::engine::loop
