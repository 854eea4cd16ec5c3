// varnell-devtools gen-registry [OUT-FILE]
//
// Writes the web interface's copy of the channel catalogue, generated from the one table
// in core/normalized: to OUT-FILE when given, else to stdout. The committed copy is
// web/generated/registry.json; a test keeps it equal to what this prints.
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "commands.h"
#include "json/json.h"
#include "normalized/catalogue_json.h"

namespace varnell_devtools {
namespace {

std::string registry_copy_text() {
  varnell_core::json::Value doc = varnell_core::json::Value::object();
  doc["generatedBy"] = "varnell-devtools gen-registry";
  doc["channelCount"] = varnell_core::normalized::CHANNEL_COUNT;
  doc["channels"] = varnell_core::normalized::channel_catalogue_json();
  return varnell_core::json::dump_pretty(doc) + "\n";
}

}  // namespace

int run_gen_registry(Args args) {
  if (args.size() > 1) {
    std::fprintf(stderr, "usage: varnell-devtools gen-registry [OUT-FILE]\n");
    return 2;
  }
  const std::string text = registry_copy_text();
  if (args.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
  }
  std::ofstream out(args[0], std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "error: cannot write %s\n", args[0]);
    return 1;
  }
  return 0;
}

}  // namespace varnell_devtools
