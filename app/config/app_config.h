#pragma once

// The application configuration: identity, the main window, the security policy every web
// view enforces, the capability granted to the program's windows and the updater settings.
// Built into the executable from app/config/app.json, app/config/capabilities/*.json and the
// build's deployment values (CMake settings); the shell loads it once at start, and a
// configuration that does not validate is fatal there. Plain values: any thread may read a
// loaded configuration.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace varnell_app::config {

struct WindowConfig {
  std::string label;
  std::string url;  // a page of the embedded assets
  std::string title;
  std::uint32_t width = 0, height = 0;        // logical pixels
  std::uint32_t minWidth = 0, minHeight = 0;  // logical pixels
};

// One policy directive and its sources, in the order they are sent.
struct CspDirective {
  std::string name;
  std::vector<std::string> sources;
};

struct Capability {
  std::string identifier;
  std::string description;
  std::vector<std::string> windows;  // window labels; a trailing "*" matches any rest
  std::vector<std::string> permissions;
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;  // empty when the build has no update endpoint
  std::string pubkey;                  // minisign public key, Base64; empty without endpoint
  bool requireSignedVersion = true;
  std::string windowsInstallMode;
  std::string artifact;        // how the installer's name ends ("x64-setup.exe")
  std::string installer;       // the installer program's absolute path; empty: none
  std::uint64_t maxBytes = 0;  // the largest package downloaded
};

// What a build's deployment settings give; every value may be empty.
struct Deployment {
  std::string datasetHost{};     // host name of the public track datasets
  std::string makerHost{};       // host name of the maker's web service
  std::string updateEndpoint{};  // https:// address with {{target}}, {{arch}}, {{current_version}}
  std::string updatePubkey{};    // 152 Base64 characters
  std::string updateArtifact = "x64-setup.exe";
  std::string updateInstaller{};               // an absolute path, or empty
  std::uint64_t updateMaxBytes = 536'870'912;  // more than 0
  std::string gt7DatasetPath{};                // "/…/" on the dataset host; needs datasetHost
  std::string worldDatasetPath{};              // "/…/" on the dataset host; needs datasetHost
  std::string onlineEndpoint{};                // https:// on the maker host; needs makerHost
};

struct AppConfig {
  std::string productName;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;      // exactly one: the main window
  std::vector<CspDirective> csp;          // the release policy
  std::vector<CspDirective> development;  // sources the development policy adds
  Capability capability;
  UpdaterConfig updater;
  std::string datasetHost, makerHost;            // as in Deployment
  std::string gt7DatasetPath, worldDatasetPath;  // as in Deployment
  // The online service's address: the setting, else "https://" + the maker host +
  // "/api/online" when the maker host is set, else empty.
  std::string onlineEndpoint;
};

// The texts a configuration is loaded from.
struct AppConfigSources {
  std::string_view app_json;
  std::string_view capability_json;
  Deployment deployment;
};

// The files and deployment values built into this executable.
AppConfigSources embedded_app_config_sources();

// Reads and validates a configuration. Errors name the file or setting and what is wrong
// ("app.json: missing field `identifier` at line 3 column 1").
varnell_core::Result<AppConfig> load_app_config(const AppConfigSources& sources);
// The built-in configuration.
varnell_core::Result<AppConfig> load_app_config();

enum class CspMode : std::uint8_t { Release, Development };

// The policy header: the directives in their order joined by "; ", each directive's name and
// sources separated by one blank. `connect-src` gains "https://" + the dataset host, then
// "https://" + the maker host, when set; the development mode adds its sources after them.
std::string csp_header(const AppConfig& config, CspMode mode);

// Whether this build takes check hooks (VARNELL_CHECK_HOOKS), such as `--update-config`.
bool build_check_hooks();

// The mode this build sends: Development only in a development build (VARNELL_DEV_BUILD).
CspMode build_csp_mode();

// Whether a window label matches a capability pattern ("pane-*" matches "pane-tools").
bool window_label_matches(std::string_view pattern, std::string_view label);

// The deployment value checks, also run when CMake configures a build.
bool valid_host_name(std::string_view host);
bool valid_update_endpoint(std::string_view address);
bool valid_update_pubkey(std::string_view key);
// "/", or "/" followed by segments of letters, digits, "-", "_" and "." each ending in "/";
// no "." or ".." segment.
bool valid_dataset_path(std::string_view path);
// An https:// address on `maker_host` (an optional port, a path of plain characters; no user,
// query or fragment).
bool valid_online_endpoint(std::string_view address, std::string_view maker_host);

// A dataset's address: "https://" + host + path, or empty when the path is.
std::string dataset_address(std::string_view host, std::string_view path);

}  // namespace varnell_app::config
