/*
 * Checks how the update server's answer, a status and a body, becomes either no release, a release
 * or an error text. It also checks how the installer's file name is taken from a download address.
 * The expected errors are compared in full, including the line and column of a JSON fault.
 */
#include "app/updater/backend/release.h"

#include <gtest/gtest.h>

namespace varnell_app::updater::backend {
namespace {

TEST(ReleaseDocument, NoReleaseAndARelease) {
  const auto none = read_release(204, "");
  ASSERT_TRUE(none) << none.error();
  EXPECT_FALSE(none->has_value());

  // Null notes read as absent, and the unknown key extra is ignored, so a server may add fields
  // without breaking older programs.
  const auto some = read_release(
      200, R"({"version":"0.8.1","notes":null,"url":"https://h/x","signature":"c2ln","extra":1})");
  ASSERT_TRUE(some) << some.error();
  ASSERT_TRUE(some->has_value());
  EXPECT_EQ((*some)->version, "0.8.1");
  EXPECT_FALSE((*some)->notes.has_value());
  EXPECT_EQ((*some)->url, "https://h/x");
  EXPECT_EQ((*some)->signature, "c2ln");
}

TEST(ReleaseDocument, Refusals) {
  // The 500 row shows that the status is judged before the empty body. Columns count from 1 up to
  // the point of the fault: the missing field is noticed at the closing brace, column 29, and the
  // second version key ends at column 24. The last row is all blanks, yet it gets the size error
  // and not a JSON one, so the limit applies before parsing.
  const struct {
    long status;
    std::string body, error;
  } cases[] = {
      {500, "", "update server answered HTTP 500"},
      {404, "{}", "update server answered HTTP 404"},
      {200, "", "invalid release document: EOF while parsing a value at line 1 column 0"},
      {200, R"({"version":"0.8.1","url":"u"})",
       "invalid release document: missing field `signature` at line 1 column 29"},
      {200, R"({"version":1,"url":"u","signature":"s"})",
       "invalid release document: invalid type: integer `1`, expected a string at line 1 column "
       "12"},
      {200, R"({"version":"a","version":"b","url":"u","signature":"s"})",
       "invalid release document: duplicate field `version` at line 1 column 24"},
      {200, std::string(kMaxReleaseBytes + 1, ' '), "release document exceeds 1 MiB"},
  };
  for (const auto& c : cases) {
    const auto r = read_release(c.status, c.body);
    ASSERT_FALSE(r) << c.body.substr(0, 60);
    EXPECT_EQ(r.error(), c.error);
  }
}

TEST(ReleaseDocument, InstallerNameIsTheAddressLastPart) {
  EXPECT_EQ(installer_file_name("https://h/api/downloads/v0.8.1/Varnell_0.8.1_x64-setup.exe"),
            "Varnell_0.8.1_x64-setup.exe");
  // An address that ends in a slash has no last part and gives an empty name, not an error.
  EXPECT_EQ(installer_file_name("https://h/"), "");
}

}  // namespace
}  // namespace varnell_app::updater::backend
