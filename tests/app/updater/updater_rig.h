/*
 * Lets a test play a whole update on one machine. offer() and serve_package() place the release
 * document and the package on the server, request() sends an operation into the updater, and the
 * resulting events reach the UpdaterWindow stored as the shell's "main" subscriber. Tests that
 * need engine answers start an UpdateEngine on the rig's fixture themselves; it runs on its own
 * thread until destroyed. Applying goes on after its request, so settle() has to come before
 * looking at the end state.
 */
#pragma once

// One updater over a test shell, the loopback HTTPS server as the release channel and the
// maker's host, keys made by minisign, a fake engine answering the update queries, a main
// window that saves when asked, and hooks that record instead of stopping the process.

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/updater/updater.h"
#include "json/json.h"
#include "support/loopback_https_server.h"
#include "support/minisign_tool.h"
#include "support/paths.h"
#include "support/shell_fixture.h"

namespace varnell_test {

using namespace std::chrono_literals;
namespace updater = varnell_app::updater;
namespace command = varnell_core::engine::command;

inline const MinisignKeyPair& updater_keys() {
  // Made on the first call and shared by every rig in the process, so the keys are generated once.
  static const MinisignKeyPair pair;
  return pair;
}

// A window that keeps every text and answers flush requests as told.
class UpdaterWindow final : public varnell_app::lib::state::EventChannel {
 public:
  // With Never, flush requests are still recorded and send() still reports success; only the
  // answer stays away, as with a window that hangs.
  enum class Answer { Ok, Never };
  UpdaterWindow(varnell_app::lib::state::FlushWaiter& waiter, Answer answer)
      : waiter_(waiter), answer_(answer) {}
  bool send(std::string_view text) noexcept override {
    {
      // The lock covers the append alone. It is released before answer_flush(), so code woken by
      // that answer can call texts() or send() without waiting on this mutex.
      std::lock_guard lock(mutex_);
      texts_.emplace_back(text);
    }
    // The prefix ends right before the number, and stoull stops at the first non-digit. For a
    // request 7 the rest is "7}}", which reads as 7.
    constexpr std::string_view kFlush = R"({"t":"flush","d":{"requestId":)";
    if (text.starts_with(kFlush) && answer_ == Answer::Ok)
      waiter_.answer_flush(std::stoull(std::string(text.substr(kFlush.size()))), true);
    return true;
  }
  std::vector<std::string> texts() {
    std::lock_guard lock(mutex_);
    return texts_;
  }
  // The `update` events' statuses, in order.
  std::vector<varnell_core::json::Value> updates() {
    std::vector<varnell_core::json::Value> out;
    // texts() hands back a copy, so parsing happens outside the lock. The closing quote in the
    // prefix keeps out event types that merely begin with "update".
    for (const std::string& t : texts())
      if (t.starts_with(R"({"t":"update")"))
        out.push_back(varnell_core::json::Value::parse(t).at("d"));
    return out;
  }

