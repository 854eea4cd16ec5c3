/*
 * Checks the lookup of packed web files, the fallback rules for page paths and the MIME table.
 * Most tests use a small table built in memory: Fixture compresses one generated text per key into
 * a single blob and records where each lies, and the lookup's answer is compared with the same
 * generated text. The test of broken streams first alters the entries through the fixture's
 * accessors and then asks for a table again. The last test works on the table embedded in the
 * program and compares it with the web-assets folder of the build, so that folder must exist when
 * it runs.
 */
#include "app/assets/assets.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/assets/page_asset.h"
#include "support/paths.h"

namespace {

namespace assets = varnell_app::assets;
using assets::AssetEntry;
using assets::Mime;

// The buffer starts at the encoder's upper bound plus 16 bytes. The encoder reads the capacity
// from `size` and writes the used length back into it, so the resize leaves only bytes of the
// stream.
std::string brotli(const std::string& raw) {
  std::string out(BrotliEncoderMaxCompressedSize(raw.size()) + 16, '\0');
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(11, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                                    reinterpret_cast<const std::uint8_t*>(raw.data()), &size,
                                    reinterpret_cast<std::uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// One file per MIME row, each holding its own key, packed as the packer packs them.
class Fixture {
 public:
  struct File {
    std::string key;
    Mime mime;
    const char* type;
  };
  // The keys stand in ascending byte order, the one starting with byte c3 last because it is above
  // every ASCII letter. The constructor packs them in this order without sorting, and the embedded
  // table is held to the same order below, so a new row belongs in its sorted place.
  static const std::vector<File>& files() {
    static const std::vector<File> kFiles = {
        {"/assets/font.otf", Mime::Otf, "font/otf"},
        {"/assets/font.ttf", Mime::Ttf, "font/ttf"},
        {"/assets/font.woff", Mime::Woff, "font/woff"},
        {"/assets/font.woff2", Mime::Woff2, "font/woff2"},
        {"/assets/index.css", Mime::Css, "text/css; charset=utf-8"},
        {"/assets/index.js", Mime::Js, "text/javascript; charset=utf-8"},
        {"/favicon.svg", Mime::Svg, "image/svg+xml"},
        {"/help.html", Mime::Html, "text/html; charset=utf-8"},
        {"/images/a.jpeg", Mime::Jpeg, "image/jpeg"},
        {"/images/b.jpg", Mime::Jpeg, "image/jpeg"},
        {"/index.html", Mime::Html, "text/html; charset=utf-8"},
        {"/licence.txt", Mime::Txt, "text/plain; charset=utf-8"},
        {"/setup/index.html", Mime::Html, "text/html; charset=utf-8"},
        {"/voice/en/volta_01.mp3", Mime::Mp3, "audio/mpeg"},
        {"/\xc3\xa9t\xc3\xa9.txt", Mime::Txt, "text/plain; charset=utf-8"},
    };
    return kFiles;
  }
  // The text contains the key, so an answer taken from a wrong entry differs from the expected
  // one.
  static std::string content(const std::string& key) { return "content of " + key + "\n"; }

  Fixture() {
    for (const File& f : files()) {
      const std::string stored = brotli(content(f.key));
      // The blob's size is read before the insert below, so it is the position where this stream
      // will start: 0 for the first file, the first stream's length for the second.
      entries_.push_back({f.key, static_cast<std::uint32_t>(blob_.size()),
                          static_cast<std::uint32_t>(stored.size()),
                          static_cast<std::uint32_t>(content(f.key).size()), f.mime});
      blob_.insert(blob_.end(), stored.begin(), stored.end());
    }
  }
  // Built from the vectors as they are at the call, so a test that changes entries() has to call
  // this again to see the change.
  assets::AssetTable table() const { return {entries_, blob_}; }
  std::vector<AssetEntry>& entries() { return entries_; }
  std::vector<std::uint8_t>& blob() { return blob_; }

 private:
  std::vector<AssetEntry> entries_;
  std::vector<std::uint8_t> blob_;
};

TEST(AssetLookup, EveryKeyWithOrWithoutItsSlashGivesItsBytesAndMimeType) {
  const Fixture fixture;
  for (const auto& f : Fixture::files()) {
    // Both spellings must find the same entry, for example "/help.html" and "help.html".
    for (const std::string& path : {f.key, f.key.substr(1)}) {
      const auto asset = assets::lookup_in(fixture.table(), path);
      ASSERT_TRUE(asset) << path;
      EXPECT_EQ(asset->bytes, Fixture::content(f.key)) << path;
      EXPECT_EQ(asset->mime, f.type) << path;
    }
  }
}

TEST(AssetLookup, OnlyTheExactKeyMatches) {
  const Fixture fixture;
  // The lookup itself knows no fallback: "" and "/" reach the index only through
  // resolve_page_asset_in. Case, a query, a doubled slash and a ".." segment each make another
  // key.
  for (const char* path : {"", "/", "//index.html", "/index.html?v=1", "index.html#top",
                           "/index.htm", "/index.html/", "/INDEX.HTML", "/assets", "/assets/",
                           "voice/en/volta_01", "/voice/en/../en/volta_01.mp3", "/zzz"})
    EXPECT_EQ(assets::find_asset(fixture.table(), path), nullptr) << path;
}

TEST(AssetLookup, AStreamThatDoesNotDecodeToItsSizeGivesNothing) {
  Fixture fixture;
  // The result is used without a check for end() because the key is one of files(). The reference
  // stays valid since nothing is added to the entries afterwards.
  auto& index = *std::find_if(fixture.entries().begin(), fixture.entries().end(),
                              [](const AssetEntry& e) { return e.key == "/index.html"; });
  // The text of "/index.html" has 23 bytes. The entry claims 24 here and 22 after the next change,
  // then 23 again while its stream loses a byte.
  index.rawBytes += 1;
  EXPECT_FALSE(assets::lookup_in(fixture.table(), "/index.html"));
  index.rawBytes -= 2;
  EXPECT_FALSE(assets::lookup_in(fixture.table(), "/index.html"));
  index.rawBytes += 1;
  index.storedBytes -= 1;  // a cut stream
  EXPECT_FALSE(assets::lookup_in(fixture.table(), "/index.html"));
  // An entry pointing past the blob is refused, not read.
  auto& last = fixture.entries().back();
  // The last stream starts above 0, so a length equal to the whole blob must run past its end.
  last.storedBytes = static_cast<std::uint32_t>(fixture.blob().size());
  EXPECT_FALSE(assets::lookup_in(fixture.table(), last.key));
}

TEST(PageAsset, PagePathsFallBackToTheirHtmlTheirIndexThenTheIndex) {
  const Fixture fixture;
  // For "setup" there is neither "/setup" nor "/setup.html", so "/setup/index.html" answers. For
  // "assets" the third try fails too, and the main index is given instead of nothing.
  const struct {
    const char* path;
    const char* key;  // whose content answers
    const char* why;
  } cases[] = {
      {"", "/index.html", "nothing is the index"},
      {"/", "/index.html", "one trailing slash dropped"},
      {"index.html", "/index.html", "the file itself"},
      {"assets/index.js", "/assets/index.js", "a file below a folder"},
      {"help", "/help.html", "name + .html"},
      {"help/", "/help.html", "trailing slash, then name + .html"},
      {"setup", "/setup/index.html", "name + /index.html"},
      {"setup/", "/setup/index.html", "a folder with its slash"},
      {"nosuch", "/index.html", "no file of its own: the index"},
      {"assets", "/index.html", "a folder without an index"},
      {"%68elp", "/help.html", "percent-decoded"},
      {"%C3%A9t%C3%A9.txt", "/\xc3\xa9t\xc3\xa9.txt", "decoded to UTF-8"},
      {"%ZZ", "/index.html", "a bad escape is kept and names nothing"},
      {"%FF", "/index.html", "invalid UTF-8 replaced, names nothing"},
      {"help//", "/index.html", "only one trailing slash is dropped"},
  };
  for (const auto& c : cases) {
    const auto asset = assets::resolve_page_asset_in(fixture.table(), c.path);
    ASSERT_TRUE(asset) << c.why;
    EXPECT_EQ(asset->bytes, Fixture::content(c.key)) << c.why;
  }
}

TEST(MimeTypes, EveryExtensionOfTheTableAndNoOther) {
  for (const auto& f : Fixture::files()) {
    const auto mime = assets::mime_for_path(f.key);
    ASSERT_TRUE(mime) << f.key;
    EXPECT_EQ(assets::mime_text(*mime), f.type);
  }
  // "/.js" has no name before its dot, "/assets.js/x" has the dot in a folder's name, and "/a.JS"
  // shows that case counts.
  for (const char* path : {"/a.png", "/a.map", "/a", "/.js", "/a.JS", "/assets.js/x", "/a.json"})
    EXPECT_FALSE(assets::mime_for_path(path)) << path;
}

// The table built into this program holds every file of the build folder's web-assets
// exactly once, each decompressing to the file's bytes.
TEST(EmbeddedAssets, HoldEveryFileOfWebAssetsExactlyOnce) {
  const auto table = assets::embedded_assets();
  const auto root = varnell_test::binary_dir() / "web-assets";
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.is_regular_file())
      files.push_back("/" + entry.path().lexically_relative(root).generic_string());
  // A directory is walked in no particular order, so the paths are sorted to line up with the
  // table's keys.
  std::sort(files.begin(), files.end());
  // Must stop the test on a difference, as the loop indexes the table by the position in `files`.
  ASSERT_EQ(table.entries.size(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    const AssetEntry& entry = table.entries[i];
    EXPECT_EQ(entry.key, files[i]);
    // Strictly less, so a key stored twice fails here as well as a wrong order.
    if (i > 0) {
      EXPECT_LT(table.entries[i - 1].key, entry.key);
    }
    const auto bytes = assets::decompress_asset(table, entry);
    ASSERT_TRUE(bytes) << entry.key;
    // Compared inside EXPECT_TRUE so that a failure prints the key and not two whole files.
    EXPECT_TRUE(*bytes == varnell_test::read_file(root / files[i].substr(1))) << entry.key;
    if (entry.key.ends_with(".js") || entry.key.ends_with(".css")) {
      EXPECT_TRUE(entry.key.starts_with("/assets/")) << entry.key;
    }
    if (entry.key.starts_with("/voice/")) {
      EXPECT_TRUE(entry.key.ends_with(".mp3")) << entry.key;
    }
  }
  const auto index = assets::lookup("index.html");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->mime, "text/html; charset=utf-8");
  EXPECT_NE(index->bytes.find("<script type=\"module\""), std::string::npos);
  EXPECT_TRUE(assets::lookup("/favicon.svg"));
}

}  // namespace
