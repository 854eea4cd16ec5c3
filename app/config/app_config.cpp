/*
 * Turns a build's two JSON texts and its deployment values into one checked AppConfig, and writes
 * the content security policy header from it. load_app_config parses app.json and then the
 * capability through the read_ functions, which check values as they read them. It then checks the
 * deployment values and fills the result last, so a caller gets either a complete configuration or
 * the first error. csp_header relies on rules kept during loading: no directive appears twice in a
 * list, and a development directive also stands in the release policy. The address checks share
 * one splitter, split_https_address, and the functions keep no changing state.
 */
#include "app/config/app_config.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <set>
#include <utility>

#include "app/config/app_config_build.h"
#include "json/json.h"
#include "platform/data_dir.h"
#include "varnell_version.h"

namespace varnell_app::config {
namespace {

namespace json = varnell_core::json;
using varnell_core::fail;
using varnell_core::Result;

// Directives a policy may name: the fetch, document and navigation directives of CSP level 3
// that take source lists. Anything else is a typo the web view would silently ignore.
constexpr std::array<std::string_view, 18> kKnownDirectives = {
    "default-src",    "script-src",     "script-src-elem", "script-src-attr", "style-src",
    "style-src-elem", "style-src-attr", "img-src",         "font-src",        "connect-src",
    "media-src",      "object-src",     "frame-src",       "child-src",       "worker-src",
    "manifest-src",   "base-uri",       "form-action"};

// The shell's core default permission sets; the web views get no plugin permission.
constexpr std::array<std::string_view, 9> kKnownPermissions = {
    "core:paths",  "core:events",    "core:windows", "core:webviews", "core:app",
    "core:images", "core:resources", "core:menus",   "core:tray"};

// read_app_file uses the result of json::as_enum as an index into this array, so the same array
// has to be passed to as_enum and indexed afterwards.
constexpr std::array<std::string_view, 3> kInstallModes = {"passive", "basicUi", "quiet"};

// The count includes the "=" padding: a key that ends in two of them has 150 characters of data.
constexpr std::size_t kPubkeyLength = 152;

std::string read_text_field(const json::Node& node) {
  std::string text = json::as_string(node);
  if (text.empty()) json::fail_at(node, "empty text");
  return text;
}

std::vector<std::string> read_text_list(const json::Node& node) {
  auto list = json::as_array(node, read_text_field);
  if (list.empty()) json::fail_at(node, "empty list");
  return list;
}

// Both ends of the range are allowed: 1 and 16384 pass, 0 and 16385 fail.
std::uint32_t read_size(const json::Node& node) {
  const std::uint32_t value = json::as_u32(node);
  if (value == 0 || value > 16384) json::fail_at(node, "size out of range 1..16384");
  return value;
}

// A source token: printable ASCII without blanks or the characters that end a directive.
bool valid_source(std::string_view source) {
  if (source.empty()) return false;
  // Bytes above ASCII fail whether char is signed or not: as negative values they are below the
  // blank, as positive ones they are at least 0x7f.
  for (char c : source)
    if (c <= ' ' || c >= 0x7f || c == ';' || c == ',' || c == '"' || c == '\\') return false;
  return true;
}

CspDirective read_directive(const json::Node& node) {
  static constexpr std::string_view kKeys[] = {"name", "sources"};
  const json::Fields fields(node, kKeys, "a directive", json::UnknownKeys::Refuse);
  CspDirective directive;
  const json::Node& name = fields.required("name");
  directive.name = json::as_string(name);
  if (std::find(kKnownDirectives.begin(), kKnownDirectives.end(), directive.name) ==
      kKnownDirectives.end())
    json::fail_at(name, "unknown directive `" + directive.name + "`");
  const json::Node& sources = fields.required("sources");
  directive.sources = read_text_list(sources);
  // The error is placed at the whole list, so the message quotes the source to show which one is
  // meant.
  for (const auto& source : directive.sources)
    if (!valid_source(source)) json::fail_at(sources, "invalid source `" + source + "`");
  return directive;
}

// The release policy is read with allow_empty false, the development additions with true, as a
// build may add nothing. A repeated name is refused because a browser uses the first directive of
// a name and ignores later ones, so the sources of the second would have no effect.
std::vector<CspDirective> read_directives(const json::Node& node, bool allow_empty) {
  auto list = json::as_array(node, read_directive);
  if (list.empty() && !allow_empty) json::fail_at(node, "empty list");
  std::set<std::string> seen;
  for (const auto& directive : list)
    if (!seen.insert(directive.name).second)
      json::fail_at(node, "directive `" + directive.name + "` given twice");
  return list;
}

WindowConfig read_window(const json::Node& node) {
  // Keys outside this list are refused, so a new window field has to be named here as well as read
  // below.
  static constexpr std::string_view kKeys[] = {"label",  "url",      "title",    "width",
                                               "height", "minWidth", "minHeight"};
  const json::Fields fields(node, kKeys, "a window", json::UnknownKeys::Refuse);
  WindowConfig window;
  window.label = fields.require("label", read_text_field);
  window.url = fields.require("url", read_text_field);
  window.title = fields.require("title", read_text_field);
  window.width = fields.require("width", read_size);
  window.height = fields.require("height", read_size);
  window.minWidth = fields.require("minWidth", read_size);
  window.minHeight = fields.require("minHeight", read_size);
  // Equal values pass: a window 800 wide may have a minimum of 800, but not of 801.
  if (window.minWidth > window.width || window.minHeight > window.height)
    json::fail_at(node, "minimum size above the size");
  return window;
}

// What app.json gives, held apart from AppConfig until the deployment values have been checked
// too. load_app_config then moves the members over.
struct AppFile {
  std::string productName, version, identifier;
  std::vector<WindowConfig> windows;
  std::vector<CspDirective> csp, development;
  bool requireSignedVersion = true;
  std::string windowsInstallMode;
};

// Reads app.json from the top level down. The version and the identifier are not free settings:
// they must equal the values compiled into the program, so a change to either has to be made in
// both places.
AppFile read_app_file(const json::Node& root) {
  static constexpr std::string_view kKeys[] = {"productName", "version",  "identifier",
                                               "windows",     "security", "updater"};
  const json::Fields fields(root, kKeys, "the application configuration",
                            json::UnknownKeys::Refuse);
  AppFile app;
  app.productName = fields.require("productName", read_text_field);
  const json::Node& version = fields.required("version");
  app.version = json::as_string(version);
  if (app.version != VARNELL_VERSION)
    json::fail_at(version, "version `" + app.version + "` is not the program's " VARNELL_VERSION);
  const json::Node& identifier = fields.required("identifier");
  app.identifier = json::as_string(identifier);
  if (app.identifier != varnell_core::platform::kAppIdentifier)
    json::fail_at(identifier, "identifier `" + app.identifier + "` is not " +
                                  std::string(varnell_core::platform::kAppIdentifier));
  const json::Node& windows = fields.required("windows");
  app.windows = json::as_array(windows, read_window);
  // The size is tested first, so an empty list fails before its first element is touched.
  if (app.windows.size() != 1 || app.windows[0].label != "main")
    json::fail_at(windows, "exactly one window, labelled `main`, expected");

  static constexpr std::string_view kSecurityKeys[] = {"csp", "development"};
  const json::Fields security(fields.required("security"), kSecurityKeys, "the security policy",
                              json::UnknownKeys::Refuse);
  app.csp = read_directives(security.required("csp"), false);
  static constexpr std::string_view kDevelopmentKeys[] = {"add"};
  const json::Fields development(security.required("development"), kDevelopmentKeys,
                                 "the development policy", json::UnknownKeys::Refuse);
  const json::Node& add = development.required("add");
  app.development = read_directives(add, true);
  // csp_header walks the release policy and looks up additions by name, so an addition whose
  // directive is missing there would be dropped without a word. It is refused here instead.
  for (const auto& extra : app.development)
    if (std::none_of(app.csp.begin(), app.csp.end(),
                     [&](const CspDirective& d) { return d.name == extra.name; }))
      json::fail_at(add, "directive `" + extra.name + "` is not in the policy");

  static constexpr std::string_view kUpdaterKeys[] = {"requireSignedVersion", "windowsInstallMode"};
  const json::Fields updater(fields.required("updater"), kUpdaterKeys, "the updater settings",
                             json::UnknownKeys::Refuse);
  app.requireSignedVersion = updater.require("requireSignedVersion", json::as_bool);
  const json::Node& mode = updater.required("windowsInstallMode");
  app.windowsInstallMode = kInstallModes[json::as_enum(mode, kInstallModes)];
  return app;
}

// Accepts lower-case letters, digits and "-", with "*" allowed as the last character. "pane-*" and
// a lone "*" pass; "pa*ne" and "Main" fail. window_label_matches depends on this, as it gives a
// star a meaning at the end of a pattern and nowhere else.
bool valid_window_pattern(std::string_view pattern) {
  if (pattern.empty()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    const bool star_at_end = c == '*' && i + 1 == pattern.size();
    if (!star_at_end && !(c >= 'a' && c <= 'z') && !(c >= '0' && c <= '9') && c != '-')
      return false;
  }
  return true;
}

Capability read_capability(const json::Node& root) {
  static constexpr std::string_view kKeys[] = {"identifier", "description", "windows",
                                               "permissions"};
  const json::Fields fields(root, kKeys, "a capability", json::UnknownKeys::Refuse);
  Capability capability;
  capability.identifier = fields.require("identifier", read_text_field);
  capability.description = fields.require("description", read_text_field);
  const json::Node& windows = fields.required("windows");
  capability.windows = read_text_list(windows);
  for (const auto& pattern : capability.windows)
    if (!valid_window_pattern(pattern)) json::fail_at(windows, "invalid window `" + pattern + "`");
  // This is a plain text comparison, not a pattern match: a list holding just "*" would cover the
  // main window but is still refused, because "main" has to be written out.
  if (std::find(capability.windows.begin(), capability.windows.end(), "main") ==
      capability.windows.end())
    json::fail_at(windows, "the main window is not named");
  const json::Node& permissions = fields.required("permissions");
  capability.permissions = read_text_list(permissions);
  std::set<std::string> seen;
  // Each name must be known and new to the set. One bad name fails the whole capability; nothing
  // is skipped or merged.
  for (const auto& permission : capability.permissions) {
    if (std::find(kKnownPermissions.begin(), kKnownPermissions.end(), permission) ==
        kKnownPermissions.end())
      json::fail_at(permissions, "unknown permission `" + permission + "`");
    if (!seen.insert(permission).second)
      json::fail_at(permissions, "permission `" + permission + "` given twice");
  }
  return capability;
}

// One part of a host name between dots, 1 to 63 characters long as in DNS. A "-" may stand inside
// but not at either end, so "a-b" passes and "-a" fails. An underscore is refused.
bool host_label(std::string_view label) {
  if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
    return false;
  return std::all_of(label.begin(), label.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
}

// Braces are let through for the placeholders of the update endpoint; valid_online_endpoint rules
// them out again for its own addresses. "%" is not in the set, so a path with percent-encoding
// fails.
bool path_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("-._~/{}").find(c) != std::string_view::npos;
}

// Counts matches that do not overlap, as each search starts behind the last match: "aa" is found
// once in "aaa". The part must not be empty, or the search would stay at the same position and
// never end.
std::size_t count_of(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + part.size()))
    ++count;
  return count;
}

