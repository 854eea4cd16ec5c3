/*
 * Checks path_within against a real folder tree, since its answer depends on what exists on disk
 * and where links lead. The tree is built in a temporary folder first, then one table asks about
 * files, links, dot-dot and missing paths.
 */
#include "platform/path_within.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/paths.h"

namespace varnell_core::platform {
namespace {

namespace fs = std::filesystem;

TEST(PathWithin, CanonicalFormsComparedByWholeComponents) {
  varnell_test::TempDir tmp;
  const fs::path data = tmp / "data";
  fs::create_directories(data / "recordings");
  // Begins with the same letters as "data", so a plain comparison of string beginnings would
  // wrongly count its file as inside.
  fs::create_directories(tmp / "database");
  fs::create_directories(tmp / "outside");
  varnell_test::write_file(data / "recordings" / "a.gt7rec", "r");
  varnell_test::write_file(tmp / "database" / "b.gt7rec", "r");
  varnell_test::write_file(tmp / "outside" / "c.gt7rec", "r");
  // The link's own name lies in data but its target does not, so the false expected below holds
  // only if links are followed.
  fs::create_symlink(tmp / "outside" / "c.gt7rec", data / "recordings" / "link.gt7rec");
  fs::create_symlink(data, tmp / "data-link");
  const struct {
    const char* why;
    fs::path path;
    fs::path folder;
    bool inside;
  } cases[] = {
      {"a file in the folder", data / "recordings" / "a.gt7rec", data, true},
      {"the folder itself", data, data, true},
      {"a name that only starts with the folder's", tmp / "database" / "b.gt7rec", data, false},
      {"dot-dot out of it", data / "recordings" / ".." / ".." / "outside" / "c.gt7rec", data,
       false},
      {"dot-dot staying in it", data / "recordings" / ".." / "recordings" / "a.gt7rec", data, true},
      {"a link inside pointing out", data / "recordings" / "link.gt7rec", data, false},
      {"the folder reached through a link", data / "recordings" / "a.gt7rec", tmp / "data-link",
       true},
      {"a missing path", data / "recordings" / "none.gt7rec", data, false},
      {"a missing folder", data / "recordings" / "a.gt7rec", tmp / "nowhere", false},
      {"a relative path that resolves elsewhere", "relative.gt7rec", data, false},
  };
  for (const auto& c : cases) EXPECT_EQ(path_within(c.path, c.folder), c.inside) << c.why;
}

}  // namespace
}  // namespace varnell_core::platform
