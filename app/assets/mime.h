#pragma once

// The MIME types of the embedded assets, by file extension. Shared by the asset packer, which
// refuses a file of any other extension, and the lookup. Constant data, any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace varnell_app::assets {

enum class Mime : std::uint8_t { Html, Js, Css, Txt, Svg, Jpeg, Woff, Woff2, Ttf, Otf, Mp3 };

struct MimeRow {
  std::string_view extension;  // without the dot, lower case
  Mime mime;
};

inline constexpr std::array<MimeRow, 12> kMimeRows = {{
    {"html", Mime::Html},
    {"js", Mime::Js},
    {"css", Mime::Css},
    {"txt", Mime::Txt},
    {"svg", Mime::Svg},
    {"jpg", Mime::Jpeg},
    {"jpeg", Mime::Jpeg},
    {"woff", Mime::Woff},
    {"woff2", Mime::Woff2},
    {"ttf", Mime::Ttf},
    {"otf", Mime::Otf},
    {"mp3", Mime::Mp3},
}};

constexpr std::string_view mime_text(Mime mime) {
  switch (mime) {
    case Mime::Html: return "text/html; charset=utf-8";
    case Mime::Js: return "text/javascript; charset=utf-8";
    case Mime::Css: return "text/css; charset=utf-8";
    case Mime::Txt: return "text/plain; charset=utf-8";
    case Mime::Svg: return "image/svg+xml";
    case Mime::Jpeg: return "image/jpeg";
    case Mime::Woff: return "font/woff";
    case Mime::Woff2: return "font/woff2";
    case Mime::Ttf: return "font/ttf";
    case Mime::Otf: return "font/otf";
    case Mime::Mp3: return "audio/mpeg";
  }
  return "application/octet-stream";
}

// The type of a path's extension (the text after the last "." of its last part), or none.
constexpr std::optional<Mime> mime_for_path(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string_view extension = name.substr(dot + 1);
  for (const MimeRow& row : kMimeRows)
    if (row.extension == extension) return row.mime;
  return std::nullopt;
}

// Fonts, which live under "/assets/" with the scripts and style sheets.
constexpr bool is_font(Mime mime) {
  return mime == Mime::Woff || mime == Mime::Woff2 || mime == Mime::Ttf || mime == Mime::Otf;
}

}  // namespace varnell_app::assets