// An https:// address cut into its host and its path ("/…"); none when the scheme, the
// port (1 to 65535), the host or the path's characters are wrong, or the path holds ".." or
// "//". The path's characters leave no room for a user, a query or a fragment.
struct HttpsParts {
  // Both are views into the address that was split, so they must not outlive its text. The host
  // comes without its port.
  std::string_view host, path;
};
std::optional<HttpsParts> split_https_address(std::string_view address) {
  constexpr std::string_view kScheme = "https://";
  if (!address.starts_with(kScheme)) return std::nullopt;
  address.remove_prefix(kScheme.size());
  const std::size_t slash = address.find('/');
  // An address that stops after the host is refused; the shortest path is "/".
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view authority = address.substr(0, slash);
  const std::string_view path = address.substr(slash);
  // The cut is at the first colon, so a second one lands in the port text and fails the digit
  // test.
  if (const std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
    const std::string_view port = authority.substr(colon + 1);
    // The order matters: std::stoul throws on text without digits and on numbers too large for its
    // type. The tests before it leave one to five digits, so at most 99999 reaches it. Leading
    // zeros are accepted: "00080" counts as 80.
    if (port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        std::stoul(std::string(port)) == 0 || std::stoul(std::string(port)) > 65535)
      return std::nullopt;
    authority = authority.substr(0, colon);
  }
  // The port is gone by now. An "@" is not a label character, so an address with a user in front
  // of the host fails here.
  if (!valid_host_name(authority)) return std::nullopt;
  if (!std::all_of(path.begin(), path.end(), path_char) ||
      path.find("..") != std::string_view::npos || path.find("//") != std::string_view::npos)
    return std::nullopt;
  return HttpsParts{authority, path};
}

}  // namespace

