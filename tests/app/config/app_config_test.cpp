/*
 * Checks how the configuration is put together from two JSON texts and the build's deployment
 * values, and what follows from it: the content security policy, the updater settings, the dataset
 * paths and the online endpoint. Most tests start from the sources built into the program, change
 * one value and load again. The loader gives either a configuration or an error text, and the
 * tables of refused input compare that text so that a case cannot fail for another reason
 * unnoticed. The checks of single values, such as host names, keys and window labels, are called
 * directly at the end. The expected built-in values hold for a build configured without deployment
 * values.
 */
#include "app/config/app_config.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using varnell_app::config::AppConfigSources;
using varnell_app::config::csp_header;
using varnell_app::config::CspMode;
using varnell_app::config::embedded_app_config_sources;
using varnell_app::config::load_app_config;

// Compared character by character, so the order of directives and sources, the blanks and the
// missing final semicolon all count.
constexpr const char* kReleaseCsp =
    "default-src 'self'; script-src 'self'; img-src 'self' data: blob:; style-src 'self' "
    "'unsafe-inline'; font-src 'self' data:; connect-src 'self'; object-src 'none'; base-uri "
    "'none'; frame-src 'none'; form-action 'none'";
// Differs from the release text only in connect-src, which gains ws: and http: after 'self'.
constexpr const char* kDevelopmentCsp =
    "default-src 'self'; script-src 'self'; img-src 'self' data: blob:; style-src 'self' "
    "'unsafe-inline'; font-src 'self' data:; connect-src 'self' ws: http:; object-src 'none'; "
    "base-uri 'none'; frame-src 'none'; form-action 'none'";

// The double braces are part of the value: the three placeholders must still be there when the
// endpoint is checked.
const std::string kEndpoint =
    "https://updates.example.org/api/updates/beta/{{target}}/{{arch}}/{{current_version}}";
// 150 letters and two padding characters give the required 152.
const std::string kPubkey = std::string(150, 'A') + "==";

// Replaces the first occurrence only. A text that does not occur is reported as a failure and the
// input comes back unchanged; otherwise an edit of the built-in JSON could turn a broken case into
// a valid one without a hint why.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(AppConfig, TheBuiltInConfigurationLoads) {
  const auto config = load_app_config();
  ASSERT_TRUE(config) << config.error();
  EXPECT_EQ(config->productName, "Varnell");
  EXPECT_EQ(config->version, "0.7.0");
  EXPECT_EQ(config->identifier, "com.varnell.app");
  // Stops the test on any other count, since the next line takes the first window.
  ASSERT_EQ(config->windows.size(), 1u);
  const auto& main = config->windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.url, "index.html");
  EXPECT_EQ(main.title, "Varnell");
  EXPECT_EQ(main.width, 1440u);
  EXPECT_EQ(main.height, 900u);
  EXPECT_EQ(main.minWidth, 960u);
  EXPECT_EQ(main.minHeight, 600u);
  EXPECT_EQ(config->capability.identifier, "varnell-app");
  EXPECT_EQ(config->capability.description, "Varnell — desktop shell");
  // The order matters too, and the entries ending in a star are patterns, whose matching is tested
  // at the end.
  EXPECT_EQ(config->capability.windows, (std::vector<std::string>{"main", "overlay-*", "pane-*"}));
  EXPECT_EQ(config->capability.permissions.size(), 9u);
  EXPECT_TRUE(config->updater.requireSignedVersion);
  EXPECT_EQ(config->updater.windowsInstallMode, "passive");
  // A build configured without deployment values offers no update and no outside host.
  EXPECT_TRUE(config->updater.endpoints.empty());
  EXPECT_EQ(config->updater.pubkey, "");
  EXPECT_EQ(config->updater.artifact, "x64-setup.exe");
  EXPECT_EQ(config->updater.installer, "") << "no installer: a distribution package";
  // 512 × 1024 × 1024 bytes.
  EXPECT_EQ(config->updater.maxBytes, 536'870'912U);
  EXPECT_EQ(config->datasetHost, "");
  EXPECT_EQ(config->makerHost, "");
  EXPECT_EQ(config->gt7DatasetPath, "");
  EXPECT_EQ(config->worldDatasetPath, "");
  EXPECT_EQ(config->onlineEndpoint, "");
}

