/*
 * Checks the settings file from parsing to sealed storage, mostly on real files in temporary
 * folders. Saving seals the token with a key kept in a separate folder and writes the JSON;
 * loading parses the file, opens the seal and reseals a token found in plain text. Some tests
 * spoil the key, the text or the temporary names between those two steps and check what is refused
 * and what is left untouched. Rendering, array parsing and the sealing functions are also tested
 * directly, without files.
 */
#include "app/discord/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "app/discord/secret/token_seal.h"
#include "log/log.h"
#include "support/paths.h"

namespace varnell_app::discord {
namespace {

namespace fs = std::filesystem;
using varnell_test::read_file;
using varnell_test::TempDir;
using varnell_test::write_file;

constexpr const char* kToken =
    "MTIzNDU2Nzg5MDEyMzQ1Njc4.Gabcde.0123456789abcdefghijklmnopqrstuvwxyzAB";

// `lstat` reports on a link itself, not its target. The mask drops the file type bits: a regular
// file's 0100600 becomes 0600, which can be compared directly.
mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// The settings and the key live under different temporary roots, so a test can tell which folder a
// file landed in. `seal` and `file` are built from `config` and `data`, which must stay declared
// above them.
struct Rig {
  TempDir data;
  TempDir config;
  secret::TokenSeal seal{config.path() / "com.varnell.app"};
  fs::path file = data.path() / "discord.json";

