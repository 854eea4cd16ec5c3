// Fields places each member under its known key as the constructor meets it; the lookup it
// replaced (each key searched among the members, each member's key among the earlier ones)
// stays here as the oracle: the same field for every key, the same error at the same place.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "json/json.h"
#include "json/record.h"

namespace varnell_core::json {
namespace {

// The lookup as it was.
struct OldFields {
  // Members are checked in text order, the unknown test before the duplicate one, so the first
  // offending member decides the error: under Refuse, keys x, a, a fail at x, while a, a, x fail
  // at the second a.
  OldFields(const Node& node, std::span<const std::string_view> known, std::string_view expected,
            UnknownKeys unknown)
      : node_(node) {
    if (!node.is_object()) fail_type(node, expected);
    for (std::size_t i = 0; i < node.members.size(); ++i) {
      const auto& key = node.members[i].key;
      if (std::find(known.begin(), known.end(), key) == known.end()) {
        // Leaves before the duplicate scan below, so an unknown key given twice passes under Skip.
        if (unknown == UnknownKeys::Skip) continue;
        // Only the end is set, to the end of the key, so the error points at the key and not at
        // its value.
        Node at;
        at.end = node.members[i].key_end;
        fail_at(at, unknown_field_message(key, known));
      }
      for (std::size_t j = 0; j < i; ++j)
        if (node.members[j].key == key) {
          Node at;
          at.end = node.members[i].key_end;
          fail_at(at, "duplicate field `" + key + "`");
        }
    }
  }
  // Does not ask whether the key is known: a skipped unknown member is still found, and of two x
  // members the first is returned. The pointer reaches into the node's tree and lives no longer
  // than it.
  const Node* get(std::string_view key) const {
    for (const auto& m : node_.members)
      if (m.key == key) return &m.value;
    return nullptr;
  }
  const Node& node_;
};

// What a reader sees: per lookup key the end of the value found (0 for none), or the error.
template <class F>
std::string seen(std::string_view text, std::span<const std::string_view> known,
                 std::span<const std::string_view> lookups, UnknownKeys unknown) {
  // A failure raised while F is built comes back as the error of r, so the constructor's checks
  // and the lookups are compared through one string.
  auto r = read_text(text, [&](const Node& n) {
    const F f(n, known, "struct Probe", unknown);
    std::string out;
    for (std::string_view key : lookups) {
      const Node* v = f.get(key);
      // Each call parses the text anew, so node addresses differ between the two classes and the
      // end stands in for the value. 0 is free to mean none, since a member's value ends after the
      // opening brace.
      out += std::to_string(v ? v->end : 0) + ",";
    }
    return out;
  });
  return r ? *r : "error: " + json_error_text(r.error());
}

// Gives each member its index as value and keeps repeats: keys a, x become {"a": 0, "x": 1}. Keys
// go in unescaped, so they must hold no quote or backslash.
std::string object_text(const std::vector<std::string>& keys) {
  std::string text = "{";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i) text += ", ";
    text += "\"" + keys[i] + "\": " + std::to_string(i);
  }
  return text + "}";
}

TEST(JsonFieldsIndex, EveryLookupAndErrorAsTheMemberScanGave) {
  constexpr std::array<std::string_view, 6> kKnown = {"a", "bb", "c", "dd", "e", "ff"};
  struct Case {
    std::vector<std::string> keys;
    const char* why;
  };
  const Case cases[] = {
      {{"a", "bb", "c", "dd", "e", "ff"}, "in key order"},
      {{"ff", "e", "dd", "c", "bb", "a"}, "in reverse order"},
      {{"c", "a", "ff"}, "some keys, out of order"},
      {{}, "no member"},
      {{"a", "x", "bb", "x"}, "an unknown key given twice"},
      {{"a", "bb", "a"}, "a known key given twice"},
      {{"x", "a", "a"}, "an unknown key before a repeated one"},
      {{"a", "a", "x"}, "a repeated key before an unknown one"},
      {{"A", "bb"}, "keys differ in case"},
      {{"", "a"}, "an empty key"},
  };
  // Lookups in key order, out of order, repeated, and of keys the record does not know.
  const std::vector<std::vector<std::string_view>> lookups = {
      {kKnown.begin(), kKnown.end()},
      {"ff", "a", "c", "c", "bb"},
      {"x", "a", "", "A", "e", "x"},
  };
  for (const Case& c : cases) {
    const std::string text = object_text(c.keys);
    for (const auto unknown : {UnknownKeys::Skip, UnknownKeys::Refuse})
      for (const auto& l : lookups)
        EXPECT_EQ((seen<Fields>(text, kKnown, l, unknown)),
                  (seen<OldFields>(text, kKnown, l, unknown)))
            << c.why << ": " << text;
  }
  // Pinned as a literal, since comparing the two classes alone would pass if both gave the same
  // wrong text.
  EXPECT_EQ((seen<Fields>("[1]", kKnown, lookups[0], UnknownKeys::Skip)),
            "error: invalid type: sequence, expected struct Probe at line 1 column 3");
}