TEST(AppConfig, BothPolicyTextsListTheDirectivesInTableOrder) {
  const auto config = load_app_config();
  ASSERT_TRUE(config) << config.error();
  EXPECT_EQ(csp_header(*config, CspMode::Release), kReleaseCsp);
  EXPECT_EQ(csp_header(*config, CspMode::Development), kDevelopmentCsp);
  // Holds only where this test program is itself built in release mode.
  EXPECT_EQ(varnell_app::config::build_csp_mode(), CspMode::Release);
}

TEST(AppConfig, DeploymentHostsJoinConnectSrcAsHttpsOriginsBeforeTheDevelopmentSources) {
  AppConfigSources sources = embedded_app_config_sources();
  sources.deployment.datasetHost = "raw.datasets.example";
  sources.deployment.makerHost = "varnell.example";
  const auto config = load_app_config(sources);
  ASSERT_TRUE(config) << config.error();
  const std::string release = csp_header(*config, CspMode::Release);
  // The search text runs from the directive before to the directive after, so it also proves that
  // nothing else stands in connect-src.
  EXPECT_NE(
      release.find(
          "; connect-src 'self' https://raw.datasets.example https://varnell.example; object-src"),
      std::string::npos)
      << release;
  EXPECT_NE(csp_header(*config, CspMode::Development)
                .find("; connect-src 'self' https://raw.datasets.example https://varnell.example "
                      "ws: http:; object-src"),
            std::string::npos);

  sources.deployment.datasetHost.clear();
  const auto maker_only = load_app_config(sources);
  ASSERT_TRUE(maker_only) << maker_only.error();
  EXPECT_NE(csp_header(*maker_only, CspMode::Release)
                .find("; connect-src 'self' https://varnell.example; "),
            std::string::npos);
}

TEST(AppConfig, AnUpdateEndpointWithItsKeyBecomesTheUpdaterSettings) {
  AppConfigSources sources = embedded_app_config_sources();
  // The endpoint and the key are set together because either one alone is refused, as the table of
  // broken configurations shows for the endpoint.
  sources.deployment.updateEndpoint = kEndpoint;
  sources.deployment.updatePubkey = kPubkey;
  const auto config = load_app_config(sources);
  ASSERT_TRUE(config) << config.error();
  EXPECT_EQ(config->updater.endpoints, std::vector<std::string>{kEndpoint});
  EXPECT_EQ(config->updater.pubkey, kPubkey);
}

