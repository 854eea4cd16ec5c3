/*
 * Parses version texts into numbers and identifier lists, and orders the results. parse_semver
 * cuts the optional tails off first, then reads the three numbers, then checks the tails; its
 * reading helpers return an empty reason on success, and the first non-empty one becomes the
 * refusal. compare_semver relies on what the parser enforced, such as non-empty identifiers, so a
 * SemVer filled in by hand has to keep the same rules.
 */
#include "app/updater/backend/semver.h"

#include <charconv>

namespace varnell_app::updater::backend {

using varnell_core::fail;

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}
bool all_digits(std::string_view s) {
  for (char c : s)
    if (!is_digit(c)) return false;
  return true;
}

std::string refusal(std::string_view text, std::string_view reason) {
  return "invalid semantic version \"" + std::string(text.substr(0, 64)) +
         "\": " + std::string(reason);
}

// A numeric part: digits, no leading zero, within 64 bits; "" when fine.
std::string_view read_number(std::string_view part, std::uint64_t& out) {
  // all_digits accepts an empty text, so this test has to come first.
  if (part.empty()) return "empty number";
  if (!all_digits(part)) return "a number holds other characters";
  if (part.size() > 1 && part[0] == '0') return "a number has a leading zero";
  // 18446744073709551615 is the largest value that fits; one more makes from_chars report an
  // error.
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), out);
  if (error != std::errc() || end != part.data() + part.size()) return "a number is too large";
  return {};
}

// Dot-separated identifiers; `numeric_rule` refuses leading zeros in numeric ones.
std::string_view read_identifiers(std::string_view part, bool numeric_rule,
                                  std::vector<std::string>& out) {
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = part.find('.', start);
    const std::string_view id =
        part.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Catches "a..b", a leading or trailing dot, and an empty part as a whole.
    if (id.empty()) return "empty identifier";
    for (char c : id)
      if (!is_identifier_char(c)) return "an identifier holds a character other than [0-9A-Za-z-]";
    if (numeric_rule && id.size() > 1 && id[0] == '0' && all_digits(id))
      return "a numeric identifier has a leading zero";
    out.emplace_back(id);
    if (dot == std::string_view::npos) return {};
    start = dot + 1;
  }
}

// Orders two identifiers without converting numbers, which may exceed 64 bits here: leading zeros
// are stripped, then the length decides, then the bytes. "9" is below "10" because one digit is
// fewer than two, and "007" equals "7".
std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  const bool na = all_digits(a), nb = all_digits(b);
  // For zeros alone find_first_not_of gives npos, on which substr would throw; min turns it into
  // the length. "0" thus strips to nothing and ranks below "1".
  if (na && nb) {
    // Without leading zeros a longer number is larger (build metadata may have them).
    const std::string_view sa =
        std::string_view(a).substr(std::min(a.find_first_not_of('0'), a.size()));
    const std::string_view sb =
        std::string_view(b).substr(std::min(b.find_first_not_of('0'), b.size()));
    if (sa.size() != sb.size()) return sa.size() <=> sb.size();
    return sa.compare(sb) <=> 0;
  }
  if (na != nb) return na ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

std::strong_ordering compare_lists(const std::vector<std::string>& a,
                                   const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (const auto c = compare_identifier(a[i], b[i]); c != 0) return c;
  return a.size() <=> b.size();
}

}  // namespace

varnell_core::Result<SemVer> parse_semver(std::string_view text) {
  SemVer v;
  std::string_view rest = text;
  std::string_view build_part, pre_part;
  bool has_build = false, has_pre = false;
  // The plus is looked for before the dash because build metadata may hold a dash: "1.0.0+a-b" has
  // no pre-release.
  if (const std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
    build_part = rest.substr(plus + 1);
    rest = rest.substr(0, plus);
    has_build = true;
  }
  // The first dash splits, as a pre-release may hold more of them: "1.0.0-rc-1" has the single
  // identifier "rc-1".
  if (const std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
    pre_part = rest.substr(dash + 1);
    rest = rest.substr(0, dash);
    has_pre = true;
  }
  std::uint64_t* numbers[] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    const std::size_t dot = i < 2 ? rest.find('.') : std::string_view::npos;
    if (i < 2 && dot == std::string_view::npos)
      return fail(refusal(text, "expected MAJOR.MINOR.PATCH"));
    const std::string_view number = rest.substr(0, dot);
    if (const std::string_view why = read_number(number, *numbers[i]); !why.empty())
      return fail(refusal(text, why));
    rest = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot + 1);
  }
  // The flag, not an empty pre_part, tells "1.2.3-" from "1.2.3"; the first has to reach
  // read_identifiers to be refused.
  if (has_pre) {
    if (const std::string_view why = read_identifiers(pre_part, true, v.pre); !why.empty())
      return fail(refusal(text, std::string("pre-release: ") + std::string(why)));
  }
  if (has_build) {
    if (const std::string_view why = read_identifiers(build_part, false, v.build); !why.empty())
      return fail(refusal(text, std::string("build metadata: ") + std::string(why)));
  }
  return v;
}

std::strong_ordering compare_semver(const SemVer& a, const SemVer& b) {
  if (const auto c = a.major <=> b.major; c != 0) return c;
  if (const auto c = a.minor <=> b.minor; c != 0) return c;
  if (const auto c = a.patch <=> b.patch; c != 0) return c;
  // Needed ahead of compare_lists, which would rank the empty list lowest: 1.0.0 has to come above
  // 1.0.0-rc.1.
  if (a.pre.empty() != b.pre.empty())
    return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  if (const auto c = compare_lists(a.pre, b.pre); c != 0) return c;
  // Standard precedence ignores build metadata; here it breaks ties, so 1.0.0+1 ranks above 1.0.0.
  if (a.build.empty() != b.build.empty())
    return a.build.empty() ? std::strong_ordering::less : std::strong_ordering::greater;
  return compare_lists(a.build, b.build);
}

}  // namespace varnell_app::updater::backend
