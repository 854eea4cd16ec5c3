// varnell-assetgen WEB-ASSETS-DIR OUT-DIR: packs every file below WEB-ASSETS-DIR into the
// embedded asset table. Each file becomes one complete brotli stream (quality 11; 5 for
// MP3s, fonts and photographs, which are compressed already) in
// OUT-DIR/asset_blob.bin; OUT-DIR/asset_table.cpp holds the index sorted by key and links the
// blob with .incbin. Both are rewritten only when their content changes, so an unchanged
// web build costs no recompile; OUT-DIR/asset_table.stamp is touched on every run.
//
// Refuses (exit 1, "error: ..."): a file of an extension without a MIME type ("no MIME type
// for KEY"), anything but regular files, keys that are not clean UTF-8 paths, a missing
// "/index.html" or "/favicon.svg", scripts, style sheets or fonts outside "/assets/", and
// voice clips that are not MP3.
#include <brotli/decode.h>
#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/assets/mime.h"

namespace {

namespace fs = std::filesystem;
using varnell_app::assets::Mime;

constexpr std::uintmax_t kMaxFileBytes = 256u << 20;
constexpr std::uint64_t kMaxBlobBytes = 0xffff'ffffu;
constexpr int kPackedQuality = 5;

struct Packed {
  std::string key;
  Mime mime;
  std::string raw;
  std::string stored;
};

[[noreturn]] void die(const std::string& text) {
  std::fprintf(stderr, "error: %s\n", text.c_str());
  std::exit(1);
}

bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = c < 0x80           ? 1
                         : (c >> 5) == 0x6  ? 2
                         : (c >> 4) == 0xe  ? 3
                         : (c >> 3) == 0x1e ? 4
                                            : 0;
    if (length == 0 || i + length > text.size()) return false;
    std::uint32_t code = length == 1 ? c : c & (0x7f >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) return false;
      code = code << 6 | (next & 0x3f);
    }
    const bool overlong = (length == 2 && code < 0x80) || (length == 3 && code < 0x800) ||
                          (length == 4 && code < 0x10000);
    if (overlong || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    i += length;
  }
  return true;
}

// Why `key` may not be a key, or empty when it may.
std::string key_problem(std::string_view key) {
  if (!valid_utf8(key)) return "not UTF-8";
  if (key.find('\0') != std::string_view::npos) return "holds NUL";
  if (key.find('\\') != std::string_view::npos) return "holds a backslash";
  if (key.find("//") != std::string_view::npos) return "holds an empty part";
  if (key.find("..") != std::string_view::npos) return "holds \"..\"";
  return {};
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) die("cannot read " + path.string());
  return bytes;
}

// MP3 clips, web fonts and photographs are compressed already: the best quality spent 53 s of
// every build on the 26 MB of voice clips to save 1.4 % of their size.
int quality_for(Mime mime) {
  const bool packed =
      mime == Mime::Mp3 || mime == Mime::Jpeg || mime == Mime::Woff || mime == Mime::Woff2;
  return packed ? kPackedQuality : BROTLI_MAX_QUALITY;
}

std::string compress(const std::string& raw, Mime mime, const std::string& key) {
  std::string out(BrotliEncoderMaxCompressedSize(raw.size()) + 16, '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(quality_for(mime), BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             raw.size(), reinterpret_cast<const std::uint8_t*>(raw.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data())))
    die("cannot compress " + key);
  out.resize(size);
  // The stream must give back the file exactly before it is trusted to the executable.
  std::string back(raw.size() + 1, '\0');
  std::size_t back_size = back.size();
  if (BrotliDecoderDecompress(out.size(), reinterpret_cast<const std::uint8_t*>(out.data()),
                              &back_size, reinterpret_cast<std::uint8_t*>(back.data())) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      back_size != raw.size() || back.compare(0, back_size, raw) != 0)
    die("compressed " + key + " does not decompress to the file");
  return out;
}

std::vector<Packed> collect(const fs::path& root) {
  std::error_code ec;
  if (!fs::is_directory(root, ec)) die("not a folder: " + root.string());
  std::vector<Packed> files;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    if (entry.is_directory() && !entry.is_symlink()) continue;
    const std::string relative = entry.path().lexically_relative(root).generic_string();
    const std::string key = "/" + relative;
    if (entry.is_symlink() || !entry.is_regular_file()) die("not a regular file: " + key);
    if (const std::string problem = key_problem(key); !problem.empty())
      die("bad asset path " + key + ": " + problem);
    const auto mime = varnell_app::assets::mime_for_path(key);
    if (!mime) die("no MIME type for " + key);
    const bool under_assets = key.starts_with("/assets/");
    if ((*mime == Mime::Js || *mime == Mime::Css || varnell_app::assets::is_font(*mime)) &&
        !under_assets)
      die("scripts, style sheets and fonts belong under /assets/: " + key);
    if (key.starts_with("/voice/") && *mime != Mime::Mp3) die("voice clips are MP3: " + key);
    if (entry.file_size() > kMaxFileBytes) die("file too large: " + key);
    files.push_back({key, *mime, read_file(entry.path()), {}});
  }
  if (ec) die("cannot list " + root.string() + ": " + ec.message());
  std::sort(files.begin(), files.end(),
            [](const Packed& a, const Packed& b) { return a.key < b.key; });
  for (std::string_view required : {"/index.html", "/favicon.svg"})
    if (std::none_of(files.begin(), files.end(),
                     [&](const Packed& f) { return f.key == required; }))
      die("the web build has no " + std::string(required));
  return files;
}