TEST(AppConfig, BrokenConfigurationsAreRefusedWithTheirReason) {
  const AppConfigSources good = embedded_app_config_sources();
  // Copies as std::string, because `replaced` works on a string of its own and the cases hold
  // theirs by value.
  const std::string app(good.app_json);
  const std::string capability(good.capability_json);
  // Each case spoils one of the three inputs and leaves the other two good, so the error can only
  // come from the spoiled one.
  struct Case {
    const char* why;
    std::string app_json;
    std::string capability_json;
    // An empty {} keeps every default. Those defaults load, while an updateMaxBytes of 0 is
    // refused below, so the default limit is above 0.
    varnell_app::config::Deployment deployment;
    const char* error;  // a part of the error text
  };
  // Some edits are chosen so that only one rule is broken. Dropping the key's first letter leaves
  // 149 + 2 = 151 characters, while putting "-" in its place keeps 152 and so tests the alphabet
  // alone. The second window is complete, so only the count is wrong. Renaming frame-src to
  // object-src repeats a directive the policy already has. Cutting "main" from the capability
  // leaves a valid list of the two patterns. Where the deployment is written without field names,
  // its first value is the dataset host and its second the maker host.
  const Case cases[] = {
      {"missing key",
       replaced(app, R"("identifier": "com.varnell.app",)", ""),
       capability,
       {},
       "app.json: missing field `identifier`"},
      {"http:// endpoint",
       app,
       capability,
       {.updateEndpoint = replaced(kEndpoint, "https://", "http://"), .updatePubkey = kPubkey},
       "VARNELL_UPDATE_ENDPOINT: not an https:// address"},
      {"151-character key",
       app,
       capability,
       {.updateEndpoint = kEndpoint, .updatePubkey = kPubkey.substr(1)},
       "VARNELL_UPDATE_PUBKEY: not 152 Base64 characters"},
      {"unknown directive",
       replaced(app, R"("name": "frame-src")", R"("name": "frames-src")"),
       capability,
       {},
       "app.json: unknown directive `frames-src`"},
      {"an endpoint missing a placeholder",
       app,
       capability,
       {.updateEndpoint = replaced(kEndpoint, "/{{arch}}", ""), .updatePubkey = kPubkey},
       "VARNELL_UPDATE_ENDPOINT"},
      {"an endpoint without its key",
       app,
       capability,
       {.updateEndpoint = kEndpoint, .updatePubkey = ""},
       "are set together"},
      {"a host name with a path",
       app,
       capability,
       {"datasets.example/raw", "", "", ""},
       "VARNELL_DATASET_HOST: not a host name"},
      {"a maker host with a scheme",
       app,
       capability,
       {"", "https://varnell.example", "", ""},
       "VARNELL_MAKER_HOST: not a host name"},
      {"a key with a character outside Base64",
       app,
       capability,
       {.updateEndpoint = kEndpoint, .updatePubkey = replaced(kPubkey, "A", "-")},
       "VARNELL_UPDATE_PUBKEY"},
      {"an installer path that is not absolute",
       app,
       capability,
       {.updateInstaller = "bin/install"},
       "VARNELL_UPDATE_INSTALLER: not an absolute path"},
      {"an artifact with a folder",
       app,
       capability,
       {.updateArtifact = "a/b.exe"},
       "VARNELL_UPDATE_ARTIFACT: not a file name end"},
      {"no size limit",
       app,
       capability,
       {.updateMaxBytes = 0},
       "VARNELL_UPDATE_MAX_BYTES: must be above 0"},
      {"a key field spelt wrong",
       replaced(app, R"("productName")", R"("product")"),
       capability,
       {},
       "unknown field `product`"},
      {"another version",
       replaced(app, R"("version": "0.7.0")", R"("version": "0.6.0")"),
       capability,
       {},
       "version `0.6.0` is not the program's 0.7.0"},
      {"a second window",
       replaced(
           app, R"("windows": [)",
           R"("windows": [{"label": "x", "url": "a", "title": "b", "width": 1, "height": 1, "minWidth": 1, "minHeight": 1},)"),
       capability,
       {},
       "exactly one window"},
      {"a directive given twice",
       replaced(app, R"("name": "frame-src")", R"("name": "object-src")"),
       capability,
       {},
       "directive `object-src` given twice"},
      {"a source with a blank",
       replaced(app, R"(["'self'", "data:", "blob:"])", R"(["'self' data:"])"),
       capability,
       {},
       "invalid source"},
      {"a development source for a directive the policy lacks",
       replaced(app, R"({ "name": "connect-src", "sources": ["ws:", "http:"] })",
                R"({ "name": "media-src", "sources": ["ws:"] })"),
       capability,
       {},
       "directive `media-src` is not in the policy"},
      {"a plugin permission",
       app,
       replaced(capability, R"("core:tray")", R"("dialog:open")"),
       {},
       "capabilities/varnell-app.json: unknown permission `dialog:open`"},
      {"no main window in the capability",
       app,
       replaced(capability, R"(["main", )", R"([)"),
       {},
       "the main window is not named"},
      {"not JSON", "{", capability, {}, "app.json: "},
  };
  for (const Case& c : cases) {
    const auto loaded = load_app_config({c.app_json, c.capability_json, c.deployment});
    // Has to stop the test, because the next line reads the error, which a loaded configuration
    // does not have.
    ASSERT_FALSE(loaded) << c.why;
    EXPECT_NE(loaded.error().find(c.error), std::string::npos) << c.why << ": " << loaded.error();
  }
}