// Checks the whole length first, at most 253 characters, then cuts off one label per round. For
// the last label dot is npos, and substr then takes all that is left. An empty label fails, so
// "a..b", ".a" and a name with a dot at its end are refused.
bool valid_host_name(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  while (true) {
    const std::size_t dot = host.find('.');
    if (!host_label(host.substr(0, dot))) return false;
    if (dot == std::string_view::npos) return true;
    host.remove_prefix(dot + 1);
  }
}

// Looks at the path alone; a placeholder in the host has failed in the splitter already. Each
// placeholder must occur exactly once, in any order. Three placeholders with two opening and two
// closing braces make six of each, so one stray "{" gives seven and fails.
bool valid_update_endpoint(std::string_view address) {
  const auto parts = split_https_address(address);
  if (!parts) return false;
  const std::string_view path = parts->path;
  for (std::string_view placeholder : {"{{target}}", "{{arch}}", "{{current_version}}"})
    if (count_of(path, placeholder) != 1) return false;
  // Braces only as parts of the three placeholders.
  return count_of(path, "{") == 6 && count_of(path, "}") == 6;
}

// For "/a/b/" the first "/" is dropped, then the loop takes "a" and "b" and ends on empty text.
// "/" alone passes without a round, while "//" leaves an empty segment and fails.
bool valid_dataset_path(std::string_view path) {
  if (!path.starts_with('/') || !path.ends_with('/')) return false;
  path.remove_prefix(1);
  while (!path.empty()) {
    // A slash is found in each round: the path ends in "/", and cutting behind a slash keeps that
    // end. So slash is never npos here, and slash + 1 below cannot wrap to 0.
    const std::size_t slash = path.find('/');
    const std::string_view segment = path.substr(0, slash);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (!std::all_of(segment.begin(), segment.end(), [](char c) {
          return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_' || c == '.';
        }))
      return false;
    path.remove_prefix(slash + 1);
  }
  return true;
}

