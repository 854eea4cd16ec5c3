/*
 * Checks how game identifiers for cars, tracks and layouts become names fit for display.
 * display_name_from_id does the work for a single identifier, and track_display_name joins the
 * names of a track and its layout. track_id_with_layout joins the same two parts but leaves the
 * identifier's spelling alone.
 */
#include "games/display_names.h"

#include <gtest/gtest.h>

namespace varnell_core::games {
namespace {

struct NameCase {
  const char* id;
  const char* display;
};

TEST(DisplayNameFromId, IdentifiersBecomeReadableNames) {
  // The cases cover the stages in turn: trim, lower-case, drop a prefix, look the rest up in a
  // table, else split at '_' or '-' and capitalise word by word. "ks_barcelona" is found in the
  // table, while "amr_v8-vantage__gt3" is put together from its words, its double '_' leaving no
  // empty word.
  const NameCase cases[] = {
      {"ks_red_bull_ring", "Red Bull Ring"},
      {"ks_barcelona", "Barcelona-Catalunya"},
      {"layout_gp", "GP"},
      {"ks_vallelunga_club_circuit", "Vallelunga Club Circuit"},
      {"bmw_m4_gt3", "BMW M4 GT3"},
      {"mclaren_720s_gt3", "McLaren 720S GT3"},
      {"porsche_911_gt3_r", "Porsche 911 GT3 R"},
      {"ferrari_296gt3", "Ferrari 296GT3"},  // a digit and 2 letters: all capitals
      {"audi_quattro2", "Audi Quattro2"},    // a digit but 7 letters: first letter only
      {"nissan_gtr", "Nissan GT-R"},
      {"monza", "Monza"},
      {"acu_nurburgring_24h", "Nürburgring 24h"},
      {"rt_mount_panorama", "Mount Panorama (Bathurst)"},
      {"KS_SPA", "Spa-Francorchamps"},  // lower-cased before the prefix and table
      {"ks_ks_spa", "KS Spa"},          // one prefix only
      {"amr_v8-vantage__gt3", "AMR V8 Vantage GT3"},
      {"ßtest_ǆemal", "SStest Ǆemal"},  // full upper-case mapping, not title case
      {"lotus_ß", "Lotus SS"},          // "ß" is 2 bytes: upper-cased whole
      {"  monza  ", "Monza"},
  };
  for (const auto& c : cases) EXPECT_EQ(display_name_from_id(c.id), c.display) << c.id;
}

// A blank, or a capital without '_', marks text that is already a name, so it is trimmed at most.
// "KS_SPA" above has a '_' and is converted in spite of its capitals.
TEST(DisplayNameFromId, NamesAndDegenerateIdentifiersComeBackAsTheyAre) {
  EXPECT_EQ(display_name_from_id("Monza GP"), "Monza GP");  // contains a blank
  EXPECT_EQ(display_name_from_id("Monza"), "Monza");        // capitals, no '_'
  EXPECT_EQ(display_name_from_id("Ärzte"), "Ärzte");        // a non-ASCII capital counts
  EXPECT_EQ(display_name_from_id(" Monza GP "), "Monza GP");
  EXPECT_EQ(display_name_from_id("  "), "");
  EXPECT_EQ(display_name_from_id(""), "");
  EXPECT_EQ(display_name_from_id("___"), "___");
  EXPECT_EQ(display_name_from_id("layout_"), "layout_");  // nothing left after the prefix
  EXPECT_EQ(display_name_from_id("ks_"), "ks_");
}

TEST(DisplayNameFromId, LayoutPrefixNeedsMoreThanSixCharacters) {
  EXPECT_EQ(display_name_from_id("layout_a"), "A");
  // Two prefixes go here, first "ks_" and then "layout_", although a second "ks_" would stay.
  EXPECT_EQ(display_name_from_id("ks_layout_long"), "Long");
}

TEST(TrackDisplayName, AddsTheLayoutUnlessItRepeatsTheName) {
  EXPECT_EQ(track_display_name("ks_nordschleife", "Nordschleife"), "Nordschleife");
  EXPECT_EQ(track_display_name("monza", "junior"), "Monza (Junior)");
  EXPECT_EQ(track_display_name("monza", ""), "Monza");
  // "MONZA" counts as a finished name and keeps its capitals, so the comparison with "Monza" has
  // to ignore case to notice the repeat.
  EXPECT_EQ(track_display_name("monza", "MONZA"), "Monza");
  EXPECT_EQ(track_display_name("ks_red_bull_ring", "layout_gp"), "Red Bull Ring (GP)");
}

TEST(TrackIdWithLayout, KeepsCaseAndFormAndDropsBlankLayouts) {
  EXPECT_EQ(track_id_with_layout("monza", " "), "monza");
  // Both parts lose their outer blanks, but "ks_" and the capital stay, since the result is still
  // an identifier and not a display name.
  EXPECT_EQ(track_id_with_layout(" ks_Monza ", " junior "), "ks_Monza (junior)");
  EXPECT_EQ(track_id_with_layout("spa", ""), "spa");
}

}  // namespace
}  // namespace varnell_core::games