  LoadedDiscordSettings load() { return load_discord_settings(file, seal); }
};

// The volume tells the two outcomes apart. A usable file that lacks the key gives 0.0, while an
// unusable or missing file gives the full defaults with 1.0. So "{}" and "{token:" must not end
// with the same volume.
TEST(DiscordSettingsFile, ReadsOnlyAUsableFileAndTakesEachDefaultItsColumnGives) {
  struct Case {
    const char* name;
    std::string text;
    bool usable;
    float volume;  // of a usable file
  };
  // The two braces added in the last row bring the text to exactly kMaxDiscordSettingsBytes + 1.
  // Spaces inside an object are valid JSON, so only the size can cause the refusal.
  const std::string big(kMaxDiscordSettingsBytes + 1 - 2, ' ');
  // Unknown object keys are skipped, but a sixth array element makes the file unusable, since
  // array values are known only by position. In the invalid UTF-8 row, 0xC3 opens a two-byte
  // sequence and "(" cannot continue it.
  const Case cases[] = {
      {"an empty object: volume 0.0", "{}", true, 0.0F},
      {"a token without a volume", R"({"token":"abc","enabled":true})", true, 0.0F},
      {"a token of the wrong type", R"({"token":7,"enabled":true})", false, 0},
      {"enabled as text", R"({"enabled":"yes"})", false, 0},
      {"an empty array", "[]", true, 0.0F},
      {"not JSON", "{token:", false, 0},
      {"appId as text", R"({"appId":"12"})", false, 0},
      {"a negative appId", R"({"appId":-1})", false, 0},
      {"a fractional appId", R"({"appId":1.5})", false, 0},
      {"a byte order mark", "\xEF\xBB\xBF{}", false, 0},
      {"invalid UTF-8", "{\"botName\":\"\xC3(\"}", false, 0},
      {"a key twice", R"({"volume":0.5,"volume":0.6})", false, 0},
      {"a null", R"({"botName":null})", false, 0},
      {"text after the value", "{} x", false, 0},
      {"white space around", " \n{\"volume\":0.25}\n ", true, 0.25F},
      {"a volume above 1 stays", R"({"volume":1.5})", true, 1.5F},
      {"keys of other names skipped", R"({"volume":0.5,"colour":"red","x":[1]})", true, 0.5F},
      {"the array form", R"(["", true, 0.75, 9, "Pit"])", true, 0.75F},
      {"the array form cut short", R"(["", true])", true, 0.0F},
      {"an array too long", R"(["", true, 0.5, 1, "a", 2])", false, 0},
      {"1 MiB and a byte", "{" + big + "}", false, 0},
  };
  for (const auto& c : cases) {
    Rig rig;
    write_file(rig.file, c.text);
    const auto loaded = rig.load();
    const auto& s = loaded.settings;
    // One bad field discards the whole file: `{"token":7,"enabled":true}` must leave `enabled`
    // false, not keep the part that was valid.
    if (!c.usable) {
      EXPECT_EQ(s.volume, 1.0F) << c.name;
      EXPECT_FALSE(s.enabled) << c.name;
      EXPECT_EQ(s.appId, 0u) << c.name;
      continue;
    }
    EXPECT_EQ(s.volume, c.volume) << c.name;
  }
  Rig none;
  const auto missing = none.load();
  EXPECT_EQ(missing.settings.volume, 1.0F);
  EXPECT_TRUE(missing.settings.token.empty());
  EXPECT_FALSE(fs::exists(none.file)) << "a missing file is not written";
}

TEST(DiscordSettingsFile, ArrayFormFillsTheFieldsInOrder) {
  // Parsing alone needs no seal, and the token comes back exactly as it stands in the text.
  const auto s = parse_discord_settings_file(R"(["tok", true, 0.5, 9, "Pit"])");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->token, "tok");
  EXPECT_TRUE(s->enabled);
  EXPECT_EQ(s->appId, 9u);
  EXPECT_EQ(s->botName, "Pit");
}

TEST(DiscordSettingsFile, WritesTheFiveKeysByteForByte) {
  struct Case {
    float volume;
    std::uint64_t app_id;
    const char* name;
    const char* expected;
  };
  // 0.35F widened to double would print as 0.3499999940395355, so the float's own short form is
  // expected. JSON has no NaN, so that volume is written as 1.0. The largest 64-bit id must keep
  // all its digits, which a trip through a double would lose. Quotes are escaped, while "ã" stays
  // as raw UTF-8.
  const Case cases[] = {
      {0.35F, 1234, "Pit Radio",
       "{\n  \"token\": \"sealed:v1:X\",\n  \"enabled\": true,\n  \"volume\": 0.35,\n  \"appId\": "
       "1234,\n  \"botName\": \"Pit Radio\"\n}"},
      {1.0F, 0, "",
       "{\n  \"token\": \"sealed:v1:X\",\n  \"enabled\": true,\n  \"volume\": 1.0,\n  \"appId\": "
       "0,\n  \"botName\": \"\"\n}"},
      {std::numeric_limits<float>::quiet_NaN(), 18446744073709551615u, "Equipe São \"Paulo\"",
       "{\n  \"token\": \"sealed:v1:X\",\n  \"enabled\": true,\n  \"volume\": 1.0,\n  \"appId\": "
       "18446744073709551615,\n  \"botName\": \"Equipe São \\\"Paulo\\\"\"\n}"},
  };
  for (const auto& c : cases) {
    // The token written is the second argument; the one inside the settings must not appear in the
    // output.
    const DiscordSettings s{"ignored", true, c.volume, c.app_id, c.name};
    EXPECT_EQ(render_discord_settings(s, "sealed:v1:X"), c.expected);
  }
}

TEST(DiscordSettingsFile, SavesTheTokenSealedWithPrivateModesAndReadsItBack) {
  Rig rig;
  const DiscordSettings s{kToken, true, 0.35F, 1234, "Pit Radio"};
  ASSERT_TRUE(save_discord_settings(rig.file, s, rig.seal));
  const std::string text = read_file(rig.file);
  // Searching for the raw token covers the whole text, so a copy leaked into another field would
  // also fail.
  EXPECT_EQ(text.find(kToken), std::string::npos);
  EXPECT_NE(text.find("\"token\": \"sealed:v1:"), std::string::npos);
  EXPECT_EQ(mode_of(rig.file), 0600);
  EXPECT_EQ(mode_of(rig.seal.folder()), 0700);
  EXPECT_EQ(mode_of(rig.seal.folder() / "secret.key"), 0600);
  // A key beside the settings would travel with any copy of that folder and make the seal
  // pointless.
  EXPECT_FALSE(fs::exists(rig.data.path() / "secret.key"));
  const auto loaded = rig.load();
  EXPECT_EQ(loaded.settings.token, kToken);
  EXPECT_EQ(loaded.settings.botName, "Pit Radio");
  EXPECT_FALSE(loaded.token_was_plain);
  EXPECT_FALSE(loaded.token_unreadable);
  EXPECT_EQ(read_file(rig.file), text) << "a sealed token is not rewritten at load";
}

TEST(DiscordSettingsFile, AFileWithExtraKeysIsSavedWithTheFiveAlone) {
  Rig rig;
  write_file(rig.file, R"({"volume":0.5,"colour":"red"})");
  auto loaded = rig.load();
  ASSERT_TRUE(save_discord_settings(rig.file, loaded.settings, rig.seal));
  // An empty token is written as an empty string with no seal around it. Keys absent from the
  // source take zero values, and "colour" is dropped.
  EXPECT_EQ(read_file(rig.file),
            "{\n  \"token\": \"\",\n  \"enabled\": false,\n  \"volume\": 0.5,\n  \"appId\": 0,\n"
            "  \"botName\": \"\"\n}");
}

TEST(DiscordSettingsFile, APlainTokenIsSealedAtOnce) {
  Rig rig;
  write_file(rig.file,
             std::string(R"({"token":")") + kToken + R"(","enabled":true,"volume":0.35})");
  // Loading has a side effect here: it rewrites the file with the token sealed, yet still returns
  // the plain token to the caller.
  const auto loaded = rig.load();
  EXPECT_TRUE(loaded.token_was_plain);
  EXPECT_EQ(loaded.settings.token, kToken);
  const std::string text = read_file(rig.file);
  EXPECT_EQ(text.find(kToken), std::string::npos);
  EXPECT_NE(text.find("sealed:v1:"), std::string::npos);
  // The second load reads the rewritten file, so it proves that the new seal opens with the stored
  // key.
  EXPECT_EQ(rig.load().settings.token, kToken);
}

TEST(DiscordSettingsFile, ATokenNoUsableKeyOpensReadsAsEmptyWithOneWarning) {
  enum class Spoil { OtherKey, NoKey, LinkedKey, KeyOpenToOthers };
  for (const Spoil spoil :
       {Spoil::OtherKey, Spoil::NoKey, Spoil::LinkedKey, Spoil::KeyOpenToOthers}) {
    Rig rig;
    // This save creates both the settings file and the key, so each round starts from a pair that
    // works before the key is spoiled.
    ASSERT_TRUE(save_discord_settings(rig.file, {kToken, true, 1.0F, 1, "Bot"}, rig.seal));
    const fs::path key = rig.seal.folder() / "secret.key";
    const std::string bytes = read_file(key);
    fs::remove(key);
    switch (spoil) {
      case Spoil::OtherKey:
        // The mode is owner-only, as for a good key, so the different bytes are what keep the
        // token from opening.
        write_file(key, std::string(32, 'k'));
        fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write);
        break;
      case Spoil::NoKey: break;
      case Spoil::LinkedKey:
        // The right bytes behind an owner-only mode: the link alone must be enough to reject the
        // key.
        write_file(rig.config.path() / "elsewhere.key", bytes);
        fs::permissions(rig.config.path() / "elsewhere.key", fs::perms::owner_read);
        fs::create_symlink(rig.config.path() / "elsewhere.key", key);
        break;
      case Spoil::KeyOpenToOthers:
        // Again the right bytes, now with mode 0644, so the rejection can come only from the read
        // bits for group and others.
        write_file(key, bytes);
        fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write |
                                 fs::perms::group_read | fs::perms::others_read);
        break;
    }
    const std::string before = read_file(rig.file);
    // Capturing starts after the save, so the count of one covers the load alone.
    varnell_core::log::Capture capture;
    const auto loaded = rig.load();
    EXPECT_TRUE(loaded.token_unreadable) << static_cast<int>(spoil);
    EXPECT_TRUE(loaded.settings.token.empty());
    EXPECT_TRUE(loaded.settings.enabled) << "the other settings stay";
    const auto warnings = capture.messages("varnell_app::discord", varnell_core::log::Level::Warn);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], kUnsealableTokenWarning);
    EXPECT_EQ(read_file(rig.file), before) << "the file is left for the user to set up again";
  }
}

