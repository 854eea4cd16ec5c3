/*
 * Expands the clip tables into the full list of names, and tests a single name against the same
 * tables without building that list. Both read the same runs, so a changed range takes effect in
 * both.
 */
#include "max/vocabulary.h"

#include <algorithm>

namespace varnell_core::max {
namespace {

// The lower bound is tested first so that the unsigned subtraction cannot wrap. In the run 160 to
// 1200 by 20, 180 passes (20 % 20 = 0) and 170 does not.
bool run_holds(const ValueRun& run, std::uint32_t value) {
  return value >= run.first && value <= run.last && (value - run.first) % run.step == 0;
}

// The number after a family's prefix: decimal digits without a leading zero (but "0"), at
// most 4 of them (no family goes past 1200).
bool read_value(std::string_view digits, std::uint32_t& value) {
  if (digits.empty() || digits.size() > 4) return false;
  // `std::to_string` never writes a leading zero, so "tp07" must not pass as "tp7".
  if (digits.size() > 1 && digits.front() == '0') return false;
  value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return true;
}

}  // namespace

std::vector<std::string> max_clip_names() {
  std::vector<std::string> names;
  // 72 phrases, 9 comments and 1,332 numbered names; another total would cost only a reallocation
  // or some spare room.
  names.reserve(1'413);
  for (auto phrase : kPhraseClips) names.emplace_back(phrase);
  for (auto comment : kCommentClips) names.emplace_back(comment);
  for (const NumberFamily& family : kNumberFamilies)
    for (std::uint8_t r = 0; r < family.run_count; ++r)
      for (std::uint32_t v = family.runs[r].first; v <= family.runs[r].last;
           v += family.runs[r].step)
        names.push_back(std::string(family.prefix) + std::to_string(v));
  return names;
}

bool is_max_clip(std::string_view name) {
  if (std::find(kPhraseClips.begin(), kPhraseClips.end(), name) != kPhraseClips.end()) return true;
  if (std::find(kCommentClips.begin(), kCommentClips.end(), name) != kCommentClips.end())
    return true;
  for (const NumberFamily& family : kNumberFamilies) {
    if (!name.starts_with(family.prefix)) continue;
    std::uint32_t value = 0;
    if (!read_value(name.substr(family.prefix.size()), value)) continue;  // "ltd…" after "lt"
    for (std::uint8_t r = 0; r < family.run_count; ++r)
      if (run_holds(family.runs[r], value)) return true;
  }
  return false;
}

}  // namespace varnell_core::max
