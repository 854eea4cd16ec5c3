/*
 * Drives the mixer of a call by hand, one 20 ms frame for each mix_next call, so no test of
 * playback depends on real time. Tracks enter either by play, where they sound together, or by
 * enqueue, where only the head sounds. The handle that both return can outlive its track and then
 * answers with an error, which is how the tests see that a track has ended. The other tests cover
 * volume, clips that cannot be decoded, waiting from another thread and the limits on how many
 * tracks are held.
 */
#include "discord/voice/playback/call_tracks.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <thread>

#include "support/tone_mp3.h"

namespace playback = varnell_discord::voice::playback;

namespace {

using Frame = std::array<float, playback::kFrameSamples>;

// The result is exactly 0 only when no sample differs from zero, so the tests can compare it with
// 0.0 to prove silence.
double rms(const Frame& frame) {
  double sum = 0;
  for (const float sample : frame) sum += double{sample} * sample;
  return std::sqrt(sum / frame.size());
}

// Mixes frames until none plays; the count of frames that had sound.
int frames_until_silent(playback::CallTracks& tracks, int limit = 1000) {
  Frame frame{};
  int frames = 0;
  while (frames < limit && tracks.mix_next(frame)) ++frames;
  return frames;
}

TEST(CallTracks, APlayedClipMixesFromItsFirstFrameAndEndsGone) {
  playback::CallTracks tracks;
  const auto clip = varnell_test::tone_mp3(22050, 0.2);
  // The prepared samples are interleaved stereo, so half their number is the length per channel.
  const auto expected_frames = playback::prepare_clip_pcm(clip)->size() / 2;
  auto track = tracks.play(clip);
  ASSERT_TRUE(track.get_info());
  EXPECT_EQ(track.get_info()->ready, playback::Readiness::Playable);
  EXPECT_EQ(track.get_info()->position.count(), 0);
  Frame frame{};
  ASSERT_TRUE(tracks.mix_next(frame));
  EXPECT_GT(rms(frame), 0.0);
  EXPECT_EQ(
      std::chrono::duration_cast<std::chrono::milliseconds>(track.get_info()->position).count(),
      20);
  EXPECT_EQ(playback::play_mode_text(track.get_info()->mode), "Play");
  // The 1 is the frame already mixed above.
  const int frames = 1 + frames_until_silent(tracks);
  // Adding 959 rounds up, because a last partial frame is still mixed: 9,601 samples per channel
  // take 11 frames, not 10.
  EXPECT_EQ(static_cast<std::size_t>(frames), (expected_frames + 959) / 960);
  EXPECT_FALSE(tracks.has_audio());
  const auto gone = track.get_info();
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), playback::kTrackEnded);
  EXPECT_FALSE(track.set_volume(0.5f));
}

TEST(CallTracks, OnlyTheQueuesHeadPlaysAndTheNextStartsWhenItEnds) {
  playback::CallTracks tracks;
  auto first = tracks.enqueue(varnell_test::tone_mp3(16000, 0.1));
  auto second = tracks.enqueue(varnell_test::tone_mp3(16000, 0.1));
  // A waiting track reports "Pause" though nobody paused it.
  EXPECT_EQ(playback::play_mode_text(second.get_info()->mode), "Pause");
  Frame frame{};
  ASSERT_TRUE(tracks.mix_next(frame));
  EXPECT_GT(first.get_info()->position.count(), 0);
  EXPECT_EQ(second.get_info()->position.count(), 0);
  while (first.get_info()) ASSERT_TRUE(tracks.mix_next(frame));
  // The mix that ends the first track does not go on into the second: the second still stands at 0
  // and starts with the next call.
  EXPECT_EQ(second.get_info()->position.count(), 0);
  ASSERT_TRUE(tracks.mix_next(frame));
  EXPECT_GT(second.get_info()->position.count(), 0);
  EXPECT_EQ(playback::play_mode_text(second.get_info()->mode), "Play");
}

TEST(CallTracks, StoppingTheQueueLeavesPlayedTracksGoing) {
  playback::CallTracks tracks;
  auto free_track = tracks.play(varnell_test::tone_mp3(16000, 0.5));
  auto head = tracks.enqueue(varnell_test::tone_mp3(16000, 0.5));
  auto waiting = tracks.enqueue(varnell_test::tone_mp3(16000, 0.5));
  Frame frame{};
  // This frame takes the free track to 20 ms. The one mixed after the stop takes it to 40, which
  // shows that it neither restarted nor skipped.
  tracks.mix_next(frame);
  tracks.stop_queue();
  EXPECT_FALSE(head.get_info());
  EXPECT_FALSE(waiting.get_info());
  ASSERT_TRUE(free_track.get_info());
  ASSERT_TRUE(tracks.mix_next(frame));
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(free_track.get_info()->position)
                .count(),
            40);
}

