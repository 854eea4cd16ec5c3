// Which of the two games wrote the static page.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "games/acc/acc_memory.h"
#include "games/bytes.h"
#include "util/decimal.h"

namespace varnell_core::games::acc {
namespace {

constexpr std::size_t kVersionUnits = 15;
constexpr std::size_t kAccOnlyText = 688;  // a text ACC fills and Assetto Corsa leaves empty
constexpr std::size_t kAccOnlyUnits = 33;

// The numbers among the version's parts between dots, in order; at most the first two.
std::vector<std::uint32_t> version_numbers(std::string_view version) {
  std::vector<std::uint32_t> numbers;
  while (numbers.size() < 2) {
    const std::size_t dot = version.find('.');
    if (const auto n = util::parse_decimal_u32(version.substr(0, dot))) numbers.push_back(*n);
    if (dot == std::string_view::npos) break;
    version.remove_prefix(dot + 1);
  }
  return numbers;
}

}  // namespace

std::optional<AcLayout> classify_ac_static_page(std::span<const std::uint8_t> static_page) {
  const std::string version = read_utf16z(static_page, 0, kVersionUnits);
  if (version.empty()) return std::nullopt;
  const std::vector<std::uint32_t> n = version_numbers(version);
  if (!n.empty() && (n[0] >= 2 || (n[0] == 1 && n.size() > 1 && n[1] >= 8))) return AcLayout::Acc;
  return read_utf16z(static_page, kAccOnlyText, kAccOnlyUnits).empty() ? AcLayout::Ac
                                                                       : AcLayout::Acc;
}

}  // namespace varnell_core::games::acc
