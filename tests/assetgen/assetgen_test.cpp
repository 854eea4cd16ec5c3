/*
 * Runs the built packer as a separate process on small web folders and judges it by exit code,
 * error text and generated files. pack() writes a valid folder plus a test's extra files into a
 * temporary directory and packs it into a sibling folder. Refusal tests start from that valid
 * folder and change one thing, so the error can only come from the change.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/paths.h"
#include "support/run_command.h"

namespace {

namespace fs = std::filesystem;
using varnell_test::TempDir;

// The packer of this build folder.
std::string assetgen() {
  return (varnell_test::binary_dir() / "tools" / "varnell-assetgen" / "varnell-assetgen").string();
}

struct Packing {
  varnell_test::CommandOutput result;
  fs::path out;
};

// A web build's folder: the page, its icon and one script, plus `extra` files.
Packing pack(const TempDir& dir, const std::vector<std::pair<std::string, std::string>>& extra) {
  // Nothing is cleared first. A second call on the same directory rewrites the base files and
  // leaves earlier extras in place.
  const fs::path root = dir / "web-assets";
  std::vector<std::pair<std::string, std::string>> files = {
      {"index.html", "<!doctype html>"}, {"favicon.svg", "<svg/>"}, {"assets/index.js", ""}};
  files.insert(files.end(), extra.begin(), extra.end());
  for (const auto& [path, bytes] : files) {
    fs::create_directories((root / path).parent_path());
    varnell_test::write_file(root / path, bytes);
  }
  const fs::path out = dir / "generated";
  return {varnell_test::run_command({assetgen(), root.string(), out.string()}), out};
}

TEST(Assetgen, PacksEveryFileSortedByKeyAndRewritesNothingUnchanged) {
  TempDir dir;
  const auto first = pack(dir, {{"voice/en/volta_01.mp3", std::string(3000, 'x')}});
  ASSERT_EQ(first.result.exit_code, 0) << first.result.err;
  const std::string table = varnell_test::read_file(first.out / "asset_table.cpp");
  const std::vector<std::string> keys = {"/assets/index.js", "/favicon.svg", "/index.html",
                                         "/voice/en/volta_01.mp3"};
  // Each search starts at the previous hit, so a key that stands too early in the table is not
  // found and fails just like a missing one.
  std::size_t at = 0;
  for (const auto& key : keys) {
    const auto found = table.find("{\"" + key + "\", ", at);
    ASSERT_NE(found, std::string::npos) << key << " missing or out of order";
    at = found;
  }
  EXPECT_NE(table.find(".incbin"), std::string::npos);
  EXPECT_NE(table.find("kEntryCount = 4;"), std::string::npos);
  // The clip alone is 3,000 equal bytes, so the blob can only stay below that size if the clip was
  // compressed.
  EXPECT_LT(fs::file_size(first.out / "asset_blob.bin"), 3000u) << "the clip is compressed";

  const auto written = fs::last_write_time(first.out / "asset_table.cpp");
  const auto blob_written = fs::last_write_time(first.out / "asset_blob.bin");
  // The clip from the first call is still in the folder, so the contents are the same although the
  // base files were just written anew. Unchanged output times show that fresh source times alone
  // cause no rewrite.
  const auto again = pack(dir, {});
  ASSERT_EQ(again.result.exit_code, 0) << again.result.err;
  EXPECT_EQ(fs::last_write_time(first.out / "asset_table.cpp"), written);
  EXPECT_EQ(fs::last_write_time(first.out / "asset_blob.bin"), blob_written);
}

TEST(Assetgen, RefusesWhatTheTableMustNotHold) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> extra;
    const char* error;
  };
  // The whole error output is compared, so a second message would fail the row. A ".." inside a
  // file name is refused even where it is no path step, and the byte 0xFF cannot occur in UTF-8 at
  // all.
  const Case cases[] = {
      {{{"assets/index.js.map", "{}"}}, "error: no MIME type for /assets/index.js.map\n"},
      {{{"images/a.png", ""}}, "error: no MIME type for /images/a.png\n"},
      {{{"main.js", ""}},
       "error: scripts, style sheets and fonts belong under /assets/: /main.js\n"},
      {{{"fonts/a.woff2", ""}},
       "error: scripts, style sheets and fonts belong under /assets/: "
       "/fonts/a.woff2\n"},
      {{{"voice/en/a.txt", ""}}, "error: voice clips are MP3: /voice/en/a.txt\n"},
      {{{"a\\b.txt", ""}}, "error: bad asset path /a\\b.txt: holds a backslash\n"},
      {{{"a..b.txt", ""}}, "error: bad asset path /a..b.txt: holds \"..\"\n"},
      {{{"\xff.txt", ""}}, "error: bad asset path /\xff.txt: not UTF-8\n"},
  };
  for (const Case& c : cases) {
    // Each row needs its own directory: pack() leaves files behind, so an earlier bad file would
    // spoil the rows after it.
    TempDir dir;
    const auto packed = pack(dir, c.extra);
    EXPECT_EQ(packed.result.exit_code, 1) << c.error;
    EXPECT_EQ(packed.result.err, c.error);
    EXPECT_FALSE(fs::exists(packed.out / "asset_table.cpp")) << c.error;
  }
}

TEST(Assetgen, RefusesAWebBuildWithoutItsPageOrIconAndLinks) {
  for (const char* missing : {"index.html", "favicon.svg"}) {
    TempDir dir;
    // Packing the complete folder first proves it acceptable, which ties the later refusal to the
    // removed file.
    ASSERT_EQ(pack(dir, {}).result.exit_code, 0);
    fs::remove(dir / "web-assets" / missing);
    // Runs the packer directly, because pack() would write the missing file back.
    const auto again = varnell_test::run_command(
        {assetgen(), (dir / "web-assets").string(), (dir / "generated").string()});
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_EQ(again.err, std::string("error: the web build has no /") + missing + "\n");
  }
  TempDir dir;
  ASSERT_EQ(pack(dir, {}).result.exit_code, 0);
  // The link leads to a regular file inside the same folder and is refused all the same: the
  // packer judges the entry itself, not its target.
  fs::create_symlink(dir / "web-assets" / "index.html", dir / "web-assets" / "copy.html");
  const auto linked = varnell_test::run_command(
      {assetgen(), (dir / "web-assets").string(), (dir / "generated").string()});
  EXPECT_EQ(linked.exit_code, 1);
  EXPECT_EQ(linked.err, "error: not a regular file: /copy.html\n");
  // A call without folders exits with 2, distinct from the 1 for a refused web build.
  EXPECT_EQ(varnell_test::run_command({assetgen()}).exit_code, 2);
}

}  // namespace
