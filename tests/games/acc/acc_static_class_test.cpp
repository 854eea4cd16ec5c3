// classify_ac_static_page: the shared-memory version, then ACC's text at 688.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "games/acc/acc_memory.h"
#include "games/acc/demo/acc_page_writer.h"

namespace varnell_core::games::acc {
namespace {

using demo::PageWriter;

// The version is compared part by part as numbers, so 1.16 is above 1.8. From 1.8 on it means ACC;
// below that, text at 688 decides. A blank version gives no answer even with text there. Parts
// that are no number are skipped: 1.x.9 reads as 1.9, while 4294967296.1 does not fit 32 bits and
// leaves just 1, hence AC.
TEST(ClassifyAcStaticPage, VersionThenAccText) {
  struct Case {
    const char* version;
    const char* at_688;
    std::optional<AcLayout> expected;
  };
  const Case cases[] = {
      {"1.7", "", AcLayout::Ac},    {"1.7", "DHF", AcLayout::Acc},
      {"1.8", "", AcLayout::Acc},   {"1.9", "", AcLayout::Acc},
      {"2.0", "", AcLayout::Acc},   {"", "DHF", std::nullopt},
      {"   ", "", std::nullopt},    {"+1.+12", "", AcLayout::Acc},
      {"1.x.9", "", AcLayout::Acc}, {"x.1.9", "", AcLayout::Acc},
      {"0.9", "", AcLayout::Ac},    {"1", "", AcLayout::Ac},
      {"1.-8", "", AcLayout::Ac},   {"4294967296.1", "", AcLayout::Ac},
      {"abc", "", AcLayout::Ac},    {"1.16", "", AcLayout::Acc},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> page(kAcStaticSize, 0);
    PageWriter w(page);
    w.utf16(0, 15, c.version);
    w.utf16(688, 33, c.at_688);
    EXPECT_EQ(classify_ac_static_page(page), c.expected) << '"' << c.version << "\" " << c.at_688;
  }
}

// Each cut removes one more piece of evidence: first most of the text at 688, then all of it,
// leaving version 1.7 to decide for AC.
TEST(ClassifyAcStaticPage, ShortPages) {
  std::vector<std::uint8_t> page(kAcStaticSize, 0);
  PageWriter(page).utf16(0, 15, "1.7");
  PageWriter(page).utf16(688, 33, "DHF");
  page.resize(690);  // the 688 text is cut to its first unit
  EXPECT_EQ(classify_ac_static_page(page), AcLayout::Acc);
  page.resize(688);
  EXPECT_EQ(classify_ac_static_page(page), AcLayout::Ac);
  // One byte is not even a whole UTF-16 unit, so there is no version to judge by.
  page.resize(1);
  EXPECT_EQ(classify_ac_static_page(page), std::nullopt);
}

}  // namespace
}  // namespace varnell_core::games::acc
