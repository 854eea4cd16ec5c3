/*
 * Checks how a JSON value becomes a FakeVoiceScenario. One test reads an object full of settings
 * and then an empty one for the defaults; the other runs through texts that must be refused. Both
 * go through one helper that parses the text first.
 */
#include <gtest/gtest.h>

#include <string>

#include "discord/testing/fake_voice/fake_voice.h"
#include "json/json.h"

namespace fake_voice = varnell_discord::testing::fake_voice;
namespace json = varnell_core::json;
using namespace std::chrono_literals;

namespace {

// The parse result is unwrapped unchecked, so `text` must be well-formed JSON; a refusal the tests
// see then comes from the scenario reader.
varnell_core::Result<fake_voice::FakeVoiceScenario> read(std::string_view text) {
  return fake_voice::read_fake_voice_scenario(json::parse(text).value());
}

}  // namespace

TEST(FakeVoiceScenario, ReadsEveryKeyOfTheVoiceObject) {
  const auto all =
      read(R"({"modes":["aead_xchacha20_poly1305_rtpsize"],"withholdReady":true,)"
           R"("closeEveryAttempt":true,"closeCode":4014,"closeAfterMs":3000,"dropAfterMs":2000,)"
           R"("heartbeatMs":500,"members":[{"ssrc":111,"userId":"42","atMs":4000,)"
           R"("durationMs":1000,"toneHz":300,"level":0.5},{"ssrc":222,"userId":"7"}]})");
  ASSERT_TRUE(all) << all.error();
  // The second member gives only its ssrc and userId, which is what lets the checks on members[1]
  // show the defaults.
  EXPECT_EQ(all->modes, std::vector<std::string>{"aead_xchacha20_poly1305_rtpsize"});
  EXPECT_TRUE(all->withhold_ready);
  EXPECT_TRUE(all->close_every_attempt);
  EXPECT_EQ(all->close_code, 4014);
  EXPECT_EQ(all->close_after, 3000ms);
  EXPECT_EQ(all->drop_after, 2000ms);
  EXPECT_EQ(all->heartbeat_interval_ms, 500u);
  ASSERT_EQ(all->members.size(), 2u);
  EXPECT_EQ(all->members[0].ssrc, 111u);
  EXPECT_EQ(all->members[0].user_id, 42u);
  EXPECT_EQ(all->members[0].at, 4000ms);
  EXPECT_EQ(all->members[0].duration, 1000ms);
  // Exact comparison holds here because 300 and 0.5 have exact binary values.
  EXPECT_EQ(all->members[0].tone_hz, 300.0);
  EXPECT_EQ(all->members[0].level, 0.5);
  EXPECT_EQ(all->members[1].at, 0ms) << "a member's defaults";
  EXPECT_EQ(all->members[1].duration, 1000ms);

  const auto none = read("{}");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->modes.size(), 2u) << "both modes offered by default";
  EXPECT_FALSE(none->close_code);
}

TEST(FakeVoiceScenario, RefusesKeysItDoesNotKnowAndValuesOutOfRange) {
  // Each text breaks one rule: an unknown key, a wrong type, a missing ssrc or userId, or a value
  // past its limit. 4294967296 is 2^32, one more than a 32-bit ssrc can hold.
  for (const char* text :
       {R"({"mode":[]})", R"({"modes":[1]})", R"({"closeCode":999})", R"({"closeCode":5000})",
        R"({"heartbeatMs":0})", R"({"dropAfterMs":-1})", R"({"closeAfterMs":600001})", "[]",
        R"({"members":{}})", R"({"members":[{"ssrc":111}]})", R"({"members":[{"userId":"42"}]})",
        R"({"members":[{"ssrc":4294967296,"userId":"42"}]})",
        R"({"members":[{"ssrc":1,"userId":"0"}]})", R"({"members":[{"ssrc":1,"userId":"4x"}]})",
        R"({"members":[{"ssrc":1,"userId":"42","durationMs":10}]})",
        R"({"members":[{"ssrc":1,"userId":"42","durationMs":60001}]})",
        R"({"members":[{"ssrc":1,"userId":"42","toneHz":19}]})",
        R"({"members":[{"ssrc":1,"userId":"42","level":1.5}]})",
        R"({"members":[{"ssrc":1,"userId":"42","wav":"a.wav"}]})"}) {
    const auto read_back = read(text);
    EXPECT_FALSE(read_back) << text;
  }
}
