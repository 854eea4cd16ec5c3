// varnell-devtools assets list | assets cat PATH: the asset table built into the program.
// `list` prints {"entries","storedBytes","rawBytes","assets":[{"key","mime","rawBytes",
// "storedBytes"}]} in byte order of the keys; `cat` writes one asset's decompressed bytes,
// looked up as the program looks it up (with or without the leading "/").
#include <cstdio>
#include <string_view>

#include "app/assets/assets.h"
#include "commands.h"
#include "json/json.h"
#include "output.h"

namespace varnell_devtools {
namespace {

namespace assets = varnell_app::assets;

constexpr std::string_view kAssetsUsage = "usage: varnell-devtools assets list | assets cat PATH\n";

int list_assets() {
  const assets::AssetTable table = assets::embedded_assets();
  std::uint64_t stored = 0, raw = 0;
  for (const auto& entry : table.entries) {
    stored += entry.storedBytes;
    raw += entry.rawBytes;
  }
  varnell_core::json::Writer out;
  out.begin_object();
  out.key("entries").uinteger(table.entries.size());
  out.key("storedBytes").uinteger(stored);
  out.key("rawBytes").uinteger(raw);
  out.key("assets").begin_array();
  for (const auto& entry : table.entries)
    out.begin_object()
        .key("key")
        .string(entry.key)
        .key("mime")
        .string(assets::mime_text(entry.mime))
        .key("rawBytes")
        .uinteger(entry.rawBytes)
        .key("storedBytes")
        .uinteger(entry.storedBytes)
        .end_object();
  out.end_array().end_object();
  std::fwrite(out.text().data(), 1, out.text().size(), stdout);
  std::fputc('\n', stdout);
  return 0;
}

int cat_asset(std::string_view path) {
  const assets::AssetTable table = assets::embedded_assets();
  const assets::AssetEntry* entry = assets::find_asset(table, path);
  if (!entry) return print_error("no asset: " + std::string(path));
  const auto bytes = assets::decompress_asset(table, *entry);
  if (!bytes) return print_error("asset does not decompress: " + std::string(entry->key));
  std::fwrite(bytes->data(), 1, bytes->size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : print_error("cannot write the asset");
}

}  // namespace

int run_assets(Args args) {
  const std::string_view verb = args.empty() ? std::string_view() : std::string_view(args[0]);
  if (verb == "list" && args.size() == 1) return list_assets();
  if (verb == "cat" && args.size() == 2) return cat_asset(args[1]);
  return usage_error(kAssetsUsage, "");
}

}  // namespace varnell_devtools
