/*
 * Checks a clip's name against a short character list, looks it up among the embedded assets only
 * after that, and hands out a copy of the bytes.
 */
#include "app/native/files/voice_clip.h"

#include <algorithm>
#include <string>

#include "app/assets/assets.h"

namespace varnell_app::native::files {

bool plausible_clip_name(std::string_view name) {
  if (name.find("..") != std::string_view::npos) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == '_';
  });
}

std::optional<std::vector<std::uint8_t>> resolve_voice_clip(std::string_view name) {
  if (!plausible_clip_name(name)) return std::nullopt;
  // A name may hold "/", so "a/b" looks up "voice/a/b.mp3".
  auto asset = varnell_app::assets::lookup("voice/" + std::string(name) + ".mp3");
  if (!asset) return std::nullopt;
  return std::vector<std::uint8_t>(asset->bytes.begin(), asset->bytes.end());
}

}  // namespace varnell_app::native::files