TEST(JsonFieldsIndex, RandomObjectsOverSmallAndLargeKeySets) {
  // 70 keys: past the indexed limit, the record is looked up member by member.
  std::vector<std::string> names;
  for (int i = 0; i < 70; ++i) names.push_back("key" + std::to_string(i));
  // The views point into the strings of names, so names must be complete first; a later push_back
  // could move them.
  const std::vector<std::string_view> all(names.begin(), names.end());
  std::mt19937 rng(1234);
  for (const std::size_t known_count :
       {std::size_t{3}, std::size_t{21}, std::size_t{64}, std::size_t{65}, std::size_t{70}}) {
    const std::span<const std::string_view> known(all.data(), known_count);
    for (int round = 0; round < 200; ++round) {
      std::vector<std::string> keys;
      const std::size_t count = rng() % (known_count + 4);
      // About one key in eight is other0 to other2. The rest may reach two names past the known
      // ones: with 3 known, key3 and key4 are unknown too; with 70 the cap leaves none.
      for (std::size_t i = 0; i < count; ++i)
        keys.push_back(rng() % 8 == 0 ? "other" + std::to_string(rng() % 3)
                                      : names[rng() % std::min<std::size_t>(known_count + 2, 70)]);
      // Mostly without repeats, as records are written.
      if (round % 2 == 0) {
        // unique drops only equal neighbours, hence the sort; the shuffle then takes the key order
        // away again.
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        std::shuffle(keys.begin(), keys.end(), rng);
      }
      std::vector<std::string_view> lookups(known.begin(), known.end());
      lookups.push_back("other1");
      std::shuffle(lookups.begin(), lookups.end(), rng);
      const std::string text = object_text(keys);
      for (const auto unknown : {UnknownKeys::Skip, UnknownKeys::Refuse})
        ASSERT_EQ((seen<Fields>(text, known, lookups, unknown)),
                  (seen<OldFields>(text, known, lookups, unknown)))
            << known_count << " known keys: " << text;
    }
  }
}

TEST(JsonFieldsIndex, RecordFieldsByPositionAsByKey) {
  constexpr std::array<std::string_view, 4> kKnown = {"id", "name", "notes", "rank"};
  const RecordShape shape{"struct Probe", kKnown};
  for (const char* text :
       {R"({"rank":4,"id":"a","notes":null})", R"({"name":"n","x":1,"id":"b"})", R"({})"}) {
    auto r = read_text(text, [&](const Node& n) {
      const Record record(n, shape);
      // Built over the same node as record, so the pointers themselves can be compared. A null
      // member such as notes is a found node, while an absent one gives a null pointer.
      const OldFields old(n, kKnown, "struct Probe", UnknownKeys::Skip);
      for (std::size_t i = 0; i < kKnown.size(); ++i)
        EXPECT_EQ(record.get(i), old.get(kKnown[i])) << text << " field " << kKnown[i];
      return 0;
    });
    // Had the read failed early, the comparisons inside the reader would not have run.
    ASSERT_TRUE(r) << text;
  }
}

}  // namespace
}  // namespace varnell_core::json
