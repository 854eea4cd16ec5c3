// Any bytes through the document store's readers: the validity pass answers exactly what
// the JSON kit's parser answers (success, or the same message at the same place), the quick
// pass in front of it never disagrees with the parser, and a version's ".meta" reader takes
// any text, its record writing back to the same record.
#include <cstdint>
#include <string_view>

#include "documents/json_document.h"
#include "documents/version_info.h"
#include "json/check.h"
#include "json/json.h"
#include "json/quick_check.h"

namespace json = varnell_core::json;
namespace documents = varnell_core::documents;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = json::parse(text);
  const auto checked = json::check(text);
  if (parsed.ok() != checked.ok()) __builtin_trap();
  if (!parsed.ok() &&
      json::json_error_text(parsed.error()) != json::json_error_text(checked.error()))
    __builtin_trap();
  if (documents::check_json_document(text).ok() != parsed.ok()) __builtin_trap();
  // The quick pass may leave a number's range open, never give a wrong answer.
  const auto quick = json::detail::quick_check(text);
  if (quick != json::detail::QuickVerdict::Unsure &&
      (quick == json::detail::QuickVerdict::Valid) != parsed.ok())
    __builtin_trap();

  if (const auto info = documents::read_version_meta(text)) {
    const auto again = documents::read_version_meta(documents::write_version_meta(*info));
    if (!again || *again != *info) __builtin_trap();
    (void)documents::is_valid_version_id(info->id);
    (void)documents::clean_version_label(info->label);
  }
  return 0;
}
