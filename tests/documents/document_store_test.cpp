/*
 * Saves and loads the two kinds of document, one dashboard per game and one settings file, in real
 * temporary folders. A save checks the JSON first, then moves the stored text down the numbered
 * copies and puts the new text in place; a load answers the first valid text among the file and
 * its copies, bak1 being the newest. Text is kept byte for byte. The last tests cover links and
 * two processes saving at once.
 */
#include "documents/document_store.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "documents/json_document.h"
#include "support/paths.h"
#include "support/processes.h"

namespace varnell_core::documents {
namespace {

namespace fs = std::filesystem;
using model::GameId;
using varnell_test::has_temporary_file;
using varnell_test::read_file;
using varnell_test::TempDir;
using varnell_test::write_file;

// Valid JSON of a chosen depth: nested(2) is "[[]]". It serves to test both sides of the nesting
// limit, 127 being accepted and 128 refused.
std::string nested(std::size_t levels) {
  return std::string(levels, '[') + std::string(levels, ']');
}

TEST(DocumentStore, SavesTheTextAsSentAndLoadsItBack) {
  struct Case {
    GameId game;
    std::string text;
    const char* file;
  };
  // Odd spacing, a final newline and a letter of two bytes show that the text is stored as sent
  // and not written anew from the parsed value.
  const Case cases[] = {
      {GameId::F1, "{}", "dashboard-f1.json"},
      {GameId::Gt7, " [1, 2] ", "dashboard.json"},
      {GameId::IRacing, "{\"b\":1,  \"a\":\"\xC3\xA9\"}\n", "dashboard-iracing.json"},
      {GameId::Acc, nested(127), "dashboard-acc.json"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    ASSERT_TRUE(save_document(dir.path(), c.game, c.text)) << c.file;
    EXPECT_EQ(read_file(dir / c.file), c.text);
    EXPECT_EQ(load_document(dir.path(), c.game), c.text) << c.file;
    const std::string file = c.file;
    // Cuts the five characters of ".json", so "dashboard-f1.json" is checked for leftovers of
    // "dashboard-f1.tmp".
    EXPECT_FALSE(has_temporary_file(dir.path(), file.substr(0, file.size() - 5) + ".tmp"));
  }
}

TEST(DocumentStore, RefusesInvalidJsonAndKeepsTheStoredText) {
  struct Case {
    std::string text;
    const char* message;
  };
  // Columns count from 1 and name the offending character: the second "{" of "{} {}" is the
  // fourth, and in nested(128) it is the bracket that goes one level too deep. Empty text has no
  // character, hence column 0.
  const Case cases[] = {
      {"{} {}", "trailing characters at line 1 column 4"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {nested(128), "recursion limit exceeded at line 1 column 128"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    ASSERT_TRUE(save_document(dir.path(), GameId::F1, "{\"kept\":1}"));
    ASSERT_TRUE(save_app_settings(dir.path(), "{\"kept\":2}"));
    const auto dashboard = save_document(dir.path(), GameId::F1, c.text);
    ASSERT_FALSE(dashboard);
    // Same fault, two wordings: a dashboard save puts a prefix before the reader's message, a
    // settings save returns it bare. Both are fixed here.
    EXPECT_EQ(dashboard.error(), std::string("refusing to save invalid JSON: ") + c.message);
    const auto settings = save_app_settings(dir.path(), c.text);
    ASSERT_FALSE(settings);
    EXPECT_EQ(settings.error(), c.message);
    EXPECT_EQ(read_file(dir / "dashboard-f1.json"), "{\"kept\":1}");
    EXPECT_EQ(read_file(dir / "settings.json"), "{\"kept\":2}");
    // A refused save must fail before the copies are moved; otherwise repeated bad saves would
    // push the good copies out.
    EXPECT_FALSE(fs::exists(dir / "dashboard-f1.bak1"));
  }
}

TEST(DocumentStore, KeepsFiveCopiesOfADashboardAndOneOfTheSettings) {
  TempDir dir;
  for (int i = 1; i <= 6; ++i) {
    const std::string text = "[" + std::to_string(i) + "]";
    ASSERT_TRUE(save_document(dir.path(), GameId::Gt7, text));
    ASSERT_TRUE(save_app_settings(dir.path(), text));
  }
  EXPECT_EQ(read_file(dir / "dashboard.json"), "[6]");
  // Copy n holds the text saved n times before the last one: bak1 is "[5]", bak5 is "[1]".
  for (int copy = 1; copy <= 5; ++copy)
    EXPECT_EQ(read_file(dir / ("dashboard.bak" + std::to_string(copy))),
              "[" + std::to_string(6 - copy) + "]");
  EXPECT_FALSE(fs::exists(dir / "dashboard.bak6"));
  EXPECT_EQ(read_file(dir / "settings.bak1"), "[5]");
  EXPECT_FALSE(fs::exists(dir / "settings.bak2"));
  EXPECT_FALSE(has_temporary_file(dir.path(), "dashboard.tmp"));
  EXPECT_FALSE(has_temporary_file(dir.path(), "settings.tmp"));
}

// What a load answers for each state of the file and its copies.
TEST(DocumentStore, LoadFallsBackToTheNewestValidCopy) {
  // Valid JSON in spite of its size, two bytes over the limit, so only the size can be the reason
  // for refusing it.
  const std::string huge = "[" + std::string(kMaxDocumentBytes, ' ') + "]";  // above the limit
  struct Case {
    std::vector<std::pair<std::string, std::string>> files;
    std::optional<std::string> expected;
    const char* why;
  };
  const Case cases[] = {
      {{}, std::nullopt, "nothing stored"},
      {{{"settings.json", "{\"a\":"}, {"settings.bak1", "{\"a\":1}"}},
       "{\"a\":1}",
       "truncated settings, good copy"},
      {{{"settings.bak3", "[3]"}, {"settings.bak2", "x"}}, "[3]", "only later copies, one bad"},
      {{{"settings.json", "\xff"}}, std::nullopt, "not UTF-8, no copy"},
      {{{"settings.json", huge}, {"settings.bak1", "[1]"}}, "[1]", "a file above 32 MiB"},
      {{{"settings.bak6", "[6]"}}, std::nullopt, "a sixth copy is never read"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // Written directly and not through a save, since a save would refuse most of these states.
    // Numbers missing between the copies do not end the search: bak3 is found without a bak1.
    for (const auto& [name, bytes] : c.files) write_file(dir / name, bytes);
    EXPECT_EQ(load_app_settings(dir.path()), c.expected) << c.why;
  }
}

TEST(DocumentStore, AFortyMebibyteDashboardWithAGoodCopyAnswersTheCopy) {
  TempDir dir;
  // 40 << 20 is 41,943,040 bytes, against 33,554,432 in 32 MiB. The dashboard follows the same
  // rule as the settings.
  write_file(dir / "dashboard-f1.json", "[" + std::string(40u << 20, ' ') + "]");
  write_file(dir / "dashboard-f1.bak1", "{\"copy\":true}");
  EXPECT_EQ(load_document(dir.path(), GameId::F1), "{\"copy\":true}");
}

// A link placed at the document is replaced by the save, never written through, and never
// read.
TEST(DocumentStore, ALinkAtTheDocumentLeavesItsTargetUntouched) {
  TempDir dir;
  TempDir outside;
  write_file(outside / "target.json", "{\"outside\":1}");
  fs::create_symlink(outside / "target.json", dir / "dashboard-f1.json");
  fs::create_symlink(outside / "target.json", dir / "settings.json");
  // The target holds valid JSON, so an empty answer proves that the link was not followed.
  EXPECT_EQ(load_document(dir.path(), GameId::F1), std::nullopt);
  ASSERT_TRUE(save_document(dir.path(), GameId::F1, "[1]"));
  ASSERT_TRUE(save_app_settings(dir.path(), "[2]"));
  EXPECT_EQ(read_file(outside / "target.json"), "{\"outside\":1}");
  EXPECT_FALSE(fs::is_symlink(dir / "dashboard-f1.json"));
  EXPECT_EQ(read_file(dir / "dashboard-f1.json"), "[1]");
  EXPECT_EQ(read_file(dir / "settings.json"), "[2]");
}

// Two processes saving one dashboard: every save publishes its own whole text and the copies
// are five distinct earlier texts (the data directory's lock keeps the copy shuffles apart).
TEST(DocumentStore, TwoProcessesSavingOneDashboardNeverMixTheirCopies) {
  TempDir dir;
  // All forty texts that can legally appear. They are built by the same expression as in the child
  // processes, and the two have to stay alike.
  std::set<std::string> saved;
  for (int p = 0; p < 2; ++p)
    for (int i = 0; i < 20; ++i)
      saved.insert("{\"process\":" + std::to_string(p) + ",\"save\":" + std::to_string(i) + "}");
  ASSERT_TRUE(varnell_test::run_in_processes(2, [&](int p) {
    for (int i = 0; i < 20; ++i)
      if (!save_document(
              dir.path(), GameId::F1,
              "{\"process\":" + std::to_string(p) + ",\"save\":" + std::to_string(i) + "}"))
        return false;
    return true;
  }));
  std::set<std::string> seen{read_file(dir / "dashboard-f1.json")};
  EXPECT_TRUE(saved.count(*seen.begin()));
  for (int copy = 1; copy <= 5; ++copy) {
    const std::string text = read_file(dir / ("dashboard-f1.bak" + std::to_string(copy)));
    EXPECT_TRUE(saved.count(text)) << text;
    seen.insert(text);
  }
  // A set drops repeats, so six entries mean that the file and its five copies all differ. A copy
  // step interrupted by the other process would leave some text twice.
  EXPECT_EQ(seen.size(), 6u);
  EXPECT_FALSE(has_temporary_file(dir.path(), "dashboard-f1.tmp"));
}

}  // namespace
}  // namespace varnell_core::documents
