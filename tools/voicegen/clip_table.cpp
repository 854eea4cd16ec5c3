/*
 * Parses the tab-separated clip table strictly, stopping at the first fault. read_clip_table
 * checks the encoding of the whole text, then cuts off line after line, splits each row with
 * split_tabs and tests its id, texts and uniqueness before copying it, so the rows do not depend
 * on `text` afterwards.
 */
#include "clip_table.h"

#include <algorithm>
#include <set>

#include "codec/utf8.h"

namespace varnell_voicegen {

namespace {

constexpr std::string_view kHeader = "clip\ten\tpt-BR";
constexpr std::size_t kMaxIdBytes = 64;

bool valid_id(std::string_view id) {
  return !id.empty() && id.size() <= kMaxIdBytes && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// Empty fields are kept: "a", two tabs and "b" give three fields, the middle one empty. An empty
// line gives one empty field, never none.
std::vector<std::string_view> split_tabs(std::string_view line) {
  std::vector<std::string_view> out;
  while (true) {
    const auto tab = line.find('\t');
    out.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return out;
    line.remove_prefix(tab + 1);
  }
}

}  // namespace

varnell_core::Result<std::vector<ClipRow>> read_clip_table(std::string_view text) {
  if (!varnell_core::codec::is_valid_utf8(text))
    return varnell_core::fail("clips table is not UTF-8");
  std::vector<ClipRow> rows;
  std::set<std::string, std::less<>> ids;
  std::size_t number = 0;
  while (!text.empty()) {
    ++number;
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A final newline leaves nothing to read and so adds no row, while a blank line between rows
    // fails the three-field check.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string where = "clips table line " + std::to_string(number) + ": ";
    if (number == 1) {
      if (line != kHeader) return varnell_core::fail(where + "the header is not clip, en, pt-BR");
      continue;
    }
    const auto fields = split_tabs(line);
    if (fields.size() != 3) return varnell_core::fail(where + "a row has three fields");
    if (!valid_id(fields[0])) return varnell_core::fail(where + "invalid clip id");
    if (fields[1].empty() || fields[2].empty())
      return varnell_core::fail(where + "a text is empty");
    if (!ids.emplace(fields[0]).second) return varnell_core::fail(where + "clip id given twice");
    rows.push_back({std::string(fields[0]), std::string(fields[1]), std::string(fields[2])});
  }
  // Reached with 0 only when the text has no bytes; a header alone gives an empty list, not an
  // error.
  if (number == 0) return varnell_core::fail("clips table is empty");
  return rows;
}

}  // namespace varnell_voicegen
