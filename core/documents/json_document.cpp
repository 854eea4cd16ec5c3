/*
 * Checks that a text is well-formed JSON and uses the same check to choose which stored file to
 * return, so a damaged document gives way to a copy.
 */
#include "documents/json_document.h"

#include <string>

#include "json/check.h"
#include "json/json.h"
#include "util/file_names.h"
#include "util/regular_file.h"

namespace varnell_core::documents {

namespace {
// Copies the atomic write keeps of a dashboard; settings keep one, all five are tried.
constexpr unsigned kCopiesTried = 5;
}  // namespace

Status<> check_json_document(std::string_view text) {
  auto checked = json::check(text);
  if (!checked) return fail(json::json_error_text(checked.error()));
  return Unit{};
}

std::optional<std::string> read_json_document(const std::filesystem::path& folder,
                                              std::string_view name) {
  const std::filesystem::path path = folder / name;
  // Folds two failures into one: a file that could not be read and a text that is not valid JSON
  // both give none.
  auto valid = [](std::optional<std::string> text) -> std::optional<std::string> {
    if (text && check_json_document(*text)) return text;
    return std::nullopt;
  };
  if (auto text = valid(util::read_limited_file(path, kMaxDocumentBytes))) return text;
  // Lower numbers are tried first and the first valid copy wins.
  for (unsigned copy = 1; copy <= kCopiesTried; ++copy) {
    const auto copy_path = util::with_extension(path, "bak" + std::to_string(copy));
    if (auto text = valid(util::read_limited_file(copy_path, kMaxDocumentBytes))) return text;
  }
  return std::nullopt;
}

}  // namespace varnell_core::documents
