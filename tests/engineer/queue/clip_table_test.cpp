// The committed clip table data/voice/clips.tsv against the catalogue, and the clips spoken
// from it into the build folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engineer/queue/clip_catalogue.h"
#include "support/paths.h"

namespace varnell_core::engineer::queue {
namespace {

std::vector<std::vector<std::string>> table_rows() {
  std::istringstream in(
      varnell_test::read_file(varnell_test::source_dir() / "data/voice/clips.tsv"));
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    // getline yields no cell after a trailing tab, so a row whose last text is empty comes out one
    // field short and fails the size check below.
    std::vector<std::string> fields;
    std::istringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, '\t')) fields.push_back(cell);
    rows.push_back(fields);
  }
  return rows;
}

// The engineer's clips come first, in catalogue order; Max's follow (tests/max checks them).
TEST(ClipTable, HoldsExactlyTheCatalogueWithBothTexts) {
  const auto rows = table_rows();
  // Strictly more than the header plus the engineer's clips, so rows[i + 1] stays in range and at
  // least one further row follows.
  ASSERT_GT(rows.size(), kClipCount + 1);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"clip", "en", "pt-BR"}));
  for (std::size_t i = 0; i < kClipCount; ++i) {
    const auto& row = rows[i + 1];
    // Has to stop the test, because row[1] and row[2] are read next.
    ASSERT_EQ(row.size(), 3u) << i;
    EXPECT_EQ(row[0], kClipCatalogue[i].id);
    EXPECT_FALSE(row[1].empty()) << row[0];
    EXPECT_FALSE(row[2].empty()) << row[0];
    // Catches a text copied from one language into the other.
    EXPECT_NE(row[1], row[2]) << row[0];
  }
}

#ifdef VARNELL_VOICE_CLIPS_BUILT
TEST(ClipTable, EveryClipIsSpokenInBothLanguagesAsMpegAudio) {
  for (const char* language : {"en", "pt-BR"}) {
    for (const auto& clip : kClipCatalogue) {
      const auto path = varnell_test::binary_dir() / "web-assets" / "voice" / language /
                        (std::string(clip.id) + ".mp3");
      ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path;
      const std::string bytes = varnell_test::read_file(path);
      // Also makes sure that the two bytes read below exist.
      ASSERT_GT(bytes.size(), 1'000u) << path;
      // Where char is signed, the byte 0xFF would read as -1 and not equal 0xFF.
      const auto b0 = static_cast<unsigned char>(bytes[0]);
      const auto b1 = static_cast<unsigned char>(bytes[1]);
      // An MPEG audio frame starts with eleven set bits: 0xFF, then the top three bits of the next
      // byte. 0xFB passes, as 0xFB & 0xE0 is 0xE0. A file may instead start with an ID3 tag.
      const bool frame_sync = b0 == 0xFF && (b1 & 0xE0) == 0xE0;
      EXPECT_TRUE(frame_sync || bytes.starts_with("ID3")) << path;
    }
  }
}
#endif

}  // namespace
}  // namespace varnell_core::engineer::queue
