/*
 * Checks the making, recognition and normalising of UUID texts. Fixed bytes pin down the exact
 * output of uuid_v4_text, while new_uuid_v4 is random and can only be checked for its form and for
 * repeats. The text functions are driven by tables of accepted and refused spellings, and a
 * generated id is fed back to is_uuid_text so that both sides agree.
 */
#include "util/uuid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace varnell_core::util {
namespace {

// The high half of byte 6 becomes 4 and the top two bits of byte 8 become 10; other bits pass
// through. So 0xFF turns into 4f and bf, zero into 40 and 80, and in the last case cd into 4d and
// 01 into 81.
TEST(UuidV4, SetsVersionAndVariantBits) {
  std::array<std::uint8_t, 16> ones;
  ones.fill(0xFF);
  EXPECT_EQ(uuid_v4_text(ones), "ffffffff-ffff-4fff-bfff-ffffffffffff");
  EXPECT_EQ(uuid_v4_text({}), "00000000-0000-4000-8000-000000000000");
  EXPECT_EQ(uuid_v4_text({0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67,
                          0x89, 0xab, 0xcd, 0xef}),
            "01234567-89ab-4def-8123-456789abcdef");
}

TEST(UuidV4, RandomIdsAreWellFormedAndDistinct) {
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string id = new_uuid_v4();
    EXPECT_TRUE(std::regex_match(id, form)) << id;
    seen.insert(id);
  }
  // A set drops duplicates, so one repeated id would leave fewer than 100.
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
TEST(UuidText, AcceptsTheFourStandardFormsOfAnyVersion) {
  struct Case {
    std::string_view text;
    bool accepted;
    std::string_view why;
  };
  // Several refused texts have the length of an accepted form (36, 32 or 38 characters), so a
  // check of the length alone would not pass.
  const Case cases[] = {
      {"0f8fad5b-d9cb-469f-a165-70867728950e", true, "hyphenated, version 4"},
      {"0F8FAD5B-D9CB-169F-0165-70867728950E", true, "upper case, version 1, any variant"},
      {"0f8fad5bd9cb469fa16570867728950e", true, "32 digits"},
      {"{0f8fad5b-d9cb-469f-a165-70867728950e}", true, "braced"},
      {"urn:uuid:0f8fad5b-d9cb-469f-a165-70867728950e", true, "urn prefix"},
      {"URN:UUID:0f8fad5b-d9cb-469f-a165-70867728950e", true, "urn prefix in capitals"},
      {"", false, "empty"},
      {"0f8fad5b-d9cb-469f-a165-70867728950", false, "35 characters"},
      {"0f8fad5b-d9cb-469f-a165-70867728950e0", false, "37 characters"},
      {"0f8fad5bd-9cb-469f-a165-70867728950e", false, "hyphen misplaced"},
      {"0f8fad5b-d9cb-469f-a165-70867728950g", false, "not a hex digit"},
      {"0f8fad5bd9cb469fa16570867728950g", false, "32 with a non-digit"},
      {"{0f8fad5b-d9cb-469f-a165-70867728950e]", false, "unbalanced brace"},
      {"{0f8fad5bd9cb469fa16570867728950e}", false, "braced digits without hyphens"},
      {"urn:uuid:0f8fad5bd9cb469fa16570867728950e", false, "urn prefix without hyphens"},
      {"urn:uuid:{0f8fad5b-d9cb-469f-a165-70867728950e}", false, "urn prefix and braces"},
      {" 0f8fad5b-d9cb-469f-a165-70867728950e", false, "leading blank"},
  };
  for (const auto& c : cases) EXPECT_EQ(is_uuid_text(c.text), c.accepted) << c.why;
  EXPECT_TRUE(is_uuid_text(new_uuid_v4()));
}

TEST(UuidText, CanonicalFormOfEachAcceptedForm) {
  const std::string canonical = "0f8fad5b-d9cb-469f-a165-70867728950e";
  for (std::string_view form :
       {"0f8fad5b-d9cb-469f-a165-70867728950e", "0F8FAD5B-D9CB-469F-A165-70867728950E",
        "0f8fad5bd9cb469fa16570867728950e", "{0f8fad5b-d9cb-469f-a165-70867728950e}",
        "urn:uuid:0f8fad5b-d9cb-469f-a165-70867728950e",
        "URN:UUID:0F8FAD5B-D9CB-469F-A165-70867728950E"})
    EXPECT_EQ(canonical_uuid_text(form), canonical) << form;
  // The prefix is not simply stripped and the rest judged alone: these 32 digits would be accepted
  // without it.
  EXPECT_EQ(canonical_uuid_text("urn:uuid:0f8fad5bd9cb469fa16570867728950e"), "");
  EXPECT_EQ(canonical_uuid_text("not an id"), "");
}

}  // namespace varnell_core::util
