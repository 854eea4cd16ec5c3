/*
 * Checks how the text channels turn into a session key with a change number and into a track hint.
 * A key case feeds its frames in order through one SourceIdentity, since the number after #
 * depends on the frames before it. The hint and lookup cases need no history.
 */
#include "games/pipeline/source_identity.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace varnell_core::games::pipeline {
namespace {

using model::GameId;
using Channels = std::vector<TextChannel>;

struct Frame {
  Channels channels;
  std::optional<std::string> key;  // the game's own session key
};

// The keys the frames get in turn, and the identity after them.
std::vector<std::string> keys_of(GameId game, const std::vector<Frame>& frames,
                                 SourceIdentity& identity) {
  std::vector<std::string> keys;
  for (const Frame& frame : frames) {
    model::SessionInput input;
    input.session_key = frame.key;
    update_source_identity(identity, game, input, frame.channels);
    // Read without a check: the update has to fill in a key even where the frame brought none, and
    // such a frame gets the bare suffix, as in #0.
    keys.push_back(*input.session_key);
  }
  return keys;
}

TEST(SourceIdentity, ChangesOfTrackOrNamedCarMakeTheKeyDiffer) {
  struct Case {
    const char* what;
    GameId game;
    std::vector<Frame> frames;
    std::vector<std::string> keys;
  };
  // The number starts at 0 and goes up by one at a change, so ks_a then ks_b gives K#0, K#1. A
  // frame without a track id neither raises nor resets it: none, spa, none stays at S#0.
  const Case cases[] = {
      {"ac car ks_a to ks_b",
       GameId::Ac,
       {{{{"vehicle.carId", "ks_a"}}, "K"}, {{{"vehicle.carId", "ks_b"}}, "K"}},
       {"K#0", "K#1"}},
      {"forza's car is never followed",
       GameId::Forza,
       {{{{"vehicle.carName", "A"}, {"session.trackId", "t"}}, std::nullopt},
        {{{"vehicle.carName", "B"}, {"session.trackId", "t"}}, std::nullopt},
        {{{"vehicle.carName", "B"}, {"session.trackId", "u"}}, std::nullopt}},
       {"#0", "#0", "#1"}},
      {"a first track id after frames without one",
       GameId::Acc,
       {{{}, "S"}, {{{"session.trackId", "spa"}}, "S"}, {{}, "S"}},
       {"S#0", "S#0", "S#0"}},
      {"the car name stands in for a missing car id",
       GameId::IRacing,
       {{{{"vehicle.carName", "Mazda"}}, std::nullopt},
        {{{"vehicle.carId", " "}, {"vehicle.carName", "Ferrari"}}, std::nullopt}},
       {"#0", "#1"}},
      {"track and car in one frame count once",
       GameId::AcEvo,
       {{{{"session.trackId", "a"}, {"vehicle.carId", "x"}}, std::nullopt},
        {{{"session.trackId", "b"}, {"vehicle.carId", "y"}}, std::nullopt}},
       {"#0", "#1"}},
  };
  for (const Case& c : cases) {
    // A new identity per case, or the count would run on from the case before.
    SourceIdentity identity;
    EXPECT_EQ(keys_of(c.game, c.frames, identity), c.keys) << c.what;
  }
}

TEST(SourceIdentity, TheTrackHintComesFromTheTextChannels) {
  struct Case {
    const char* what;
    Channels channels;
    std::optional<model::TrackHint> hint;
  };
  const Case cases[] = {
      {"a blank id and Magione",
       {{"session.trackId", "  "}, {"session.trackName", "Magione"}},
       model::TrackHint{"Magione", "Magione"}},
      {"only spa", {{"session.trackId", "spa"}}, model::TrackHint{"spa", std::nullopt}},
      {"id and name",
       {{"session.trackId", "spa"}, {"session.trackName", " Spa "}},
       model::TrackHint{"spa", "Spa"}},
      {"none at all", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SourceIdentity identity;
    model::SessionInput input;
    // Set beforehand so that the case without channels shows the hint being cleared, not just left
    // unset.
    input.track_hint = model::TrackHint{"parser's", "own"};
    update_source_identity(identity, GameId::Ac, input, c.channels);
    EXPECT_EQ(input.track_hint, c.hint) << c.what;
  }
}

TEST(SourceIdentity, LookupsTakeTheFirstOfAnIdTrimmed) {
  // The first "a" has a no-break space in front and a plain one behind, and both are trimmed. The
  // blank "b" counts as missing.
  const Channels channels = {{"a", "\u00a0x "}, {"a", "y"}, {"b", " "}};
  EXPECT_EQ(text_channel_value(channels, "a"), "x");
  EXPECT_EQ(text_channel_value(channels, "b"), std::nullopt);
  EXPECT_EQ(text_channel_value(channels, "A"), std::nullopt) << "case-sensitive";
}

}  // namespace
}  // namespace varnell_core::games::pipeline