TEST(CallTracks, TwoTracksSumAndEachVolumeScalesItsOwn) {
  const auto clip = varnell_test::tone_mp3(16000, 0.3);
  Frame alone{};
  Frame both{};
  {
    playback::CallTracks tracks;
    tracks.play(clip);
    // Five frames go 100 ms into the clip, past a quiet lead-in. Both mixers take the same number,
    // so the two results come from the same place in the tone.
    for (int at = 0; at < 5; ++at) tracks.mix_next(alone);
  }
  {
    playback::CallTracks tracks;
    tracks.play(clip);
    tracks.play(clip).set_volume(0.5f);
    for (int at = 0; at < 5; ++at) tracks.mix_next(both);
  }
  // Near silence would make the ratio below meaningless. Two copies of one clip run in step, so
  // their levels add up directly: 1 + 0.5 = 1.5.
  ASSERT_GT(rms(alone), 0.01);
  EXPECT_NEAR(rms(both) / rms(alone), 1.5, 0.01);
}

// A volume that is not finite reached the encoder as NaN; it mixes as silence now.
TEST(CallTracks, AVolumeThatIsNotFiniteMixesAsSilence) {
  for (const float volume :
       {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    playback::CallTracks tracks;
    auto track = tracks.play(varnell_test::tone_mp3(16000, 0.2));
    // The handle accepts the value and get_info reports it unchanged; it is the mix that turns it
    // into silence, while the track goes on playing.
    ASSERT_TRUE(track.set_volume(volume));
    Frame frame{};
    ASSERT_TRUE(tracks.mix_next(frame));
    EXPECT_EQ(rms(frame), 0.0) << volume;
    EXPECT_FALSE(std::isfinite(track.get_info()->volume));
  }
}

TEST(CallTracks, AClipThatCannotBeDecodedErrorsAndTellsEachHandlerOnce) {
  playback::CallTracks tracks;
  const std::vector<std::uint8_t> junk{'n', 'o', 't', ' ', 'm', 'p', '3'};
  auto track = tracks.play(junk);
  // The clip has failed by the time play returns, so the handler below is attached to a track that
  // is already over. It is still accepted and is called at once, before add_error_handler returns.
  EXPECT_FALSE(tracks.has_audio());
  EXPECT_EQ(track.get_info().error(), playback::kTrackEnded);
  std::vector<std::string> told;
  ASSERT_TRUE(track.add_error_handler([&](const playback::TrackInfo& info) {
    told.push_back(playback::play_mode_text(info.mode));
  }));
  EXPECT_EQ(told, std::vector<std::string>{"Errored(no mp3 audio in the clip)"});
  auto queued = tracks.enqueue(junk);
  EXPECT_FALSE(tracks.has_audio());
}

TEST(CallTracks, EndedAndStoppedTracksRefuseAHandler) {
  playback::CallTracks tracks;
  auto track = tracks.enqueue(varnell_test::tone_mp3(16000, 0.1));
  tracks.stop_queue();
  // This track was stopped and has no error to tell, so the handler is refused, unlike that of a
  // clip that failed to decode.
  const auto attached = track.add_error_handler([](const playback::TrackInfo&) {});
  ASSERT_FALSE(attached);
  EXPECT_EQ(attached.error(), playback::kTrackEnded);
}

TEST(CallTracks, WaitingForAudioWakesOnAPlayAndEndsOnAStop) {
  playback::CallTracks tracks;
  std::stop_source stop;
  std::jthread waiter([&] { EXPECT_TRUE(tracks.wait_for_audio(stop.get_token())); });
  // The play may come before or after the waiter starts to wait; the result must be true either
  // way.
  tracks.play(varnell_test::tone_mp3(16000, 0.1));
  waiter.join();
  playback::CallTracks idle;
  std::stop_source stop_idle;
  std::jthread idle_waiter([&] { EXPECT_FALSE(idle.wait_for_audio(stop_idle.get_token())); });
  // The thread waits on this source and not on its own stop token, so without the request the join
  // at the end of the scope would never finish.
  stop_idle.request_stop();
}

// A call whose sound is not sent never ends its tracks: without a bound every clip it was
// given stayed in memory.
TEST(CallTracks, TheTracksOfACallAreBounded) {
  playback::CallTracks tracks;
  const auto clip = varnell_test::tone_mp3(16000, 0.1);
  auto first = tracks.play(clip);
  // The count starts at 1 because the first track already holds a place. Nothing is mixed here, so
  // no track can end by itself.
  for (std::size_t at = 1; at < playback::kMaxPlayingTracks; ++at) tracks.play(clip);
  EXPECT_TRUE(first.get_info());
  auto newest = tracks.play(clip);
  EXPECT_FALSE(first.get_info()) << "the oldest stops for the newest";
  EXPECT_TRUE(newest.get_info());
  auto head = tracks.enqueue(clip);
  // The queue has its own limit, in which the head counts, and it fills up although the played
  // tracks are at theirs. Here the newest is turned away, while among played tracks the oldest
  // gives way.
  for (std::size_t at = 1; at < playback::kMaxQueuedTracks; ++at) tracks.enqueue(clip);
  auto last = tracks.enqueue(clip);
  EXPECT_TRUE(head.get_info());
  EXPECT_FALSE(last.get_info()) << "a full queue takes no more";
}

}  // namespace
