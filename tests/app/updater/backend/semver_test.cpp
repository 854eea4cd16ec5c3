/*
 * Checks the version parser, the ordering of parsed versions and the rule that decides whether an
 * offered beta may be downloaded. The rule builds on the other two: it parses the offered version,
 * compares it with the running one and then wants the address to match exactly. Tables drive the
 * tests, and each row carries a short reason that is printed when it fails.
 */
#include "app/updater/backend/semver.h"

#include <gtest/gtest.h>

#include "app/updater/backend/release.h"

namespace varnell_app::updater::backend {
namespace {

TEST(SemVer, ReadsEveryPart) {
  // The identifiers stay text, so build keeps the zeros of 007. As a pre-release identifier the
  // same 007 would be refused.
  const auto v = parse_semver("0.7.0-beta.2+build.007");
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(v->major, 0U);
  EXPECT_EQ(v->minor, 7U);
  EXPECT_EQ(v->patch, 0U);
  EXPECT_EQ(v->pre, (std::vector<std::string>{"beta", "2"}));
  EXPECT_EQ(v->build, (std::vector<std::string>{"build", "007"}));
}

TEST(SemVer, RefusesWhatTheGrammarDoesNot) {
  // 18446744073709551616 is 2 to the power of 64, the first value that no longer fits the 64-bit
  // number fields. It must be refused, not wrapped to 0.
  const struct {
    const char* text;
    const char* why;
  } cases[] = {
      {"", "empty"},
      {"1.2", "two parts"},
      {"1.2.3.4", "four parts"},
      {"v1.2.3", "a prefix"},
      {" 1.2.3", "a blank"},
      {"01.2.3", "leading zero in a number"},
      {"1.2.3-01", "leading zero in a numeric pre-release identifier"},
      {"1.2.3-", "empty pre-release"},
      {"1.2.3-a..b", "empty identifier"},
      {"1.2.3+", "empty build"},
      {"1.2.3-a_b", "a character outside the set"},
      {"18446744073709551616.0.0", "past 64 bits"},
      {"1.2.3+a+b", "two plus signs"},
  };
  for (const auto& c : cases) {
    const auto v = parse_semver(c.text);
    ASSERT_FALSE(v) << c.why;
    // Only the common start is compared, as the rest of the text depends on which rule was broken.
    EXPECT_TRUE(v.error().starts_with("invalid semantic version \"")) << v.error();
  }
  EXPECT_TRUE(parse_semver("1.2.3+007").ok()) << "build metadata may have leading zeros";
  EXPECT_TRUE(parse_semver("1.0.0-alpha-1.x-y").ok()) << "dashes inside identifiers";
}

TEST(SemVer, PrecedenceFollowsTheStandardsOrder) {
  // Ascending, as the standard's own example lists them, then build metadata.
  const char* ordered[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                           "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                           "1.0.0-rc.1",  "1.0.0",         "1.0.0+a",
                           "1.0.0+b",     "1.0.1",         "1.10.0",
                           "2.0.0"};
  // Compares neighbours in both directions, so an ordering that answers less either way round
  // would fail. The bound i + 1 keeps the last pair inside the array.
  for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
    const auto a = parse_semver(ordered[i]), b = parse_semver(ordered[i + 1]);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(compare_semver(*a, *b) < 0) << ordered[i] << " < " << ordered[i + 1];
    EXPECT_TRUE(compare_semver(*b, *a) > 0) << ordered[i + 1] << " > " << ordered[i];
  }
  // Twenty nines exceed the 64-bit range, which is allowed in a pre-release identifier although it
  // is refused for major, minor and patch.
  const auto big = parse_semver("1.0.0-99999999999999999999"), small = parse_semver("1.0.0-100");
  ASSERT_TRUE(big && small);
  EXPECT_TRUE(compare_semver(*small, *big) < 0) << "numbers past 64 bits still compare";
}

TEST(BetaDownloadUrl, TheChannelsRule) {
  constexpr const char* kHost = "varnell.example";
  constexpr const char* kArtifact = "x64-setup.exe";
  // Builds the one address the rule accepts for a version, which appears twice in it: in the
  // folder and in the file name.
  auto url = [](const std::string& v) {
    return "https://varnell.example/api/downloads/v" + v + "/Varnell_" + v + "_x64-setup.exe";
  };
  // Rows with a refused version still carry the address that fits that version, so the address
  // cannot be the cause. Rows with a refused address keep the acceptable pair 0.8.1 over 0.7.0.
  // The running program may itself be a pre-release, as the second row shows, but the offered
  // version may not.
  const struct {
    std::string offered, current, url;
    bool ok;
    const char* why;
  } cases[] = {
      {"0.8.1", "0.7.0", url("0.8.1"), true, "a newer beta"},
      {"0.7.0", "0.7.0-beta.2", url("0.7.0"), true, "the release after its pre-release"},
      {"1.0.0", "0.9.3", url("1.0.0"), false, "major 1 is no beta"},
      {"0.7.1-rc.1", "0.7.0", url("0.7.1-rc.1"), false, "a pre-release is never offered"},
      {"0.7.1+b1", "0.7.0", url("0.7.1+b1"), false, "nor build metadata"},
      {"0.7.0", "0.7.0", url("0.7.0"), false, "not newer"},
      {"0.6.9", "0.7.0", url("0.6.9"), false, "older"},
      {"0.8.0", "1.0.0", url("0.8.0"), false, "the program itself past major 0"},
      {"0.8.1", "0.7.0", "https://Varnell.example/api/downloads/v0.8.1/Varnell_0.8.1_x64-setup.exe",
       false, "a case change in the host"},
      {"0.8.1", "0.7.0", "https://varnell.example/api/downloads/v0.8.1/varnell_0.8.1_x64-setup.exe",
       false, "a case change in the name"},
      {"0.8.1", "0.7.0", "http://varnell.example/api/downloads/v0.8.1/Varnell_0.8.1_x64-setup.exe",
       false, "plain http"},
      {"0.8.1", "0.7.0", url("0.8.1") + "?x", false, "anything after it"},
      {"0.8.1", "0.7.0", url("0.8.2"), false, "another version's installer"},
  };
  for (const auto& c : cases) {
    const auto checked = beta_download_url(c.offered, c.current, c.url, kHost, kArtifact);
    EXPECT_EQ(checked.ok(), c.ok) << c.why;
    if (!checked.ok()) {
      // One text covers all these refusals, so it does not tell which condition failed. The row's
      // reason does.
      EXPECT_EQ(checked.error(), kInvalidBetaRelease) << c.why;
    }
  }
  const auto bad = beta_download_url("0.8", "0.7.0", url("0.8"), kHost, kArtifact);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "invalid semantic version \"0.8\": expected MAJOR.MINOR.PATCH")
      << "a version that does not parse gives the parser's text";
}

}  // namespace
}  // namespace varnell_app::updater::backend
