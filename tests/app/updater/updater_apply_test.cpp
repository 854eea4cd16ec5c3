/*
 * Runs the whole update from the window's request to the started installer, with a local server, a
 * simulated engine and a scripted window. Each test offers a release, requests a check and then an
 * apply, and waits with settle() until the work has come to rest. The path is: ask the engine
 * whether it is free, download, enter the data operation, have the windows save, stop the
 * services, install. The tests stop it at different points and check what was undone, what is kept
 * for the next try and which phase the window sees.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "app/lib/dataop/data_operation.h"
#include "app/updater/install.h"
#include "codec/sha256.h"
#include "support/manual_clock.h"
#include "updater_rig.h"

namespace varnell_app::updater {
namespace {

using namespace std::chrono_literals;
using varnell_core::json::Value;
using varnell_test::UpdateEngine;
using varnell_test::UpdaterRig;

// Compared with the messages the window received as whole strings, so the order of the keys and
// the spacing count.
constexpr const char* kOn = R"({"t":"notice","d":{"kind":"maintenance","active":true}})";
constexpr const char* kOff = R"({"t":"notice","d":{"kind":"maintenance","active":false}})";

// Merges runs of equal phases, as the number of progress updates depends on timing. Downloading,
// downloading, preparing gives downloading, preparing. A phase that comes back later is listed
// again.
std::vector<std::string> phases(const std::vector<Value>& updates) {
  std::vector<std::string> out;
  for (const Value& u : updates) {
    const std::string p = u.at("phase").get<std::string>();
    if (out.empty() || out.back() != p) out.push_back(p);
  }
  return out;
}

bool has(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(UpdaterApply, DownloadsWithPacedProgressThenInstalls) {
  UpdaterRig rig;
  UpdateEngine engine(rig.fixture);
  rig.offer("0.8.1");
  rig.serve_package("0.8.1", 30'000, 25);  // 11 pieces over about 275 ms
  ASSERT_EQ(rig.request("updater_check").at("phase"), "available");
  // The request answers at once with the starting state, and the work goes on in the background.
  // No byte has arrived yet, so the total is still unknown.
  const Value answer = rig.request("updater_apply");
  EXPECT_EQ(answer.at("phase"), "downloading");
  EXPECT_EQ(answer.at("downloadedBytes"), 0);
  EXPECT_TRUE(answer.at("totalBytes").is_null());
  // Measured around settle(), so it covers the time in which progress can be reported. The limit
  // on the number of updates is derived from it below.
  const auto started = std::chrono::steady_clock::now();
  const UpdaterStatus done = rig.settle();
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(done.phase, UpdatePhase::Installing);

  const auto updates = rig.main->updates();
  EXPECT_EQ(phases(updates), (std::vector<std::string>{"checking", "available", "downloading",
                                                       "preparing", "installing"}));
  std::size_t progress = 0;
  std::uint64_t last = 0;
  for (const Value& u : updates) {
    // Skips the first downloading status with 0 bytes, which marks the start and is not a progress
    // report. This also lets the comparison below demand a strict increase from 0.
    if (u.at("phase") != "downloading" || u.at("downloadedBytes") == 0) continue;
    ++progress;
    EXPECT_GT(u.at("downloadedBytes").get<std::uint64_t>(), last);
    last = u.at("downloadedBytes").get<std::uint64_t>();
    EXPECT_EQ(u.at("totalBytes"), rig.package.size());
  }
  EXPECT_GE(progress, 1U);
  // At 275 ms the division gives 2, and the additional one allows for a report right at the start,
  // so at most 3 pass. Using the measured time keeps the test valid on a slow machine.
  EXPECT_LE(progress, static_cast<std::size_t>(took / 100ms) + 1) << "at most one per 100 ms";
  for (const Value& u : updates) {
    if (u.at("phase") != "preparing") continue;
    EXPECT_EQ(u.at("downloadedBytes"), rig.package.size());
    EXPECT_EQ(u.at("totalBytes"), rig.package.size());
  }
  // Maintenance on everywhere, the main window flushed, the services stopped, the installer
  // started with the verified package, the process ended.
  const auto texts = rig.main->texts();
  EXPECT_TRUE(has(texts, kOn));
  EXPECT_TRUE(has(texts, R"({"t":"flush","d":{"requestId":1}})"));
  EXPECT_FALSE(has(texts, kOff));
  EXPECT_EQ(engine.queries, 1) << "the preflight";
  // The second entry catches work that began while the windows were saving, after the first entry
  // had found the engine free.
  EXPECT_EQ(engine.enters, 2) << "before and after the windows saved";
  EXPECT_EQ(rig.shutdowns, 1);
  const auto installed = rig.data.path() / "updates" / "Varnell_0.8.1_x64-setup.exe";
  ASSERT_EQ(rig.spawned.size(), 1U);
  EXPECT_EQ(rig.spawned[0], (std::vector<std::string>{"/usr/bin/true", installed.string()}));
  EXPECT_EQ(varnell_test::read_file(installed), rig.package);
  EXPECT_EQ(rig.exits, 1);
  // After success the lock is not released, since nothing may touch the data between the stop of
  // the services and the end of the process.
  EXPECT_TRUE(rig.fixture.shell->app_data_locked) << "the exclusive phase stays: services stopped";
}

TEST(UpdaterApply, WithoutALengthTheTotalStaysNullUntilPreparing) {
  UpdaterRig rig;
  UpdateEngine engine(rig.fixture);
  rig.offer("0.8.1");
  // The last argument leaves out the length, so the backend cannot know the total until the
  // package is complete. Preparing then reports the size actually received.
  rig.serve_package("0.8.1", 30'000, 25, false);
  rig.request("updater_check");
  rig.request("updater_apply");
  rig.settle();
  std::size_t downloading = 0;
  for (const Value& u : rig.main->updates()) {
    if (u.at("phase") == "downloading") {
      ++downloading;
      EXPECT_TRUE(u.at("totalBytes").is_null());
    }
    if (u.at("phase") == "preparing") {
      EXPECT_EQ(u.at("totalBytes"), rig.package.size());
    }
  }
  // The starting status and at least one progress report. With fewer, the null checks in the loop
  // would say little about the download itself.
  EXPECT_GE(downloading, 2U);
}

TEST(UpdaterApply, ARecordingPutsItOffThenItInstalls) {
  UpdaterRig rig;
  UpdateEngine engine(rig.fixture);
  // Makes the engine report a recording when asked in the preflight. The status carries the reason
  // without its prefix, as recording.
  engine.set_busy("update.recording");
  rig.offer("0.8.1");
  rig.serve_package("0.8.1");
  rig.request("updater_check");
  rig.request("updater_apply");
  UpdaterStatus status = rig.settle();
  EXPECT_EQ(status.phase, UpdatePhase::Available);
  EXPECT_EQ(status.blocker, "recording");
  EXPECT_EQ(rig.server.requests(rig.download_path("0.8.1")), 0) << "no download";
  EXPECT_FALSE(has(rig.main->texts(), kOn)) << "the preflight leaves the windows alone";

  engine.set_busy("");
  // The old blocker is already gone in the immediate answer, so the window does not go on showing
  // a reason that no longer holds.
  EXPECT_EQ(rig.request("updater_apply").at("blocker"), nullptr);
  status = rig.settle();
  EXPECT_EQ(status.phase, UpdatePhase::Installing);
  EXPECT_EQ(rig.spawned.size(), 1U);
}

TEST(UpdaterApply, FollowingADriverPutsItOffWithoutAskingTheEngine) {
  UpdaterRig rig;
  UpdateEngine engine(rig.fixture);
  // Set directly on the shell. Following is known on this side, so it is decided before the engine
  // is asked.
  rig.fixture.shell->remote->following = true;
  rig.offer("0.8.1");
  rig.request("updater_check");
  rig.request("updater_apply");
  const UpdaterStatus status = rig.settle();
  EXPECT_EQ(status.phase, UpdatePhase::Available);
  EXPECT_EQ(status.blocker, "remote");
  // Both are counts, so a sum of 0 means that neither kind of request was made.
  EXPECT_EQ(engine.queries + engine.enters, 0);
}

TEST(UpdaterApply, PutOffInsideTheJobKeepsThePackage) {
  UpdaterRig rig;
  UpdateEngine engine(rig.fixture);
  // The first argument is the answer to the preflight and the second the one on entering. The
  // engine is free when the download starts and busy when the job wants to begin.
  engine.set_busy("", "update.session");  // a live session started after the download
  rig.offer("0.8.1");
  rig.serve_package("0.8.1");
  rig.request("updater_check");
  rig.request("updater_apply");
  UpdaterStatus status = rig.settle();
  EXPECT_EQ(status.phase, UpdatePhase::Available);
  EXPECT_EQ(status.blocker, "session");
  // The verified package stays in memory, so the next try can start without fetching it again.
  EXPECT_NE(rig.app->service().kept, nullptr);
  const auto texts = rig.main->texts();
  EXPECT_TRUE(has(texts, kOn) && has(texts, kOff)) << "maintenance ended again";
  // Both flags must be cleared when the job is put off. Otherwise a later data operation,
  // including the next try, would find one still running.
  EXPECT_FALSE(rig.fixture.shell->data_operation || rig.fixture.shell->closing);

  engine.set_busy("");
  // Marks where the updates of the second try begin, so that the phases of the first do not count.
  const std::size_t before = rig.main->updates().size();
  rig.request("updater_apply");
  status = rig.settle();
  EXPECT_EQ(status.phase, UpdatePhase::Installing);
  const auto updates = rig.main->updates();
  // Needed before the indexing below, which reads the elements at before and before + 1.
  ASSERT_GT(updates.size(), before + 1);
  EXPECT_EQ(updates[before].at("phase"), "downloading");
  // Preparing follows directly on the starting status, with no progress in between. The request
  // count of 1 confirms it from the server's side.
  EXPECT_EQ(updates[before + 1].at("phase"), "preparing") << "no second download";
  EXPECT_EQ(rig.server.requests(rig.download_path("0.8.1")), 1);
}

TEST(UpdaterApply, ASilentWindowFailsWithPersistence) {
  UpdaterLimits limits;
  // Shortens the wait for the window's answer, which never comes in this test.
  limits.window = 300ms;  // 12 s in the program
  UpdaterRig rig("0.7.0", true, varnell_test::UpdaterWindow::Answer::Never, limits);
  UpdateEngine engine(rig.fixture);
  rig.offer("0.8.1");
  rig.serve_package("0.8.1");
  rig.request("updater_check");
  rig.request("updater_apply");
  const UpdaterStatus status = rig.settle();
  EXPECT_EQ(status.phase, UpdatePhase::Error);
  ASSERT_TRUE(status.error);
  EXPECT_EQ(status.error->code, "persistence");
  EXPECT_EQ(status.error->detail, "could not save window main");
  EXPECT_TRUE(status.available.has_value()) << "the release stays available";
  EXPECT_TRUE(has(rig.main->texts(), kOff));
  EXPECT_FALSE(rig.fixture.shell->data_operation || rig.fixture.shell->closing ||
               rig.fixture.shell->app_data_locked);
  // The windows save before the services stop, so a failure here can still be undone and the
  // program goes on running. Maintenance is switched off, the flags are cleared and the package is
  // kept.
  EXPECT_EQ(rig.shutdowns, 0);
  EXPECT_NE(rig.app->service().kept, nullptr);
}

TEST(UpdaterApply, ABackupIsRefusedWhileTheJobRuns) {
  UpdaterLimits limits;
  // Long enough to keep the job waiting for the silent window while the test attempts a backup in
  // the meantime.
  limits.window = 2s;
  UpdaterRig rig("0.7.0", true, varnell_test::UpdaterWindow::Answer::Never, limits);
  UpdateEngine engine(rig.fixture);
  rig.offer("0.8.1");
  rig.serve_package("0.8.1");
  rig.request("updater_check");
  rig.request("updater_apply");
  // Wait for the job to ask the window to save.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  // The flush message shows that the job has entered its data operation. If the deadline passes
  // first, the loop just ends and the assertion on the backup decides.
  while (!has(rig.main->texts(), R"({"t":"flush","d":{"requestId":1}})") &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  auto backup = varnell_app::lib::dataop::begin_data_operation(*rig.fixture.shell);
  ASSERT_FALSE(backup);
  EXPECT_EQ(backup.error(), "a data operation is already running");
  // Lets the job run into its time limit before the rig is taken down.
  rig.settle();
}

TEST(UpdaterApply, DownloadFailuresKeepTheReleaseAvailable) {
  const struct {
    const char* why;
    std::string code, detail;
  } cases[] = {
      {"another key", "signature", "update signature was made by another key"},
      {"too large", "network", "update package is too large"},
      {"past 900 s", "network", "update download timed out after 900 s"},
  };
  for (const auto& c : cases) {
    UpdaterRig rig;
    UpdateEngine engine(rig.fixture);
    // Signs the offer in the first row, while the settings still hold the shared public key. The
    // signature is well formed, so the check accepts it and the difference shows only once the
    // package is verified.
    const varnell_test::MinisignKeyPair other;
    // Moves on by 301 s at each look, so the 900 s limit is passed without a real wait. Only the
    // third row uses it.
    varnell_test::SteppingClock slow(301s);
    const std::string why = c.why;
    if (why == "too large") {
      auto s = rig.settings();
      s.maxBytes = 1000;
      // Builds the program again, as the changed settings have to be there when the backend is
      // made.
      rig.make(s, "0.7.0");
    }
    if (why == "past 900 s") {
      rig.make(rig.settings(), "0.7.0", {}, &slow);
      varnell_test::HttpsReply held(200, rig.package);
      // The server keeps the body back, so the download cannot finish before the clock runs out.
      held.hold = true;
      rig.server.route(rig.download_path("0.8.1"), held);
    } else {
      rig.serve_package("0.8.1");
    }
    rig.offer("0.8.1", "0.7.0", {}, why == "another key" ? &other : nullptr);
    // The check succeeds in all three rows, so the error that follows belongs to the download.
    ASSERT_EQ(rig.request("updater_check").at("phase"), "available") << c.why;
    rig.request("updater_apply");
    const UpdaterStatus status = rig.settle();
    EXPECT_EQ(status.phase, UpdatePhase::Error) << c.why;
    ASSERT_TRUE(status.error) << c.why;
    EXPECT_EQ(status.error->code, c.code) << c.why;
    EXPECT_EQ(status.error->detail, c.detail) << c.why;
    EXPECT_TRUE(status.available.has_value()) << c.why;
    // The release stays pending after a failed download, so the user can apply it again without a
    // new check.
    EXPECT_TRUE(rig.app->service().pending.has_value()) << c.why;
    EXPECT_EQ(rig.shutdowns, 0) << c.why;
    // The download comes before maintenance, so a failure there must leave no trace in the
    // windows.
    EXPECT_FALSE(has(rig.main->texts(), kOn)) << c.why << ": nothing was stopped";
  }
}

TEST(UpdaterApply, TheInstallerProgramReceivesTheSignedBytes) {
  UpdaterRig rig;
  UpdateEngine engine(rig.fixture);
  varnell_test::TempDir tools;
  const auto received = tools / "received";
  const auto script = tools / "installer.sh";
  // Copies to a side file and then renames it. The loop below waits for the final name to exist,
  // and with a plain copy it could see the file half written.
  varnell_test::write_file(script, "#!/bin/sh\ncp \"$1\" '" + received.string() + ".part' && mv '" +
                                       received.string() + ".part' '" + received.string() + "'\n");
  ::chmod(script.c_str(), 0755);
  auto s = rig.settings();
  s.installer = script.string();
  // The final argument has the installer really started and not just recorded, which the copied
  // file proves.
  rig.make(s, "0.7.0", {}, nullptr, true);
  rig.offer("0.8.1");
  rig.serve_package("0.8.1");
  rig.request("updater_check");
  rig.request("updater_apply");
  EXPECT_EQ(rig.settle().phase, UpdatePhase::Installing);
  // The installer runs detached, so it may still be copying when settle() returns. The loop gives
  // it up to 10 s.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!std::filesystem::exists(received) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(std::filesystem::exists(received));
  EXPECT_EQ(varnell_test::read_file(received), rig.package);
}

TEST(UpdaterApply, AnInstallerThatCannotStartNeedsARestart) {
  UpdaterRig rig;
  UpdateEngine engine(rig.fixture);
  auto s = rig.settings();
  // A path in the rig's own folder that is never created, so the start fails with the system's
  // text for a missing file.
  s.installer = (rig.data.path() / "no-such-installer").string();
  rig.make(s, "0.7.0", {}, nullptr, true);
  rig.offer("0.8.1");
  rig.serve_package("0.8.1");
  rig.request("updater_check");
  rig.request("updater_apply");
  const UpdaterStatus status = rig.settle();
  // The installer is started after the services have stopped, so the program cannot simply go back
  // to available as it does after a failed download. Only a restart brings the services back.
  EXPECT_EQ(status.phase, UpdatePhase::RestartRequired);
  EXPECT_TRUE(status.restartRequired);
  ASSERT_TRUE(status.error);
  EXPECT_EQ(status.error->code, "install");
  EXPECT_EQ(status.error->detail, "could not start the installer " + s.installer +
                                      ": No such file or directory (os error 2)");
  EXPECT_EQ(rig.shutdowns, 1);
  // The process must not end on its own here, or the window could not show the error and offer the
  // restart.
  EXPECT_EQ(rig.exits, 0);
  EXPECT_FALSE(rig.app->service().pending.has_value()) << "the release is dropped";
  // The phase still counts as a running operation, so a new check is refused and cannot replace
  // the notice that a restart is needed.
  EXPECT_EQ(rig.request("updater_check"), Value("An update operation is already running"));
  // The rig counts the restart and refuses it, which also shows that the refusal's text reaches
  // the window.
  EXPECT_EQ(rig.request("updater_restart"), Value("restart refused in tests"));
  EXPECT_EQ(rig.restarts, 1);
}

}  // namespace
}  // namespace varnell_app::updater
