/*
 * Follows a clip through the steps that make it playable: mp3 bytes are decoded to mono samples at
 * the clip's own rate, resampled to 48 kHz and doubled to stereo. The clips are mostly 1 kHz tones
 * made for the test, so a wrong rate or a damaged conversion shows as a shifted peak or a wrong
 * length. Bad bytes and rates must be refused. When the build has made the voice clips, the length
 * of a real one is checked as well.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string_view>

#include "discord/voice/playback/call_tracks.h"
#include "discord/voice/playback/mp3_clip.h"
#include "discord/voice/playback/resample.h"
#include "support/paths.h"
#include "support/tone_mp3.h"

namespace playback = varnell_discord::voice::playback;

namespace {

TEST(Mp3Clip, DecodesEachClipRateWithoutAHint) {
  for (const int rate : {16000, 22050, 44100}) {
    const auto clip = playback::decode_mp3_clip(varnell_test::tone_mp3(rate, 0.5));
    ASSERT_TRUE(clip) << rate << ": " << clip.error();
    EXPECT_EQ(clip->rate, rate);
    // LAME's delay and padding add at most two frames of 1,152 samples.
    EXPECT_GE(clip->samples.size(), static_cast<std::size_t>(rate / 2)) << rate;
    // For the 16,000 Hz clip this allows 8,000 to 10,304 samples.
    EXPECT_LE(clip->samples.size(), static_cast<std::size_t>(rate / 2 + 2 * 1152)) << rate;
    EXPECT_EQ(varnell_test::peak_hz(clip->samples, rate), 1000) << rate;
  }
}

TEST(Mp3Clip, BytesThatAreNotMp3AreRefusedWithTheirReason) {
  // An empty clip and one a single byte over the limit have reasons of their own, and the other
  // two fail only because no mp3 frame is found. Zeros are tried as well as text because a long
  // input gives the search for a frame more to go through.
  const struct {
    std::vector<std::uint8_t> bytes;
    std::string_view error;
  } cases[] = {
      {{}, "the clip is empty"},
      {std::vector<std::uint8_t>(playback::kMaxClipBytes + 1, 0xFF), "the clip is too large"},
      {{'n', 'o', 't', ' ', 'a', 'n', ' ', 'm', 'p', '3'}, "no mp3 audio in the clip"},
      {std::vector<std::uint8_t>(4096, 0), "no mp3 audio in the clip"},
  };
  for (const auto& c : cases) {
    const auto clip = playback::decode_mp3_clip(c.bytes);
    ASSERT_FALSE(clip) << c.error;
    EXPECT_EQ(clip.error(), c.error);
  }
}

TEST(Resample, EachClipRateReachesFortyEightKilohertzWithItsToneInPlace) {
  for (const int rate : {16000, 22050, 44100}) {
    const auto clip = playback::decode_mp3_clip(varnell_test::tone_mp3(rate, 0.4));
    ASSERT_TRUE(clip);
    const auto out = playback::resample_to_playback_rate(clip->samples, clip->rate);
    ASSERT_TRUE(out) << out.error();
    // The length is reckoned from the decoded samples and not from 0.4 s, so the encoder's padding
    // does not count as an error. At 16,000 Hz the number of samples triples. The tolerance of 64
    // samples is about 1.3 ms.
    const double expected = clip->samples.size() * 48000.0 / rate;
    EXPECT_NEAR(static_cast<double>(out->size()), expected, 64) << rate;
    // Every third sample of the 48 kHz sound is a 16 kHz view of it: enough for a 1 kHz peak.
    EXPECT_EQ(varnell_test::peak_hz(*out, 16000, 3), 1000) << rate;
  }
}

TEST(Resample, OutOfRangeRatesAreRefusedAndFortyEightIsCopied) {
  const std::vector<float> samples{0.1f, 0.2f, 0.3f};
  EXPECT_FALSE(playback::resample_to_playback_rate(samples, 0));
  EXPECT_FALSE(playback::resample_to_playback_rate(samples, 384'001));
  // At 48,000 Hz the samples must come back exactly equal, which a pass through a resampling
  // filter would not ensure.
  const auto same = playback::resample_to_playback_rate(samples, 48000);
  ASSERT_TRUE(same);
  EXPECT_EQ(*same, samples);
  EXPECT_EQ(playback::mono_to_stereo(samples),
            (std::vector<float>{0.1f, 0.1f, 0.2f, 0.2f, 0.3f, 0.3f}));
}

TEST(PrepareClipPcm, GivesInterleavedStereoAtFortyEightKilohertz) {
  const auto pcm = playback::prepare_clip_pcm(varnell_test::tone_mp3(22050, 0.3));
  ASSERT_TRUE(pcm) << pcm.error();
  ASSERT_EQ(pcm->size() % 2, 0u);
  // The source is mono, so left and right must be the same in each pair. The assertion stops at
  // the first difference instead of reporting thousands.
  for (std::size_t at = 0; at < pcm->size(); at += 2) ASSERT_EQ((*pcm)[at], (*pcm)[at + 1]);
}

}  // namespace

#ifdef VARNELL_VOICE_CLIPS_BUILT
namespace {

// The voice test asks for its clip's state after 1.5 s; the synthetic "volta_01" lasted 1.10 s
// and every test answered "trackGone".
TEST(VoiceTestClip, LastsAsLongAsTheRecordedOneInBothLanguages) {
  const std::filesystem::path voice = varnell_test::binary_dir() / "web-assets" / "voice";
  // Both lengths lie well beyond the 1.5 s after which the state is asked for.
  for (const auto& [language, seconds] : {std::pair{"en", 2.04}, std::pair{"pt-BR", 2.06}}) {
    std::ifstream in(voice / language / "volta_01.mp3", std::ios::binary);
    // A clip that cannot be opened yields no bytes here, and the decoder's refusal of an empty
    // clip then fails the assertion below.
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    const auto clip = playback::decode_mp3_clip(bytes);
    ASSERT_TRUE(clip) << language;
    // The decoded samples are mono, so their number divided by the rate is the length in seconds.
    EXPECT_GE(static_cast<double>(clip->samples.size()) / clip->rate, seconds) << language;
  }
}

}  // namespace
#endif
