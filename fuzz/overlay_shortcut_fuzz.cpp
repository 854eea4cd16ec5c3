// Any bytes as a settings text through the game overlay's combination reader: a combination
// or none, never a crash. A combination has a key, only the four modifier bits and the
// identity its two parts give; its canonical text parses back to the same combination,
// through the settings reader and the shortcut layer's own parser; a text of more than 60
// bytes after trimming is never one.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/overlay/shortcut.h"
#include "util/words.h"

namespace overlay = varnell_app::overlay;

namespace {

void require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = overlay::parse_overlay_shortcut(text);
  (void)overlay::normalize_shortcut_token(text);
  if (!parsed) return 0;
  require(varnell_core::util::trim_white_space(text).size() <= 60);
  require(parsed->key != 0);
  require((parsed->modifiers & ~0xfu) == 0);
  require(*parsed == overlay::make_shortcut(parsed->modifiers, parsed->key));
  const std::string printed = overlay::shortcut_text(*parsed);
  require(overlay::parse_overlay_shortcut(printed) == parsed);
  require(overlay::parse_combination(printed) == parsed);
  return 0;
}