// A C++ string literal of any bytes: printable ASCII as it is, the rest in octal escapes.
std::string literal(std::string_view bytes) {
  std::string out = "\"";
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      out += ch;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\%03o", c);
      out += escape;
    }
  }
  return out + "\"";
}

std::string_view mime_name(Mime mime) {
  switch (mime) {
    case Mime::Html: return "Html";
    case Mime::Js: return "Js";
    case Mime::Css: return "Css";
    case Mime::Txt: return "Txt";
    case Mime::Svg: return "Svg";
    case Mime::Jpeg: return "Jpeg";
    case Mime::Woff: return "Woff";
    case Mime::Woff2: return "Woff2";
    case Mime::Ttf: return "Ttf";
    case Mime::Otf: return "Otf";
    case Mime::Mp3: return "Mp3";
  }
  return "Txt";
}

std::uint64_t fnv1a(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
  return hash;
}

std::string table_source(const std::vector<Packed>& files, const fs::path& blob,
                         std::string_view blob_bytes) {
  const std::string blob_path = fs::absolute(blob).generic_string();
  if (blob_path.find_first_of("\"\\\n") != std::string::npos)
    die("the build folder's path cannot be named in .incbin: " + blob_path);
  char digest[32];
  std::snprintf(digest, sizeof digest, "%016llx",
                static_cast<unsigned long long>(fnv1a(blob_bytes)));
  std::ostringstream out;
  out << "// Generated by varnell-assetgen from the build's web-assets folder; do not edit.\n"
         "#include <cstddef>\n#include <cstdint>\n\n#include \"app/assets/assets.h\"\n\n"
         "// The blob itself, linked from the build folder. Its digest is part of the text so\n"
         "// that a changed blob is a changed source for every cache.\n"
         "__asm__(\".section .rodata.varnell_assets,\\\"a\\\",@progbits\\n\"\n"
         "        \"# blob fnv1a64 "
      << digest
      << "\\n\"\n"
         "        \".balign 16\\n\"\n"
         "        \".globl varnell_asset_blob\\n\"\n"
         "        \".hidden varnell_asset_blob\\n\"\n"
         "        \"varnell_asset_blob:\\n\"\n"
         "        \".incbin \\\""
      << blob_path
      << "\\\"\\n\"\n"
         "        \".globl varnell_asset_blob_end\\n\"\n"
         "        \".hidden varnell_asset_blob_end\\n\"\n"
         "        \"varnell_asset_blob_end:\\n\"\n"
         "        \".byte 0\\n\"\n"
         "        \".previous\\n\");\n\n"
         "extern \"C\" const std::uint8_t varnell_asset_blob[];\n"
         "extern \"C\" const std::uint8_t varnell_asset_blob_end[];\n\n"
         "namespace varnell_app::assets::generated {\n\n"
         "extern const AssetEntry kEntries[];\n"
         // constexpr, not const: g++ 12 fills a const array of string_views at start-up (a
         // strlen per key), and optimising that one function cost about 45 s of CPU at -O2.
         "constexpr AssetEntry kEntries[] = {\n";
  std::uint64_t offset = 0;
  for (const Packed& f : files) {
    out << "    {" << literal(f.key) << ", " << offset << "u, " << f.stored.size() << "u, "
        << f.raw.size() << "u, Mime::" << mime_name(f.mime) << "},\n";
    offset += f.stored.size();
  }
  out << "};\n"
         "extern const std::size_t kEntryCount;\n"
         "const std::size_t kEntryCount = "
      << files.size()
      << ";\n"
         "extern const std::uint8_t* const kBlobBegin;\n"
         "const std::uint8_t* const kBlobBegin = varnell_asset_blob;\n"
         "extern const std::uint8_t* const kBlobEnd;\n"
         "const std::uint8_t* const kBlobEnd = varnell_asset_blob_end;\n\n"
         "}  // namespace varnell_app::assets::generated\n";
  return out.str();
}

void write_if_changed(const fs::path& path, std::string_view bytes) {
  std::error_code ec;
  if (fs::exists(path, ec) && fs::file_size(path, ec) == bytes.size() && read_file(path) == bytes)
    return;
  const fs::path temporary = path.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) die("cannot write " + temporary.string());
  }
  fs::rename(temporary, path, ec);
  if (ec) die("cannot write " + path.string() + ": " + ec.message());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: varnell-assetgen WEB-ASSETS-DIR OUT-DIR\n");
    return 2;
  }
  const fs::path root = argv[1];
  const fs::path out_dir = argv[2];
  std::vector<Packed> files = collect(root);
  std::string blob;
  for (Packed& f : files) {
    f.stored = compress(f.raw, f.mime, f.key);
    blob += f.stored;
    if (blob.size() > kMaxBlobBytes) die("the assets exceed 4 GiB");
  }
  std::error_code ec;
  fs::create_directories(out_dir, ec);
  if (ec) die("cannot create " + out_dir.string() + ": " + ec.message());
  const fs::path blob_path = out_dir / "asset_blob.bin";
  write_if_changed(blob_path, blob);
  write_if_changed(out_dir / "asset_table.cpp", table_source(files, blob_path, blob));
  std::ofstream(out_dir / "asset_table.stamp", std::ios::trunc) << files.size() << "\n";
  return 0;
}