TEST(AppConfig, DatasetPathsAndTheOnlineEndpointAreCheckedWithTheSettingsName) {
  const AppConfigSources good = embedded_app_config_sources();
  using varnell_app::config::Deployment;
  // Both hosts are set here because a dataset path needs the dataset host and an online endpoint
  // needs the maker host. The rows that test for a missing host build their own Deployment
  // instead.
  const Deployment hosts{.datasetHost = "raw.example", .makerHost = "maker.example"};
  // Works on a fresh copy of `hosts` for each row, so the change of one row never reaches the
  // next.
  const auto with = [&](auto change) {
    Deployment d = hosts;
    change(d);
    return d;
  };
  // Unlike the table above, the error is compared as a whole: it begins with the setting's name,
  // which tells the person configuring the build which value to correct, and for a malformed value
  // it ends with that value.
  struct Case {
    const char* why;
    Deployment deployment;
    const char* error;  // the whole error text; nullptr: loads
  };
  const Case cases[] = {
      {"every value empty", {}, nullptr},
      {"a full build", with([](Deployment& d) {
         d.gt7DatasetPath = "/ds/gt7/";
         d.worldDatasetPath = "/racetrack-db_v2/main.1/";
         // A port and a trailing slash are both allowed as long as the host is the maker's.
         d.onlineEndpoint = "https://maker.example:8443/api/online/";
       }),
       nullptr},
      {"the root path", with([](Deployment& d) { d.gt7DatasetPath = "/"; }), nullptr},
      {"no leading slash", with([](Deployment& d) { d.gt7DatasetPath = "ds/gt7/"; }),
       "VARNELL_DATASET_GT7_PATH: not a path of segments ending in \"/\": ds/gt7/"},
      {"no trailing slash", with([](Deployment& d) { d.worldDatasetPath = "/ds/world"; }),
       "VARNELL_DATASET_WORLD_PATH: not a path of segments ending in \"/\": /ds/world"},
      {"a parent segment", with([](Deployment& d) { d.gt7DatasetPath = "/ds/../gt7/"; }),
       "VARNELL_DATASET_GT7_PATH: not a path of segments ending in \"/\": /ds/../gt7/"},
      {"a blank", with([](Deployment& d) { d.gt7DatasetPath = "/ds/gt 7/"; }),
       "VARNELL_DATASET_GT7_PATH: not a path of segments ending in \"/\": /ds/gt 7/"},
      {"an empty segment", with([](Deployment& d) { d.gt7DatasetPath = "/ds//"; }),
       "VARNELL_DATASET_GT7_PATH: not a path of segments ending in \"/\": /ds//"},
      {"a query", with([](Deployment& d) { d.worldDatasetPath = "/ds/?x=1/"; }),
       "VARNELL_DATASET_WORLD_PATH: not a path of segments ending in \"/\": /ds/?x=1/"},
      {"a path with no dataset host",
       {.gt7DatasetPath = "/ds/gt7/"},
       "VARNELL_DATASET_GT7_PATH: set without VARNELL_DATASET_HOST"},
      {"the other path with no dataset host",
       {.worldDatasetPath = "/ds/world/"},
       "VARNELL_DATASET_WORLD_PATH: set without VARNELL_DATASET_HOST"},
      {"an endpoint over http",
       with([](Deployment& d) { d.onlineEndpoint = "http://maker.example/api/online"; }),
       "VARNELL_ONLINE_ENDPOINT: not an https:// address on VARNELL_MAKER_HOST: "
       "http://maker.example/api/online"},
      {"an endpoint on another host",
       with([](Deployment& d) { d.onlineEndpoint = "https://elsewhere.example/api/online"; }),
       "VARNELL_ONLINE_ENDPOINT: not an https:// address on VARNELL_MAKER_HOST: "
       "https://elsewhere.example/api/online"},
      {"an endpoint on a host that only starts like the maker's",
       with([](Deployment& d) { d.onlineEndpoint = "https://maker.example.evil/api/online"; }),
       "VARNELL_ONLINE_ENDPOINT: not an https:// address on VARNELL_MAKER_HOST: "
       "https://maker.example.evil/api/online"},
      {"an endpoint with a query",
       with([](Deployment& d) { d.onlineEndpoint = "https://maker.example/api/online?x=1"; }),
       "VARNELL_ONLINE_ENDPOINT: not an https:// address on VARNELL_MAKER_HOST: "
       "https://maker.example/api/online?x=1"},
      {"an endpoint with a user",
       with([](Deployment& d) { d.onlineEndpoint = "https://me@maker.example/api/online"; }),
       "VARNELL_ONLINE_ENDPOINT: not an https:// address on VARNELL_MAKER_HOST: "
       "https://me@maker.example/api/online"},
      {"an endpoint with no maker host",
       {.onlineEndpoint = "https://maker.example/api/online"},
       "VARNELL_ONLINE_ENDPOINT: set without VARNELL_MAKER_HOST"},
  };
  for (const Case& c : cases) {
    const auto loaded = load_app_config({good.app_json, good.capability_json, c.deployment});
    if (c.error == nullptr) {
      // The text after << is evaluated only when the check fails, which is when there is an error
      // to read.
      EXPECT_TRUE(loaded) << c.why << ": " << loaded.error();
    } else {
      ASSERT_FALSE(loaded) << c.why;
      EXPECT_EQ(loaded.error(), c.error) << c.why;
    }
  }
}