TEST(DiscordSettingsFile, AKeyOpenToOthersOrLinkedIsNeverUsedToSeal) {
  Rig rig;
  // The key is put in place before the first save, so saving meets an existing key. The folder
  // itself is 0700, which leaves the key's mode 0404 as the cause of the refusal.
  fs::create_directories(rig.seal.folder());
  fs::permissions(rig.seal.folder(), fs::perms::owner_all);
  write_file(rig.seal.folder() / "secret.key", std::string(32, 'k'));
  fs::permissions(rig.seal.folder() / "secret.key", fs::perms::owner_read | fs::perms::others_read);
  const auto saved = save_discord_settings(rig.file, {kToken, true, 1.0F, 1, ""}, rig.seal);
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.error().find("open to others"), std::string::npos) << saved.error();
  // The refusal must come before anything is written: no settings file may remain, neither with a
  // plain token nor half finished.
  EXPECT_FALSE(fs::exists(rig.file));
}

TEST(DiscordSettingsFile, ALinkPlantedAtATemporaryNameIsNeverWrittenThrough) {
  Rig rig;
  const fs::path victim = rig.data.path() / "victim";
  write_file(victim, "keep");
  // Each link points at the victim, so a save that opened one of these names for writing and
  // followed it would replace "keep".
  for (const char* name : {"discord.json.tmp", "discord.json.tmp-0123456789abcdef", "discord.tmp"})
    fs::create_symlink(victim, rig.data.path() / name);
  ASSERT_TRUE(save_discord_settings(rig.file, {kToken, false, 0.5F, 0, ""}, rig.seal));
  EXPECT_EQ(read_file(victim), "keep");
  // Renaming a planted link into place would leave `discord.json` as a link to the victim, so the
  // result must not be a link.
  EXPECT_FALSE(fs::is_symlink(rig.file));
}

