/*
 * Drives the capture of one speaker's voice tick by tick and checks what it hands over as
 * utterances. A speaking update ties the owner's user id to an audio source; later ticks add that
 * source's samples to a buffer, and a long enough run of ticks without them closes the utterance,
 * which is handed over or dropped by its length. CaptureRig replaces the thread start with a
 * direct call, so a result is there when the tick returns. The AttachOwnerCapture test uses a real
 * Call instead and waits for the listener's thread.
 */
#include "discord/speech/owner_speech_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <string>
#include <system_error>
#include <vector>

#include "discord/speech/sample_conversion.h"
#include "log/log.h"

namespace speech = varnell_discord::speech;
namespace voice = varnell_discord::voice;

namespace {

constexpr std::uint64_t kOwner = 42;
constexpr std::uint32_t kOwnerSsrc = 111;
constexpr std::uint32_t kOtherSsrc = 222;

// One capture with a synchronous hand-over that records the size of each utterance.
struct CaptureRig {
  // Shared with capture, so a test can change the listener after the capture is built. It stands
  // before capture, whose initializer reads it.
  std::shared_ptr<speech::ListenerSlot> slot = std::make_shared<speech::ListenerSlot>();
  std::vector<std::size_t> handed;
  // The hand-over closure holds this, so a rig has to stay where it was built: a copy would still
  // write to the first rig's handed.
  speech::OwnerSpeechCapture capture{
      .owner_ssrc = std::make_shared<speech::OwnerSsrcSlot>(),
      .buffer = std::make_shared<speech::SharedSpeechBuffer>(),
      .listener = slot,
      .owner_id = kOwner,
      .start = [this](std::vector<float> samples, speech::SpeechListener) {
        handed.push_back(samples.size());
      }};

  // A listener that does nothing is enough, but there has to be one: without it the capture
  // gathers nothing.
  CaptureRig() { install(); }
  void install() {
    slot->listener = [](std::vector<float>) {};
  }
  void speaking(std::optional<std::uint64_t> user, std::uint32_t ssrc) {
    speech::capture_owner_speech(capture,
                                 voice::SpeakingStateUpdate{.ssrc = ssrc, .user_id = user});
  }
  void tick(voice::VoiceTick tick) { speech::capture_owner_speech(capture, tick); }
  // Each tick carries 320 samples for one source, which is 20 ms by the cases below (6,400 samples
  // are 0.4 s).
  void audio(int ticks, std::uint32_t ssrc = kOwnerSsrc) {
    for (int i = 0; i < ticks; ++i) {
      voice::VoiceTick t;
      t.speaking[ssrc] = std::vector<std::int16_t>(320, 1000);
      tick(std::move(t));
    }
  }
  void silence(int ticks) {
    for (int i = 0; i < ticks; ++i) tick({});
  }
  std::size_t buffered() const { return capture.buffer->buffer.samples.size(); }
};

// A step of a capture case: what arrives, in order.
struct Step {
  // NoAudio and Empty both list the owner's source in the tick, the first with no value and the
  // second with an empty vector; Silent lists no source at all.
  enum Kind { Owner, Other, Silent, OwnerUpdate, OtherUpdate, AnonymousUpdate, NoAudio, Empty };
  Kind kind;
  int count;
};

// By default the buffer must end empty, as it does after a full pause whether the utterance was
// handed over or dropped.
struct CaptureCase {
  const char* why;
  std::vector<Step> steps;
  std::vector<std::size_t> handed;
  std::size_t buffered_after = 0;
};

void run(CaptureRig& rig, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    for (int i = 0; i < step.count; ++i) {
      switch (step.kind) {
        case Step::Owner: rig.audio(1); break;
        case Step::Other: rig.audio(1, kOtherSsrc); break;
        case Step::Silent: rig.silence(1); break;
        case Step::OwnerUpdate: rig.speaking(kOwner, kOwnerSsrc); break;
        case Step::OtherUpdate: rig.speaking(7, kOtherSsrc); break;
        case Step::AnonymousUpdate: rig.speaking(std::nullopt, kOtherSsrc); break;
        case Step::NoAudio: {
          voice::VoiceTick t;
          t.speaking[kOwnerSsrc] = std::nullopt;
          rig.tick(std::move(t));
          break;
        }
        case Step::Empty: {
          voice::VoiceTick t;
          t.speaking[kOwnerSsrc] = std::vector<std::int16_t>{};
          rig.tick(std::move(t));
          break;
        }
      }
    }
  }
}

