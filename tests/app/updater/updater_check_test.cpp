/*
 * Drives the updater's operations by name and checks the status they answer, the events the main
 * window receives and the warnings logged. A test puts a reply on the loopback server's check
 * path, calls request(), and reads the outcome from the returned value. The route has to be in
 * place first, because updater_check fetches and answers within the one call. An updater keeps its
 * status between requests, so later steps of a test build on earlier ones. The subscription test
 * sets up its own shell, as it needs the updater present when a window subscribes.
 */
#include <gtest/gtest.h>

#include "app/updater/install.h"
#include "log/log.h"
#include "updater_rig.h"

namespace varnell_app::updater {
namespace {

using varnell_core::json::Value;
using varnell_test::UpdaterRig;
namespace log = varnell_core::log;

// The rows cover a wrong window, wrong parameters, an unknown name and a wrong moment. Only an
// empty object counts as no parameters: null and an empty array are refused too.
TEST(Updater, RequestRefusalsLeaveTheStatusAlone) {
  UpdaterRig rig;
  const struct {
    std::string method, label, params, error;
  } cases[] = {
      {"updater_check", "pane-tools", "{}", "Updates can only be controlled by the main window"},
      {"updater_apply", "pane-tools", "{}", "Updates can only be controlled by the main window"},
      {"updater_check", "main", R"({"a":1})", "Updater operations do not accept parameters"},
      {"updater_check", "main", "null", "Updater operations do not accept parameters"},
      {"updater_status", "main", "[]", "Updater operations do not accept parameters"},
      {"updater_download", "main", "{}", "Unknown updater operation"},
      {"updater_apply", "main", "{}", "No update package is available"},
      {"updater_restart", "main", "{}", "The app does not require an update restart"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rig.request(c.method, c.label, c.params), Value(c.error)) << c.method << c.params;
  }
  // The same pane that may not check or apply is still answered when it asks for the status.
  const Value status = rig.request("updater_status", "pane-tools");
  EXPECT_EQ(status.at("phase"), "idle");
  EXPECT_EQ(status.at("currentVersion"), "0.7.0");
  EXPECT_EQ(status.size(), 9U);
  EXPECT_TRUE(rig.main->updates().empty()) << "refusals send no event";
  EXPECT_EQ(rig.server.requests(rig.check_path()), 0);
}

TEST(Updater, UnsupportedBuildsFetchNothing) {
  UpdaterRig rig;
  // The first row lacks the installer as well and still reports "development", so a missing
  // endpoint or key takes precedence over a missing installer.
  const struct {
    bool endpoint, key, installer;
    Value reason;
  } cases[] = {
      {false, false, false, "development"},
      {true, false, true, "development"},
      {true, true, false, "package"},
      {true, true, true, nullptr},
  };
  for (const auto& c : cases) {
    auto s = rig.settings(c.installer);
    if (!c.endpoint) s.endpoint.clear();
    if (!c.key) s.publicKey.clear();
    // Replaces the rig's updater with a fresh one on the same shell, so no status carries over
    // from the row before.
    rig.make(s, "0.7.0");
    const Value status = rig.request("updater_status");
    EXPECT_EQ(status.at("unsupportedReason"), c.reason);
    EXPECT_EQ(status.at("phase"), c.reason.is_null() ? "idle" : "unsupported");
    if (!c.reason.is_null()) {
      EXPECT_EQ(rig.request("updater_check"),
                Value("Automatic updates are unavailable for this build"));
    }
  }
  // Holds for the supported row too: it is asked for its status only, and asking for that does not
  // contact the server.
  EXPECT_EQ(rig.server.requests(rig.check_path()), 0);
}

TEST(Updater, CheckValidatesTheOfferedRelease) {
  const struct {
    std::string offered, current;
    bool upper_case_url;
    std::string phase;
    const char* why;
  } cases[] = {
      {"0.8.1", "0.7.0", false, "available", "a newer beta"},
      {"1.0.0", "0.9.3", false, "error", "1.0.0 is no beta"},
      {"0.7.0", "0.7.0-beta.2", false, "available", "the release after the pre-release"},
      {"0.7.1-rc.1", "0.7.0", false, "error", "a pre-release is refused"},
      {"0.8.1", "0.7.0", true, "error", "a URL differing only in case"},
  };
  for (const auto& c : cases) {
    // A new rig for each row starts with an empty event list, which the exact count of two further
    // down relies on.
    UpdaterRig rig(c.current);
    std::string url = rig.server.url(rig.download_path(c.offered));
    // Only the file name's case changes, and the altered URL still points at the same server. The
    // row therefore fails on the exact comparison and not on the host.
    if (c.upper_case_url) url.replace(url.find("Varnell_"), 8, "VARNELL_");
    rig.offer(c.offered, c.current, url);
    // Has to exist before the request, since the warning is logged while the check runs.
    log::Capture capture;
    const Value status = rig.request("updater_check");
    EXPECT_EQ(status.at("phase"), c.phase) << c.why;
    if (c.phase == "error") {
      EXPECT_EQ(status.at("error").at("code"), "network") << c.why;
      EXPECT_EQ(status.at("error").at("detail"), "Invalid beta update version or download URL");
      EXPECT_EQ(
          capture.messages("varnell_app_lib::updater::backend", log::Level::Warn),
          std::vector<std::string>{"updater network: Invalid beta update version or download URL"});
      EXPECT_TRUE(status.at("available").is_null());
    } else {
      EXPECT_EQ(status.at("available").at("version"), c.offered) << c.why;
      EXPECT_TRUE(status.at("error").is_null());
    }
    // checking, then the outcome
    const auto updates = rig.main->updates();
    ASSERT_EQ(updates.size(), 2U) << c.why;
    EXPECT_EQ(updates[0].at("phase"), "checking");
    // The last event equals the returned status, so a window that only listens ends up with the
    // same state as the caller.
    EXPECT_EQ(updates[1], status);
  }
}

TEST(Updater, NoReleaseAndCheckFailures) {
  UpdaterRig rig;
  // Status 204 means no release is on offer: the check ends in idle, not in an error. Each later
  // route() call replaces the reply for the same path.
  rig.server.route(rig.check_path(), varnell_test::HttpsReply(204, ""));
  EXPECT_EQ(rig.request("updater_check").at("phase"), "idle");

  rig.server.route(rig.check_path(), varnell_test::HttpsReply(500, "down"));
  Value status = rig.request("updater_check");
  EXPECT_EQ(status.at("phase"), "error");
  EXPECT_EQ(status.at("error").at("code"), "network");
  EXPECT_EQ(status.at("error").at("detail"), "update server answered HTTP 500");

  rig.server.route(
      rig.check_path(),
      varnell_test::HttpsReply(200, R"({"version":"0.8.1","url":"u","signature":"AAAA"})"));
  // The URL in this reply is not a proper download URL either, yet the expected code is
  // "signature": that failure is the one reported.
  status = rig.request("updater_check");
  EXPECT_EQ(status.at("error").at("code"), "signature") << "a signature that cannot be decoded";
}

TEST(Updater, NotesAndDetailsAreCut) {
  UpdaterRig rig;
  std::string notes;
  for (int i = 0; i < 20'000; ++i) notes += (i % 2 ? "é" : "a");  // two-byte letters count once
  rig.offer("0.8.1", "0.7.0", {}, nullptr, notes);
  const Value status = rig.request("updater_check");
  const std::string shown = status.at("available").at("notes").get<std::string>();
  // The limit counts characters, not bytes. Each pair "a" and "é" takes 1 + 2 = 3 bytes, so 8,192
  // pairs are 16,384 characters in 24,576 bytes. A cut by bytes would keep fewer letters and could
  // split an "é".
  EXPECT_EQ(shown, notes.substr(0, 8'192 * 3));
  log::Capture capture;
  const std::string detail(5'000, 'd');
  // The status keeps the first 4,000 of the 5,000 characters, while the log line below still holds
  // all of them.
  rig.app->fail_update(kCodeNetwork, detail, false);
  const UpdaterStatus failed = rig.app->updater_snapshot();
  EXPECT_EQ(failed.error->detail, detail.substr(0, 4'000));
  EXPECT_EQ(capture.messages("varnell_app_lib::updater::backend", log::Level::Warn),
            std::vector<std::string>{"updater network: " + detail});
  EXPECT_TRUE(failed.available.has_value()) << "an error keeps the offered release";
  EXPECT_FALSE(failed.restartRequired);
}

TEST(Updater, ACheckKeepsThePackageOnlyForTheSameVersion) {
  UpdaterRig rig;
  rig.offer("0.8.1");
  ASSERT_EQ(rig.request("updater_check").at("phase"), "available");
  auto package = std::make_shared<const std::vector<std::uint8_t>>(3, 'k');
  {
    // The kept package is shared state of the service, so it is written under the service's mutex.
    std::lock_guard lock(rig.app->service().mutex);
    rig.app->service().kept = package;
  }
  rig.request("updater_check");
  // Compares pointers, not bytes: the very same package object must still be there after the
  // check.
  EXPECT_EQ(rig.app->service().kept, package) << "the same version again";
  rig.offer("0.8.2");
  rig.request("updater_check");
  // The kept bytes belong to the version checked before. Left in place, they would be paired with
  // the newly pending 0.8.2.
  EXPECT_EQ(rig.app->service().kept, nullptr) << "another version";
  EXPECT_EQ(rig.app->service().pending->version, "0.8.2");
}

TEST(Updater, TheMainWindowGetsTheStatusWhenItSubscribes) {
  varnell_test::TempDir data;
  // Empty settings give an unsupported "development" build, so nothing here needs a server. The
  // fixture takes the updater first, and attach() follows because it needs the shell the fixture
  // makes.
  auto app = std::make_shared<Updater>("0.7.0", backend::UpdateSettings{});
  varnell_test::ShellFixture f(data.path(), app);
  app->attach(*f.shell);
  auto pane = f.subscribe("pane-tools");
  auto main = f.subscribe("main");
  EXPECT_EQ(pane->count_starting(R"({"t":"update")"), 0U);
  ASSERT_FALSE(main->texts().empty());
  // Compares the raw text, so the key order and the explicit nulls are part of what is checked.
  EXPECT_EQ(main->texts()[0],
            R"({"t":"update","d":{"available":null,"blocker":null,"currentVersion":"0.7.0",)"
            R"("downloadedBytes":0,"error":null,"phase":"unsupported","restartRequired":false,)"
            R"("totalBytes":null,"unsupportedReason":"development"}})");
  // And the router hands it the updater's methods before anything else.
  EXPECT_EQ(f.shell->updater->updater_request("updater_check", Value::object(), "main").error(),
            "Automatic updates are unavailable for this build");
}

}  // namespace
}  // namespace varnell_app::updater
