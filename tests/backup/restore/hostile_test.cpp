// Archives that try to write outside the data directory are refused before any write.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "backup/restore/restore_archive.h"
#include "backup/restore/restore_fixture.h"

namespace varnell_test::restore {
namespace {

// Marks the central-directory record of `name` as a Unix symbolic link.
void mark_as_link(const fs::path& zip, const std::string& name) {
  // The archive is patched as raw bytes and written back at the same length, so the offsets stored
  // in it stay valid.
  std::string bytes = read_file(zip);
  const std::string signature("PK\x01\x02", 4);
  // Stepping on by one byte finds the next record. The scan covers the whole file, so it relies on
  // no payload holding the same four bytes.
  for (std::size_t at = bytes.find(signature); at != std::string::npos;
       at = bytes.find(signature, at + 1)) {
    // The length is little-endian: for "tracks/monza.json" the bytes are 17 and 0, giving 17.
    // Without the unsigned casts a byte of 0x80 or more would be sign-extended and spoil the
    // result.
    const auto name_length =
        static_cast<std::uint8_t>(bytes[at + 28]) | static_cast<std::uint8_t>(bytes[at + 29]) << 8;
    // The name follows the 46 fixed bytes of the record. Comparing the full stored length keeps a
    // longer name with the same beginning from matching.
    if (bytes.compare(at + 46, name_length, name) != 0) continue;
    // The mode in the upper half of the external attributes has its Unix meaning only when the
    // record names Unix as its host.
    bytes[at + 5] = 3;  // made on Unix
    bytes[at + 38] = 0;
    bytes[at + 39] = 0;
    // The mode 0xA1FF is stored low byte first, in the upper two of the four attribute bytes.
    bytes[at + 40] = static_cast<char>(0xFF);
    bytes[at + 41] = static_cast<char>(0xA1);  // S_IFLNK | 0777
  }
  write_file(zip, bytes);
}

TEST_F(RestoreTest, HostileNamesAreRefusedBeforeAnyWrite) {
  struct Case {
    std::string name;
    std::string error;
  };
  // Two checks are told apart by their messages: a path that climbs or is absolute is unsafe,
  // while a harmless-looking path still fails if its name is not on the allowlist.
  const std::vector<Case> cases = {
      {"../x", "unsafe archive path: ../x"},
      {"/x.json", "unsafe archive path: /x.json"},
      {"tracks/../../x", "unsafe archive path: tracks/../../x"},
      {"recordings/../../x.gt7rec", "unsafe archive path: recordings/../../x.gt7rec"},
      {"../profile-sentinel/keep.txt", "unsafe archive path: ../profile-sentinel/keep.txt"},
      // The bot's settings never travel: a forged archive cannot plant a token or its key.
      {"discord.json", "archive path is not an allowlisted app-data name: discord.json"},
      {"discord.json.tmp-0123456789abcdef",
       "archive path is not an allowlisted app-data name: discord.json.tmp-0123456789abcdef"},
      {"secret.key", "archive path is not an allowlisted app-data name: secret.key"},
  };
  for (const Case& c : cases) {
    const fs::path zip = dir / "hostile.gt7backup";
    // The second entry is one a restore accepts, so an empty profile afterwards shows that one bad
    // name refuses the whole archive.
    validation::write_backup(zip, {{c.name, "payload"}, {"settings.json", "{}"}});
    auto report = restore({.settings = true}, {}, zip);
    ASSERT_FALSE(report) << c.name;
    EXPECT_EQ(report.error(), c.error);
    EXPECT_TRUE(tree(local).empty()) << c.name;
    // The profile is `dir / "profile"`, so "../x" and "tracks/../../x" would both land here if
    // they were followed.
    EXPECT_FALSE(fs::exists(dir / "x")) << c.name;
    EXPECT_FALSE(fs::exists(dir / "x.json")) << c.name;
    if (c.name.starts_with("discord") || c.name == "secret.key") {
      EXPECT_FALSE(fs::exists(local / c.name)) << c.name;
    }
  }
  const fs::path zip = dir / "link.gt7backup";
  validation::write_backup(zip, {{"tracks/monza.json", track_json()}});
  mark_as_link(zip, "tracks/monza.json");
  auto report = restore({}, {}, zip);
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error(), "symbolic links are not allowed in backups");
  EXPECT_TRUE(tree(local).empty());
}

TEST_F(RestoreTest, ALinkedFolderInTheProfileIsRefused) {
  export_source();
  // The archive holds "tracks/monza.json" and the sentinel has a file of that name, so a write
  // through the link would show up in the fixture's TearDown.
  fs::create_directory_symlink(sentinel / "tracks", local / "tracks");
  auto report = restore();
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error(),
            "app data destination traverses a symbolic link: " + (local / "tracks").string());
  EXPECT_EQ(tree(local).size(), 1u);  // the link alone: nothing written through it

  // A linked "backups" is refused before the safety archive is written.
  fs::remove(local / "tracks");
  // Local settings must exist here, since a safety archive is made only when a file is about to be
  // replaced.
  put(local / "settings.json", R"({"host":"local"})");
  fs::create_directory_symlink(sentinel, local / "backups");
  auto safety = restore({.settings = true});
  ASSERT_FALSE(safety);
  EXPECT_EQ(safety.error(),
            "app data destination traverses a symbolic link: " + (local / "backups").string());
  EXPECT_EQ(read_file(local / "settings.json"), R"({"host":"local"})");
}

}  // namespace
}  // namespace varnell_test::restore
