#include "discord_clips.h"

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "app/native/files/voice_clip.h"

namespace varnell_devtools {

namespace files = varnell_app::native::files;

namespace {

// Twice the decoder's own cap, so that a clip that is too large reaches the decoder's refusal.
constexpr std::uintmax_t kMaxClipFileBytes = 16u << 20;

std::optional<std::vector<std::uint8_t>> read_clip_file(const std::filesystem::path& dir,
                                                        std::string_view name) {
  if (!files::plausible_clip_name(name)) return std::nullopt;
  // Joined as text: path's operator/ would let a name that begins with "/" replace DIR.
  const std::filesystem::path path = dir.string() + "/" + std::string(name) + ".mp3";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxClipFileBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
    return std::nullopt;
  return bytes;
}

}  // namespace

varnell_discord::bot::ClipResolver discord_clip_resolver(
    std::optional<std::filesystem::path> clips_dir) {
  if (!clips_dir) return files::resolve_voice_clip;
  return [dir = std::move(*clips_dir)](std::string_view name) { return read_clip_file(dir, name); };
}

}  // namespace varnell_devtools
