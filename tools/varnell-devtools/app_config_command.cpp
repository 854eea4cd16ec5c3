// varnell-devtools app-config: the application configuration built into the program, as it
// loads and validates at start, with the two policy headers (`csp` the release policy,
// `devCsp` the development policy) and `devBuild`, whether this build sends the latter.
#include <cstdio>

#include "app/config/app_config.h"
#include "commands.h"
#include "json/json.h"
#include "output.h"

namespace varnell_devtools {
namespace {

namespace config = varnell_app::config;
using varnell_core::json::Writer;

// Writes a whole array as one value, so the caller must have written its key just before. An empty
// list gives an empty array.
void write_texts(Writer& out, const std::vector<std::string>& texts) {
  out.begin_array();
  for (const auto& text : texts) out.string(text);
  out.end_array();
}

// Each directive becomes an object in an array, which keeps the order of the configuration. The
// chain ends on the key "sources" because write_texts supplies its value.
void write_directives(Writer& out, const std::vector<config::CspDirective>& directives) {
  out.begin_array();
  for (const auto& directive : directives) {
    out.begin_object().key("name").string(directive.name).key("sources");
    write_texts(out, directive.sources);
    out.end_object();
  }
  out.end_array();
}

// Builds the whole document in one Writer. Members appear in the order of these calls, and each
// begin needs its matching end, so a new member must go in at the right depth.
std::string config_json(const config::AppConfig& c) {
  Writer out;
  out.begin_object();
  out.key("productName").string(c.productName);
  out.key("version").string(c.version);
  out.key("identifier").string(c.identifier);
  out.key("windows").begin_array();
  for (const auto& w : c.windows)
    out.begin_object()
        .key("label")
        .string(w.label)
        .key("url")
        .string(w.url)
        .key("title")
        .string(w.title)
        .key("width")
        .uinteger(w.width)
        .key("height")
        .uinteger(w.height)
        .key("minWidth")
        .uinteger(w.minWidth)
        .key("minHeight")
        .uinteger(w.minHeight)
        .end_object();
  out.end_array();
  // Two levels stay open from here: "security" holds the release directives under "csp" and an
  // inner "development" object, whose "add" lists the development directives. The double
  // end_object below closes the inner object first.
  out.key("security").begin_object().key("csp");
  write_directives(out, c.csp);
  out.key("development").begin_object().key("add");
  write_directives(out, c.development);
  out.end_object().end_object();
  out.key("capability").begin_object();
  out.key("identifier").string(c.capability.identifier);
  out.key("description").string(c.capability.description);
  out.key("windows");
  write_texts(out, c.capability.windows);
  out.key("permissions");
  write_texts(out, c.capability.permissions);
  out.end_object();
  out.key("updater").begin_object().key("endpoints");
  write_texts(out, c.updater.endpoints);
  out.key("pubkey").string(c.updater.pubkey);
  out.key("requireSignedVersion").boolean(c.updater.requireSignedVersion);
  out.key("windowsInstallMode").string(c.updater.windowsInstallMode);
  out.end_object();
  out.key("datasetHost").string(c.datasetHost);
  out.key("makerHost").string(c.makerHost);
  out.key("gt7DatasetPath").string(c.gt7DatasetPath);
  out.key("worldDatasetPath").string(c.worldDatasetPath);
  out.key("onlineEndpoint").string(c.onlineEndpoint);
  // These are finished header texts, unlike the directive lists under "security". Both come from
  // the same configuration whatever the build, so the two policies can be compared from one
  // program; only "devBuild" depends on the build's mode.
  out.key("csp").string(config::csp_header(c, config::CspMode::Release));
  out.key("devCsp").string(config::csp_header(c, config::CspMode::Development));
  out.key("devBuild").boolean(config::build_csp_mode() == config::CspMode::Development);
  out.end_object();
  return out.take();
}

}  // namespace

int run_app_config(Args args) {
  if (!args.empty()) return usage_error("usage: varnell-devtools app-config\n", "");
  // Nothing has been written to standard output yet, so a configuration that fails to load leaves
  // no partial JSON there, and the value of print_error becomes the command's result.
  const auto loaded = config::load_app_config();
  if (!loaded) return print_error(loaded.error());
  const std::string text = config_json(*loaded);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  return 0;
}

}  // namespace varnell_devtools