TEST(AppConfig, TheOnlineEndpointDefaultsToTheMakerHostsApi) {
  AppConfigSources sources = embedded_app_config_sources();
  // The same `sources` object is changed step by step, so each load also has the values set before
  // it.
  const auto none = load_app_config(sources);
  ASSERT_TRUE(none) << none.error();
  EXPECT_EQ(none->onlineEndpoint, "") << "no maker host: no online service";
  sources.deployment.makerHost = "maker.example";
  const auto derived = load_app_config(sources);
  ASSERT_TRUE(derived) << derived.error();
  EXPECT_EQ(derived->onlineEndpoint, "https://maker.example/api/online");
  // An endpoint of its own wins over the derived one; it still has to lie on the maker host set
  // above.
  sources.deployment.onlineEndpoint = "https://maker.example/v2/online";
  const auto given = load_app_config(sources);
  ASSERT_TRUE(given) << given.error();
  EXPECT_EQ(given->onlineEndpoint, "https://maker.example/v2/online");
}

TEST(AppConfig, DeploymentValueChecks) {
  using varnell_app::config::valid_host_name;
  using varnell_app::config::valid_update_endpoint;
  using varnell_app::config::valid_update_pubkey;
  EXPECT_TRUE(valid_host_name("raw.example-cdn.com"));
  // A name without any dot is accepted as well.
  EXPECT_TRUE(valid_host_name("localhost"));
  // These cover an empty name, an empty label at the start, end and middle, a hyphen at either end
  // of a label, and characters a host name cannot have. "host:443" fails because a port is not
  // part of the name.
  for (const char* bad : {"", ".example", "example.", "a..b", "-a.example", "a-.example",
                          "exa mple.com", "host:443", "ex_ample.com"})
    EXPECT_FALSE(valid_host_name(bad)) << bad;
  // A DNS label has at most 63 characters; this one has 64.
  EXPECT_FALSE(valid_host_name(std::string(64, 'a') + ".example"));

  EXPECT_TRUE(valid_update_endpoint(kEndpoint));
  // A port is allowed, and no path is needed before the placeholders.
  EXPECT_TRUE(valid_update_endpoint(
      "https://updates.example.org:8443/{{target}}/{{arch}}/{{current_version}}"));
  // In order: a placeholder given twice, a parent segment, ports outside 1 to 65535 on both sides,
  // a query, single braces that form no known placeholder, and an address with no path or
  // placeholder at all.
  for (const std::string& bad : {
           replaced(kEndpoint, "{{target}}", "{{target}}/{{target}}"),
           replaced(kEndpoint, "/api", "/../api"),
           replaced(kEndpoint, ".org", ".org:0"),
           replaced(kEndpoint, ".org", ".org:70000"),
           replaced(kEndpoint, "beta", "beta?x=1"),
           replaced(kEndpoint, "beta", "{beta}"),
           std::string("https://updates.example.org"),
       })
    EXPECT_FALSE(valid_update_endpoint(bad)) << bad;

  EXPECT_TRUE(valid_update_pubkey(kPubkey));
  // Padding is not required: 152 is a multiple of 4, so a key may fill the last group completely.
  EXPECT_TRUE(valid_update_pubkey(std::string(152, 'z')));
  EXPECT_FALSE(valid_update_pubkey(std::string(153, 'z')));
  // 149 + 3 is 152 again, so the length is right and only the third "=" is wrong; Base64 ends in
  // two at most.
  EXPECT_FALSE(valid_update_pubkey(std::string(149, 'A') + "==="));
  // 100 + 1 + 51 is also 152, but padding may stand only at the end.
  EXPECT_FALSE(valid_update_pubkey(std::string(100, 'A') + "=" + std::string(51, 'A')));
}

TEST(AppConfig, CapabilityWindowPatterns) {
  using varnell_app::config::window_label_matches;
  EXPECT_TRUE(window_label_matches("main", "main"));
  // Without a star the whole label has to be equal, so a longer label with the same start does not
  // get the main window's permissions.
  EXPECT_FALSE(window_label_matches("main", "main2"));
  // The star at the end stands for the rest of the label, here "tools".
  EXPECT_TRUE(window_label_matches("pane-*", "pane-tools"));
  EXPECT_TRUE(window_label_matches("overlay-*", "overlay-game"));
  EXPECT_FALSE(window_label_matches("pane-*", "overlay-game"));
}

}  // namespace