// The host must equal maker_host byte for byte, so a difference in case is enough to fail. The
// port is not part of the comparison, and an empty maker_host matches nothing.
bool valid_online_endpoint(std::string_view address, std::string_view maker_host) {
  const auto parts = split_https_address(address);
  // Braces are the update endpoint's placeholders; an online address has none.
  return parts && !maker_host.empty() && parts->host == maker_host &&
         parts->path.find_first_of("{}") == std::string_view::npos;
}

// Joins without checking or adding a slash, since a valid path brings its own. A path with an
// empty host would give an address without a host; load_app_config refuses that pair.
std::string dataset_address(std::string_view host, std::string_view path) {
  if (path.empty()) return {};
  return "https://" + std::string(host) + std::string(path);
}

bool valid_update_pubkey(std::string_view key) {
  if (key.size() != kPubkeyLength) return false;
  // For a key with one "=" at its end the last other character is at 150, and 152 - 150 - 1 gives
  // 1. If the key were all "=", npos would make the unsigned sum wrap round to 152, which the next
  // test refuses.
  const std::size_t padding = key.size() - key.find_last_not_of('=') - 1;
  if (padding > 2) return false;
  // The padding is left out of the range, so a "=" further forward fails as an ordinary character.
  return std::all_of(key.begin(), key.end() - static_cast<std::ptrdiff_t>(padding), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
  });
}