 private:
  varnell_app::lib::state::FlushWaiter& waiter_;
  const Answer answer_;
  std::mutex mutex_;
  std::vector<std::string> texts_;
};

// Answers QueryBusy and EnterMaintenanceIfIdle with `busy` ("" for idle) and counts them.
struct UpdateEngine {
  // The thread uses the fixture's engine end for as long as it runs, so the fixture must outlive
  // this object.
  explicit UpdateEngine(ShellFixture& f)
      : thread([&f, this] {
          while (!stop) {
            // The 20 ms limit lets the loop look at `stop` regularly; without it, the destructor's
            // join could wait for a message that never comes.
            auto message = f.engine->receive_until(std::chrono::steady_clock::now() + 20ms);
            if (!message) continue;
            std::string query_answer, enter_answer;
            {
              // Both answers are copied under one lock, so they come from the same set_busy()
              // call, and no reply is sent while the lock is held.
              std::lock_guard lock(mutex);
              query_answer = busy;
              enter_answer = enter_busy.value_or(busy);
            }
            auto text = [](const std::string& a) {
              return a.empty() ? command::ReplyText{} : command::ReplyText{a};
            };
            if (auto* q = std::get_if<command::QueryBusy>(&message->body)) {
              // Counted before the reply goes out, so a caller that has its answer already finds
              // the query in the count. Entering maintenance follows the same order.
              ++queries;
              q->reply.send(text(query_answer));
            } else if (auto* e = std::get_if<command::EnterMaintenanceIfIdle>(&message->body)) {
              ++enters;
              e->reply.send(text(enter_answer));
            } else if (std::holds_alternative<command::LeaveMaintenance>(message->body)) {
              ++leaves;
            }
          }
        }) {}
  ~UpdateEngine() {
    stop = true;
    thread.join();
  }
  // `enter`: what entering maintenance answers, when it differs from the query.
  void set_busy(std::string text, std::optional<std::string> enter = std::nullopt) {
    std::lock_guard lock(mutex);
    busy = std::move(text);
    // Assigned on every call: set_busy() without a second argument also drops an earlier separate
    // answer for entering.
    enter_busy = std::move(enter);
  }
  std::mutex mutex;
  std::string busy;
  std::optional<std::string> enter_busy;
  std::atomic<int> queries{0}, enters{0}, leaves{0};
  std::atomic<bool> stop{false};
  // Must stay the last member. Members are initialised in the order of declaration, and the thread
  // uses the mutex, the texts and the counters as soon as it starts.
  std::thread thread;
};

struct UpdaterRig {
  LoopbackHttpsServer server;
  TempDir data;
  ShellFixture fixture{data.path()};
  // 300,003 bytes. Both the signature in offer() and the reply in serve_package() are made from
  // this string, so changing it between the two calls gives a package that does not match its
  // signature.
  std::string package = std::string(300'000, 'p') + "end";
  std::atomic<int> shutdowns{0}, exits{0}, restarts{0};
  std::vector<std::vector<std::string>> spawned;
  // Declared after the fixture and therefore destroyed before it, as the updater is attached to
  // the fixture's shell.
  std::unique_ptr<updater::Updater> app;
  std::shared_ptr<UpdaterWindow> main;

  explicit UpdaterRig(const std::string& current = "0.7.0", bool installer = true,
                      UpdaterWindow::Answer answer = UpdaterWindow::Answer::Ok,
                      updater::UpdaterLimits limits = {}) {
    make(settings(installer), current, limits);
    // The window answers through the shell's own flush waiter. It is stored directly as the
    // subscriber, so its list of texts starts empty.
    main = std::make_shared<UpdaterWindow>(fixture.shell->main_flush, answer);
    varnell_app::lib::state::store_subscriber(*fixture.shell->subscribers, "main", main);
  }
  ~UpdaterRig() {
    // The hooks and the spawn callback capture this rig, so the apply task has to end while the
    // rig's members still exist. The server is released before that wait.
    server.release();
    if (app) app->wait_for_apply();
  }

  varnell_app::updater::backend::UpdateSettings settings(bool installer = true) const {
    varnell_app::updater::backend::UpdateSettings s;
    // The placeholders are left for the updater to fill in; check_path() spells out the result for
    // the current version.
    s.endpoint = server.url("/api/updates/beta/{{target}}/{{arch}}/{{current_version}}");
    s.publicKey = updater_keys().public_key();
    s.makerHost = server.host();
    // Without an installer, an otherwise complete build reports itself unsupported with the reason
    // "package".
    if (installer) s.installer = "/usr/bin/true";
    s.caFile = server.ca_file().string();
    return s;
  }

  void make(varnell_app::updater::backend::UpdateSettings s, const std::string& current,
            updater::UpdaterLimits limits = {},
            varnell_core::platform::MonotonicClock* clock = nullptr, bool real_spawn = false) {
    // May be called again to swap in an updater with other settings. The counters and `spawned`
    // belong to the rig and carry on across the swap.
    updater::UpdaterHooks hooks;
    hooks.shutdown_services = [this](varnell_app::lib::state::Shell&) { ++shutdowns; };
    hooks.exit_process = [this] { ++exits; };
    hooks.restart = [this] {
      ++restarts;
      return std::string("restart refused in tests");
    };
    app = std::make_unique<updater::Updater>(
        current, std::move(s), clock ? *clock : varnell_core::platform::steady_clock(),
        std::move(hooks),
        [this, real_spawn](const std::vector<std::string>& argv) {
          // The command line is recorded in either case; only with `real_spawn` is a process
          // started as well.
          spawned.push_back(argv);
          return real_spawn ? updater::backend::spawn_detached(argv) : varnell_core::ok_status();
        },
        limits);
    app->attach(*fixture.shell);
  }

  std::string download_path(const std::string& version) const {
    return "/api/downloads/v" + version + "/Varnell_" + version + "_x64-setup.exe";
  }
  std::string check_path(const std::string& current = "0.7.0") const {
    return "/api/updates/beta/linux/x86_64/" + current;
  }
  // The channel offers `version` (signed for `signed_for`, by `keys`) to `current`.
  void offer(const std::string& version, const std::string& current = "0.7.0", std::string url = {},
             const MinisignKeyPair* keys = nullptr,
             std::optional<std::string> notes = std::nullopt) {
    // An offer of 0.8.1 without a URL points at /api/downloads/v0.8.1/Varnell_0.8.1_x64-setup.exe
    // on this server. The package itself is not served there until serve_package() is called.
    if (url.empty()) url = server.url(download_path(version));
    varnell_core::json::Value doc = varnell_core::json::Value::object();
    doc["version"] = version;
    doc["notes"] = notes ? varnell_core::json::Value(*notes) : varnell_core::json::Value(nullptr);
    doc["url"] = url;
    // Signing with other keys than updater_keys() gives a signature that does not fit the public
    // key in settings().
    doc["signature"] = (keys ? *keys : updater_keys()).signature(package, version);
    // The path contains the running version, so `current` must equal the one given to make(), or
    // the updater asks at a path without this offer.
    server.route(check_path(current), HttpsReply(200, doc.dump()));
  }
  void serve_package(const std::string& version, std::size_t piece = 0, int delay_ms = 0,
                     bool length = true) {
    HttpsReply reply(200, package);
    reply.piece_bytes = piece;
    reply.piece_delay_ms = delay_ms;
    reply.announce_length = length;
    server.route(download_path(version), reply);
  }

  varnell_core::json::Value request(const std::string& method, const std::string& label = "main",
                                    const std::string& params = "{}") {
    auto answer = app->updater_request(method, varnell_core::json::Value::parse(params), label);
    // Folds both outcomes into one value: a refusal becomes a plain JSON string, a success the
    // status object. Tests can then compare either with EXPECT_EQ.
    if (!answer) return varnell_core::json::Value(answer.error());
    return *answer;
  }
  // Waits for the apply task to end and answers the status then.
  updater::UpdaterStatus settle() {
    app->wait_for_apply();
    return app->updater_snapshot();
  }
};

}  // namespace varnell_test