// Works on keys held in memory, so no folder, file mode or link can influence the outcome.
TEST(TokenSeal, OpensOnlyItsOwnUnspoiledSeal) {
  secret::SecretKey key{};
  key.fill(7);
  secret::SecretKey other{};
  other.fill(8);
  const std::string sealed = secret::seal_with(key, kToken);
  ASSERT_TRUE(sealed.starts_with("sealed:v1:"));
  EXPECT_NE(secret::seal_with(key, kToken), sealed) << "a fresh nonce each time";
  EXPECT_EQ(secret::unseal_with(key, sealed), kToken);
  EXPECT_FALSE(secret::unseal_with(other, sealed));
  std::string flipped = sealed;
  // "A" becomes "B" and any other character becomes "A", so the text is sure to differ from the
  // original whatever the nonce produced.
  flipped[flipped.size() - 3] = flipped[flipped.size() - 3] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(secret::unseal_with(key, flipped));
  // Three malformed inputs: the prefix with nothing after it, the prefix with an unusable body,
  // and a plain token with no prefix. Each must fail and not come back as text.
  EXPECT_FALSE(secret::unseal_with(key, "sealed:v1:"));
  EXPECT_FALSE(secret::unseal_with(key, "sealed:v1:!!!!"));
  EXPECT_FALSE(secret::unseal_with(key, kToken));
  // A sealed empty string opens to an empty string, which is a success and must stay distinct from
  // the failures above.
  EXPECT_EQ(secret::unseal_with(key, secret::seal_with(key, "")), "");
}

}  // namespace
}  // namespace varnell_app::discord