// The text before the star is a prefix and may be the whole label: "pane-*" also matches "pane-",
// and "*" matches any label. Without a star the two must be equal.
bool window_label_matches(std::string_view pattern, std::string_view label) {
  if (pattern.ends_with('*')) return label.starts_with(pattern.substr(0, pattern.size() - 1));
  return pattern == label;
}

// The Deployment values are given by position, so they must follow the order in which the struct
// declares its members. Most are strings, and two of them swapped would still compile.
AppConfigSources embedded_app_config_sources() {
  return {build::kAppJson, build::kCapabilityJson,
          Deployment{std::string(build::kDatasetHost), std::string(build::kMakerHost),
                     std::string(build::kUpdateEndpoint), std::string(build::kUpdatePubkey),
                     std::string(build::kUpdateArtifact), std::string(build::kUpdateInstaller),
                     build::kUpdateMaxBytes, std::string(build::kDatasetGt7Path),
                     std::string(build::kDatasetWorldPath), std::string(build::kOnlineEndpoint)}};
}

bool build_check_hooks() { return build::kCheckHooks; }

// Stops at the first problem, so one run reports one error. The JSON texts come first, then the
// deployment values in the order below. An empty value mostly means that the setting is not used
// and its form is not checked.
Result<AppConfig> load_app_config(const AppConfigSources& sources) {
  auto app = json::read_text(sources.app_json, read_app_file);
  if (!app) return fail("app.json: " + json::json_error_text(app.error()));
  auto capability = json::read_text(sources.capability_json, read_capability);
  if (!capability)
    return fail("capabilities/varnell-app.json: " + json::json_error_text(capability.error()));

  const Deployment& deployment = sources.deployment;
  if (!deployment.datasetHost.empty() && !valid_host_name(deployment.datasetHost))
    return fail("VARNELL_DATASET_HOST: not a host name: " + deployment.datasetHost);
  if (!deployment.makerHost.empty() && !valid_host_name(deployment.makerHost))
    return fail("VARNELL_MAKER_HOST: not a host name: " + deployment.makerHost);
  if (!deployment.updateEndpoint.empty() && !valid_update_endpoint(deployment.updateEndpoint))
    return fail(
        "VARNELL_UPDATE_ENDPOINT: not an https:// address with {{target}}, {{arch}} and "
        "{{current_version}}: " +
        deployment.updateEndpoint);
  if (!deployment.updatePubkey.empty() && !valid_update_pubkey(deployment.updatePubkey))
    return fail("VARNELL_UPDATE_PUBKEY: not 152 Base64 characters");
  // An endpoint without a key would offer updates nobody can verify.
  if (deployment.updateEndpoint.empty() != deployment.updatePubkey.empty())
    return fail("VARNELL_UPDATE_ENDPOINT and VARNELL_UPDATE_PUBKEY are set together");
  // The artifact and the size limit below are required even in a build without an update endpoint,
  // unlike the settings that may stay empty.
  if (deployment.updateArtifact.empty() || deployment.updateArtifact.find('/') != std::string::npos)
    return fail("VARNELL_UPDATE_ARTIFACT: not a file name end: " + deployment.updateArtifact);
  if (!deployment.updateInstaller.empty() && !deployment.updateInstaller.starts_with('/'))
    return fail("VARNELL_UPDATE_INSTALLER: not an absolute path: " + deployment.updateInstaller);
  if (deployment.updateMaxBytes == 0) return fail("VARNELL_UPDATE_MAX_BYTES: must be above 0");
  // Both dataset paths follow the same rules, so one loop checks them, with the setting's name for
  // the message. The pairs hold pointers, which avoids copying the strings.
  for (const auto& [setting, path] :
       {std::pair{"VARNELL_DATASET_GT7_PATH", &deployment.gt7DatasetPath},
        std::pair{"VARNELL_DATASET_WORLD_PATH", &deployment.worldDatasetPath}}) {
    if (path->empty()) continue;
    if (!valid_dataset_path(*path))
      return fail(std::string(setting) + ": not a path of segments ending in \"/\": " + *path);
    if (deployment.datasetHost.empty())
      return fail(std::string(setting) + ": set without VARNELL_DATASET_HOST");
  }
  // The missing maker host is tested first to get its own message; valid_online_endpoint would
  // refuse an empty host as well, but with a less fitting text.
  if (!deployment.onlineEndpoint.empty()) {
    if (deployment.makerHost.empty())
      return fail("VARNELL_ONLINE_ENDPOINT: set without VARNELL_MAKER_HOST");
    if (!valid_online_endpoint(deployment.onlineEndpoint, deployment.makerHost))
      return fail("VARNELL_ONLINE_ENDPOINT: not an https:// address on VARNELL_MAKER_HOST: " +
                  deployment.onlineEndpoint);
  }

  // No check follows from here on. The texts and lists of app.json are moved out of app, while the
  // deployment values are copied because sources is const.
  AppConfig config;
  config.productName = std::move(app->productName);
  config.version = std::move(app->version);
  config.identifier = std::move(app->identifier);
  config.windows = std::move(app->windows);
  config.csp = std::move(app->csp);
  config.development = std::move(app->development);
  config.capability = std::move(capability).value();
  // The list ends up with no endpoint or with one. The key is copied either way, since the check
  // above made sure that both are set or both are empty.
  if (!deployment.updateEndpoint.empty())
    config.updater.endpoints.push_back(deployment.updateEndpoint);
  config.updater.pubkey = deployment.updatePubkey;
  config.updater.requireSignedVersion = app->requireSignedVersion;
  config.updater.windowsInstallMode = std::move(app->windowsInstallMode);
  config.updater.artifact = deployment.updateArtifact;
  config.updater.installer = deployment.updateInstaller;
  config.updater.maxBytes = deployment.updateMaxBytes;
  config.datasetHost = deployment.datasetHost;
  config.makerHost = deployment.makerHost;
  config.gt7DatasetPath = deployment.gt7DatasetPath;
  config.worldDatasetPath = deployment.worldDatasetPath;
  config.onlineEndpoint = deployment.onlineEndpoint;
  // The default needs no check of its own: the maker host has passed valid_host_name, and the
  // fixed path meets the rules of valid_online_endpoint.
  if (config.onlineEndpoint.empty() && !config.makerHost.empty())
    config.onlineEndpoint = "https://" + config.makerHost + "/api/online";
  return config;
}