TEST(OwnerSpeechCapture, CutsTheOwnersSpeechAtPauses) {
  // At 320 samples a tick, 20 ticks give 6,400, which is handed over, and 19 give 6,080, which is
  // dropped. The 35th silent tick in a row ends an utterance; the 34 before it add no samples, so
  // 20 + 20 ticks around them make 12,800. The 5 extra silent ticks in the last case find an empty
  // buffer and hand nothing over.
  const std::vector<CaptureCase> cases = {
      {"20 ticks then a pause of 35: one utterance of 0.4 s",
       {{Step::OwnerUpdate, 1}, {Step::Owner, 20}, {Step::Silent, 35}},
       {6'400}},
      {"19 ticks are too short and are dropped at the pause",
       {{Step::OwnerUpdate, 1}, {Step::Owner, 19}, {Step::Silent, 35}},
       {}},
      {"34 silent ticks are no pause: both stretches make one utterance",
       {{Step::OwnerUpdate, 1},
        {Step::Owner, 20},
        {Step::Silent, 34},
        {Step::Owner, 20},
        {Step::Silent, 35}},
       {12'800}},
      {"the 34th silent tick hands nothing over yet",
       {{Step::OwnerUpdate, 1}, {Step::Owner, 20}, {Step::Silent, 34}},
       {},
       6'400},
      {"8 s or more of speech is discarded whole",
       {{Step::OwnerUpdate, 1}, {Step::Owner, 450}, {Step::Silent, 35}},
       {}},
      {"another member's audio never enters the buffer",
       {{Step::OwnerUpdate, 1}, {Step::Other, 100}, {Step::Silent, 35}},
       {}},
      {"another member speaking during the owner's pause does not end it early or join it",
       {{Step::OwnerUpdate, 1}, {Step::Owner, 20}, {Step::Other, 35}},
       {6'400}},
      {"audio before the owner's speaking update is ignored",
       {{Step::Owner, 30}, {Step::OwnerUpdate, 1}, {Step::Owner, 20}, {Step::Silent, 35}},
       {6'400}},
      {"updates of another user or of no user name no source",
       {{Step::OtherUpdate, 1}, {Step::AnonymousUpdate, 1}, {Step::Owner, 20}, {Step::Silent, 35}},
       {}},
      {"an owner entry without audio counts as silence",
       {{Step::OwnerUpdate, 1}, {Step::Owner, 20}, {Step::NoAudio, 35}},
       {6'400}},
      {"an owner entry with empty audio counts as silence",
       {{Step::OwnerUpdate, 1}, {Step::Owner, 20}, {Step::Empty, 35}},
       {6'400}},
      {"two utterances in a row",
       {{Step::OwnerUpdate, 1},
        {Step::Owner, 25},
        {Step::Silent, 35},
        {Step::Owner, 30},
        {Step::Silent, 40}},
       {8'000, 9'600}},
  };
  // A fresh rig for each case, so no source or buffered sample carries over.
  for (const CaptureCase& c : cases) {
    CaptureRig rig;
    run(rig, c.steps);
    EXPECT_EQ(rig.handed, c.handed) << c.why;
    EXPECT_EQ(rig.buffered(), c.buffered_after) << c.why;
  }
}

TEST(OwnerSpeechCapture, LongSpeechStopsGrowingOneTickPastTheLongestUtterance) {
  CaptureRig rig;
  rig.speaking(kOwner, kOwnerSsrc);
  // 399 ticks hold 127,680 samples and the 400th brings 128,000, which is past the limit, so the
  // next 100 add nothing.
  rig.audio(400);
  EXPECT_EQ(rig.buffered(), 128'000u);
  rig.audio(100);
  EXPECT_EQ(rig.buffered(), 128'000u);
  // Ticks of odd lengths: the buffer ends at most one tick of 320 above 127,999.
  CaptureRig odd;
  odd.speaking(kOwner, kOwnerSsrc);
  // Two ticks add 637 samples. After 400 ticks the buffer holds 127,400; the next two bring it to
  // 127,720 and 128,037, and growth stops there.
  for (int i = 0; i < 500; ++i) {
    voice::VoiceTick t;
    t.speaking[kOwnerSsrc] = std::vector<std::int16_t>(i % 2 == 0 ? 320 : 317, 5);
    odd.tick(std::move(t));
  }
  // Ending past the limit is what lets the pause below tell overlong speech from a valid utterance
  // and drop it.
  EXPECT_GT(odd.buffered(), speech::kLongestUtterance);
  EXPECT_LE(odd.buffered(), 128'319u);
  odd.silence(35);
  EXPECT_TRUE(odd.handed.empty());
  EXPECT_EQ(odd.buffered(), 0u);
}

// The 20 ticks heard first stay as 6,400 samples; the 10 without a listener are lost and the 100
// silent ones are not counted. With a listener back, 5 more ticks make 8,000.
TEST(OwnerSpeechCapture, WithoutAListenerTheBufferNeitherGrowsNorFlushes) {
  CaptureRig rig;
  rig.speaking(kOwner, kOwnerSsrc);
  rig.audio(20);
  rig.slot->listener.reset();
  rig.audio(10);
  rig.silence(100);
  EXPECT_EQ(rig.buffered(), 6'400u);
  EXPECT_EQ(rig.capture.buffer->buffer.silent_ticks, 0u);
  EXPECT_TRUE(rig.handed.empty());
  rig.install();  // gathering resumes with what the buffer held
  rig.audio(5);
  rig.silence(35);
  EXPECT_EQ(rig.handed, std::vector<std::size_t>{8'000});
}

// Only the latest source of the owner counts, but samples gathered under the former one stay: 10
// ticks from 111 and 10 from 333 make 6,400, and the 10 late ones from 111 are left out.
TEST(OwnerSpeechCapture, ANewSourceOfTheOwnerKeepsTheBuffer) {
  CaptureRig rig;
  rig.speaking(kOwner, kOwnerSsrc);
  rig.audio(10);
  rig.speaking(kOwner, 333);
  rig.audio(10, kOwnerSsrc);  // the old source no longer counts
  rig.audio(10, 333);
  rig.silence(35);
  EXPECT_EQ(rig.handed, std::vector<std::size_t>{6'400});
}

TEST(OwnerSpeechCapture, HandsTheConvertedSamplesToTheInstalledListener) {
  CaptureRig rig;
  std::vector<float> heard;
  std::size_t calls = 0;
  rig.capture.start = [&](std::vector<float> samples, speech::SpeechListener listener) {
    listener(std::move(samples));
  };
  rig.slot->listener = [&](std::vector<float> samples) {
    ++calls;
    heard = std::move(samples);
  };
  rig.speaking(kOwner, kOwnerSsrc);
  // Tick i holds the value i * 1000, so the first sample of tick 1, at index 320, must be 1000 /
  // 32768. The other source speaks in the same ticks and must leave no trace.
  for (int i = 0; i < 20; ++i) {
    voice::VoiceTick t;
    t.speaking[kOwnerSsrc] = std::vector<std::int16_t>(320, static_cast<std::int16_t>(i * 1000));
    t.speaking[kOtherSsrc] = std::vector<std::int16_t>(320, -7);
    rig.tick(std::move(t));
  }
  rig.silence(35);
  ASSERT_EQ(calls, 1u);
  ASSERT_EQ(heard.size(), 6'400u);
  EXPECT_EQ(heard.front(), 0.0F);
  EXPECT_EQ(heard[320], 1000.0F / 32768.0F);
  EXPECT_EQ(heard.back(), 19000.0F / 32768.0F);
}

TEST(OwnerSpeechCapture, AThreadThatCannotStartDropsTheUtteranceWithAWarning) {
  CaptureRig rig;
  // Throws what std::thread throws when the system cannot start another thread.
  rig.capture.start = [](std::vector<float>, speech::SpeechListener) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  varnell_core::log::Capture log;
  rig.speaking(kOwner, kOwnerSsrc);
  rig.audio(20);
  rig.silence(35);
  // The buffer is emptied even though the hand-over failed, so the lost samples do not join the
  // next utterance.
  EXPECT_EQ(rig.buffered(), 0u);
  const auto warnings = log.messages("varnell_discord", varnell_core::log::Level::Warn);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind("discord: utterance dropped: ", 0), 0u) << warnings[0];
  // The next utterance is captured as before.
  rig.capture.start = [&rig](std::vector<float> s, speech::SpeechListener) {
    rig.handed.push_back(s.size());
  };
  rig.audio(20);
  rig.silence(35);
  EXPECT_EQ(rig.handed, std::vector<std::size_t>{6'400});
}

TEST(AttachOwnerCapture, ReachesTheListenerOnAThreadOfItsOwn) {
  voice::Call call(9);
  auto slot = std::make_shared<speech::ListenerSlot>();
  std::mutex mutex;
  std::condition_variable heard_cv;
  std::vector<std::size_t> heard;
  std::atomic<bool> on_tick_thread{false};
  const auto tick_thread = std::this_thread::get_id();
  slot->listener = [&](std::vector<float> samples) {
    if (std::this_thread::get_id() == tick_thread) on_tick_thread = true;
    std::lock_guard lock(mutex);
    heard.push_back(samples.size());
    // Notified while the mutex is held: the test thread cannot leave its wait, and so cannot
    // destroy this condition variable, before the call has returned.
    heard_cv.notify_all();
  };
  speech::attach_owner_capture(call, kOwner, slot);
  EXPECT_EQ(call.handler_count(voice::CallEventKind::SpeakingStateUpdate), 1u);
  EXPECT_EQ(call.handler_count(voice::CallEventKind::VoiceTick), 1u);
  call.dispatch(voice::SpeakingStateUpdate{.ssrc = kOwnerSsrc, .user_id = kOwner});
  for (int i = 0; i < 20; ++i) {
    voice::VoiceTick t;
    t.speaking[kOwnerSsrc] = std::vector<std::int16_t>(320, 3);
    call.dispatch(t);
  }
  for (int i = 0; i < 35; ++i) call.dispatch(voice::VoiceTick{});
  std::unique_lock lock(mutex);
  ASSERT_TRUE(heard_cv.wait_for(lock, std::chrono::seconds(10), [&] { return !heard.empty(); }));
  EXPECT_EQ(heard, std::vector<std::size_t>{6'400});
  EXPECT_FALSE(on_tick_thread.load());
}

TEST(ToF32Samples, DividesByThePowerOfTwo) {
  const std::vector<std::int16_t> in = {-32768, 0, 16384, 32767, -1};
  const std::vector<float> out = speech::to_f32_samples(in);
  ASSERT_EQ(out.size(), in.size());
  EXPECT_EQ(out[0], -1.0F);
  EXPECT_EQ(out[1], 0.0F);
  EXPECT_EQ(out[2], 0.5F);
  EXPECT_EQ(out[3], 0.999969482421875F);
  EXPECT_EQ(out[4], -1.0F / 32768.0F);
  // The counter is an int because an int16_t could not go past 32767 to end the loop. Exact
  // equality holds: dividing a 16-bit value by a power of two loses nothing in a float.
  for (int s = -32768; s <= 32767; ++s) {
    const std::int16_t one[1] = {static_cast<std::int16_t>(s)};
    ASSERT_EQ(speech::to_f32_samples(one)[0], static_cast<float>(s) / 32768.0F) << s;
  }
  EXPECT_TRUE(speech::to_f32_samples({}).empty());
}

}  // namespace
