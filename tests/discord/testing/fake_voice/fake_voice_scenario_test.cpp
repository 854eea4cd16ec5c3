#include <gtest/gtest.h>

#include <string>

#include "discord/testing/fake_voice/fake_voice.h"
#include "json/json.h"

namespace fake_voice = varnell_discord::testing::fake_voice;
namespace json = varnell_core::json;
using namespace std::chrono_literals;

namespace {

varnell_core::Result<fake_voice::FakeVoiceScenario> read(std::string_view text) {
  return fake_voice::read_fake_voice_scenario(json::parse(text).value());
}

}  // namespace

TEST(FakeVoiceScenario, ReadsEveryKeyOfTheVoiceObject) {
  const auto all =
      read(R"({"modes":["aead_xchacha20_poly1305_rtpsize"],"withholdReady":true,)"
           R"("closeEveryAttempt":true,"closeCode":4014,"closeAfterMs":3000,"dropAfterMs":2000,)"
           R"("heartbeatMs":500})");
  ASSERT_TRUE(all) << all.error();
  EXPECT_EQ(all->modes, std::vector<std::string>{"aead_xchacha20_poly1305_rtpsize"});
  EXPECT_TRUE(all->withhold_ready);
  EXPECT_TRUE(all->close_every_attempt);
  EXPECT_EQ(all->close_code, 4014);
  EXPECT_EQ(all->close_after, 3000ms);
  EXPECT_EQ(all->drop_after, 2000ms);
  EXPECT_EQ(all->heartbeat_interval_ms, 500u);

  const auto none = read("{}");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->modes.size(), 2u) << "both modes offered by default";
  EXPECT_FALSE(none->close_code);
}

TEST(FakeVoiceScenario, RefusesKeysItDoesNotKnowAndValuesOutOfRange) {
  for (const char* text :
       {R"({"mode":[]})", R"({"modes":[1]})", R"({"closeCode":999})", R"({"closeCode":5000})",
        R"({"heartbeatMs":0})", R"({"dropAfterMs":-1})", R"({"closeAfterMs":600001})", "[]"}) {
    const auto read_back = read(text);
    EXPECT_FALSE(read_back) << text;
  }
}