Result<AppConfig> load_app_config() { return load_app_config(embedded_app_config_sources()); }

// Walks the release policy in order. A directive "img-src" with the sources "'self'" and "data:"
// becomes "img-src 'self' data:".
std::string csp_header(const AppConfig& config, CspMode mode) {
  std::string out;
  for (const CspDirective& directive : config.csp) {
    // out is empty before the first directive alone, as directive names are never empty in a
    // loaded configuration, so the header neither starts nor ends with a separator.
    if (!out.empty()) out += "; ";
    out += directive.name;
    for (const auto& source : directive.sources) out += " " + source;
    // The hosts are added to an existing connect-src; a policy without that directive is sent
    // without them.
    if (directive.name == "connect-src") {
      if (!config.datasetHost.empty()) out += " https://" + config.datasetHost;
      if (!config.makerHost.empty()) out += " https://" + config.makerHost;
    }
    if (mode != CspMode::Development) continue;
    // A loaded configuration names a directive at most once in the additions, so at most one entry
    // matches here.
    for (const CspDirective& extra : config.development)
      if (extra.name == directive.name)
        for (const auto& source : extra.sources) out += " " + source;
  }
  return out;
}

// The mode follows from a constant of the build, so it cannot change while the program runs.
CspMode build_csp_mode() {
  return build::kDevelopmentBuild ? CspMode::Development : CspMode::Release;
}

}  // namespace varnell_app::config
