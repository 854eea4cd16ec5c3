#include "app/lib/router/router.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "../../ears/fake_recognizer.h"
#include "app/ears/ears.h"
#include "app/lib/requests/native_row.h"
#include "app/lib/state/scripted_dialogs.h"
#include "app/native/dispatch/request_table.h"
#include "codec/base64.h"
#include "discord/bot/discord_bot.h"
#include "engine/command/command.h"
#include "gate/app_data_gate.h"
#include "json/json.h"
#include "remote/remote_link.h"
#include "support/paths.h"
#include "support/shell_fixture.h"

namespace varnell_app::lib::router {
namespace {

namespace json = core::json;
namespace fs = std::filesystem;

json::Value parse(std::string_view text) { return json::parse(text).value(); }

// The answer as one line: the value's JSON or "error: TEXT".
std::string line(const RequestAnswer& answer) {
  return answer ? json::dump(*answer) : "error: " + answer.error();
}

struct RouterFixture {
  varnell_test::TempDir dir;
  varnell_test::ShellFixture f{dir.path(), nullptr, nullptr, varnell_test::preview_parts()};
  std::unique_ptr<runtime::Runtime> rt = runtime::Runtime::start({2, 4}).value();
  RequestAnswer call(std::string_view method, std::string_view params,
                     std::string_view label = "main") {
    json::Value args = json::Value::object();
    args["method"] = std::string(method);
    args["params"] = parse(params);
    return wait_request(*rt, *f.shell, args, label);
  }
};

TEST(DispatchRequest, DuringADataOperationOnlyTheShellsOwnAnswers) {
  RouterFixture r;
  r.f.shell->app_data_locked = true;
  const struct {
    const char* method;
    const char* answer;
  } cases[] = {
      {"frame_ack", "null"},
      {"flushed", "null"},
      {"no_such", "error: app data is being updated"},
      {"list_sessions", "error: app data is being updated"},
      {"backup_preview", "error: app data is being updated"},
  };
  for (const auto& c : cases) EXPECT_EQ(line(r.call(c.method, "{}")), c.answer) << c.method;
}

TEST(DispatchRequest, FlushedReadsOnlyAnUnsignedIdAndOkTrue) {
  const struct {
    const char* why;
    const char* params;
    const char* label;
    bool main_saved;
    bool pane_saved;
  } cases[] = {
      {"id and ok", R"({"requestId":1,"ok":true})", "main", true, false},
      {"a pane's answer goes to the panes' waiter", R"({"requestId":1,"ok":true})", "pane-tools",
       false, true},
      {"-1", R"({"requestId":-1,"ok":true})", "main", false, false},
      {"1.5", R"({"requestId":1.5,"ok":true})", "main", false, false},
      {"a text", R"({"requestId":"1","ok":true})", "main", false, false},
      {"no ok: not saved", R"({"requestId":1})", "main", false, false},
      {"ok not the boolean true", R"({"requestId":1,"ok":1})", "main", false, false},
  };
  for (const auto& c : cases) {
    RouterFixture r;
    const auto main_id = r.f.shell->main_flush.new_flush_request();
    const auto pane_id = r.f.shell->pane_flush.new_flush_request();
    EXPECT_EQ(line(r.call("flushed", c.params, c.label)), "null") << c.why;
    EXPECT_EQ(r.f.shell->main_flush.wait_flush_ack(main_id, std::chrono::nanoseconds(0)),
              c.main_saved)
        << c.why;
    EXPECT_EQ(r.f.shell->pane_flush.wait_flush_ack(pane_id, std::chrono::nanoseconds(0)),
              c.pane_saved)
        << c.why;
  }
}

TEST(DispatchRequest, NamesNobodyHandles) {
  RouterFixture r;
  EXPECT_EQ(line(r.call("no_such", "{}")), "error: unknown request: no_such");
  EXPECT_EQ(line(r.call("remote_nope", "{}")), "error: unknown request: remote_nope")
      << "a remote_ name the link hands back goes on to the core";
  EXPECT_EQ(line(r.call("updater_status", "{}", "pane-tools")),
            "error: unknown request: updater_status");
  EXPECT_EQ(line(r.call("remote_status", "{}")), R"({"role":"off"})");
  EXPECT_EQ(line(r.call("remote_disconnect", "{}")), "null");
  // Any other name of the Discord family is refused by the family, by name.
  EXPECT_EQ(line(r.call("discord_stop", "{}")), "error: unknown method discord_stop");
  EXPECT_EQ(line(r.call("discord_", "{}")), "error: unknown method discord_");
  EXPECT_EQ(line(r.call("discord", "{}")), "error: unknown request: discord");
}

// While following, the rows that may not run then are refused by their exact names before
// anything reads their params; the engineer methods go to the driver (here none is
// connected); every other name goes on as without following.
TEST(DispatchRequest, WhileFollowingTheBackupRowsAreRefusedByExactName) {
  RouterFixture r;
  r.f.shell->remote->following = true;
  const struct {
    const char* method;
    const char* answer;
  } cases[] = {
      {"backup_export", "error: notWhileFollowing"},
      {"backup_preview", "error: notWhileFollowing"},
      {"backup_restore", "error: notWhileFollowing"},
      {"backup_discard", "error: notWhileFollowing"},
      {"Backup_export", "error: unknown request: Backup_export"},
      {"backup_exports", "error: unknown request: backup_exports"},
      {"remote_status", R"({"role":"off"})"},
      {"list_windows", "[]"},
      {"setup_save", "error: notWhileFollowing"},
      {"training_goal_delete", "error: notWhileFollowing"},
      // The flag without the follow: a disconnect has put the mode off and not yet cleared it.
      {"list_sessions", "error: not connected"},
  };
  for (const auto& c : cases) EXPECT_EQ(line(r.call(c.method, "null")), c.answer) << c.method;
  EXPECT_TRUE(line(r.call("app_info", "{}")).starts_with("{")) << "this app's own answer";
}

// Not following, the two methods that need a driver fail; the rows refused while following
// run here.
TEST(DispatchRequest, NotFollowingTheDriversMethodsFailAndWritesRunHere) {
  RouterFixture r;
  EXPECT_EQ(line(r.call("remote_screen", R"({"screen":2})")), "error: not connected to a driver");
  EXPECT_EQ(line(r.call("remote_message", "{}")), "error: not connected to a driver");
  EXPECT_EQ(line(r.call("list_sessions", "{}")), "[]");
  EXPECT_NE(line(r.call("setup_save", "{}")), "error: notWhileFollowing");
}

// A request the followed driver answers parks its task until the answer comes: sixteen at
// once on a runtime of two workers leave the workers free for a local request, and none of
// them holds a write permit while it waits.
TEST(DispatchRequest, ForwardedRequestsWaitWithoutAWorkerOrAPermit) {
  RouterFixture r;
  auto calls = std::make_shared<core::remote::PendingCalls>();
  auto slot = std::make_shared<core::remote::RequestSenderSlot>();
  auto [tx, wire] = core::async::make_unbounded_queue<core::remote::LinkBuffer>();
  slot->sender.emplace(std::move(tx));
  {
    core::remote::FollowState follow;
    follow.driver_id = std::string(64, 'a');
    follow.generation = "g";
    follow.request_sender = slot;
    follow.pending_calls = calls;
    follow.cancel_flag = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(r.f.shell->remote->mode_mutex);
    r.f.shell->remote->mode = std::move(follow);
    r.f.shell->remote->following = true;
  }
  constexpr int kAtOnce = 16;
  std::mutex mutex;
  std::condition_variable done;
  std::map<int, std::string> answers;
  for (int i = 0; i < kAtOnce; ++i) {
    json::Value args = {{"method", "list_sessions"}, {"params", {{"page", i}}}};
    handle_request(*r.rt, *r.f.shell, args, "main", [&, i](RequestAnswer answer) {
      std::lock_guard lock(mutex);
      answers[i] = line(answer);
      done.notify_all();
    });
  }
  // Every request was framed towards the driver, each with its own id.
  std::set<std::uint64_t> ids;
  for (int sent = 0; sent < kAtOnce;) {
    if (auto frame = wire.try_receive()) {
      const auto request = parse(std::string(frame->begin() + 5, frame->end()));
      ids.insert(request["id"].get<std::uint64_t>());
      ++sent;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  EXPECT_EQ(ids.size(), std::size_t{kAtOnce});
  EXPECT_TRUE(line(r.call("app_info", "{}")).starts_with("{")) << "a worker is free";
  EXPECT_EQ(core::gate::app_data_writers(*r.f.shell->app_data_gate), 0u);
  {
    std::lock_guard lock(mutex);
    EXPECT_TRUE(answers.empty());
  }
  {
    std::lock_guard lock(calls->mutex);
    ASSERT_EQ(calls->calls.size(), std::size_t{kAtOnce});
    for (auto& [id, reply] : calls->calls)
      if (id != *ids.begin()) reply.send(std::string(R"({"id":)" + std::to_string(id) + "}"));
    calls->calls.clear();  // the first one's slot closes without an answer
  }
  std::unique_lock lock(mutex);
  ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(10),
                            [&] { return answers.size() == std::size_t{kAtOnce}; }));
  int lost = 0;
  for (const auto& [i, answer] : answers) {
    if (answer == "error: connection lost")
      ++lost;
    else
      EXPECT_TRUE(answer.starts_with(R"({"id":)")) << answer;
  }
  EXPECT_EQ(lost, 1);
}

// The backup methods reach the shell's backup handler first; while following, the router
// drops every held preview and the peer link's proxy answers before the handler.
TEST(DispatchRequest, BackupMethodsGoToTheBackupHandlerAndFollowingStopsThemEarlier) {
  RouterFixture r;
  EXPECT_EQ(line(r.call("backup_preview", "{}")), "null") << "no dialogs: cancelled";
  EXPECT_EQ(line(r.call("backup_discard", R"({"token":"x"})")), "null");
  EXPECT_EQ(line(r.call("backup_export", "{}")), "error: missing field `includeRecordings`");
  const fs::path staged = r.dir.path() / "backup-held";
  fs::create_directory(staged);
  namespace previews = varnell_app::native::backup::previews;
  ASSERT_TRUE(
      previews::add_backup_preview(r.f.shell->backup_previews, previews::StagingFolder(staged)));
  r.f.shell->remote->following = true;
  EXPECT_EQ(line(r.call("backup_restore", "null")), "error: notWhileFollowing");
  EXPECT_EQ(r.f.shell->backup_previews->size(), 0u);
  EXPECT_FALSE(fs::exists(staged));
  EXPECT_EQ(line(r.call("backup_exports", "{}")), "error: unknown request: backup_exports");
}

// The updater's side of the seam: records each request and answers its method's name.
class EchoUpdater final : public state::UpdaterSeam {
 public:
  RequestAnswer updater_request(std::string_view method, const json::Value& params,
                                std::string_view label) override {
    seen.push_back(std::string(method) + " " + json::dump(params) + " " + std::string(label));
    return json::Value(method);
  }
  std::string current_status_event() override { return R"({"t":"update","d":{}})"; }
  std::vector<std::string> seen;
};

TEST(DispatchRequest, UpdaterMethodsGoToTheUpdaterBeforeTheGate) {
  varnell_test::TempDir dir;
  auto updater = std::make_shared<EchoUpdater>();
  varnell_test::ShellFixture f(dir.path(), updater);
  auto rt = runtime::Runtime::start({2, 4}).value();
  const auto ask = [&](std::string_view method, std::string_view label) {
    json::Value args = json::Value::object();
    args["method"] = std::string(method);
    args["params"] = parse("{}");
    return wait_request(*rt, *f.shell, args, label);
  };
  f.shell->app_data_locked = true;  // a data operation holds the gate
  EXPECT_EQ(line(ask("updater_status", "pane-tools")), R"("updater_status")");
  EXPECT_EQ(updater->seen, std::vector<std::string>{"updater_status {} pane-tools"});
  EXPECT_EQ(line(ask("list_sessions", "main")), "error: app data is being updated");
  // A name of no row but the updater's prefix is the updater's to refuse, still before the gate.
  EXPECT_EQ(line(ask("updater_nope", "main")), R"("updater_nope")");
  // The main window's subscribe hands it the updater's status first.
  auto main = f.subscribe("main");
  ASSERT_FALSE(main->texts().empty());
  EXPECT_EQ(main->texts()[0], R"({"t":"update","d":{}})");
  EXPECT_EQ(f.subscribe("pane-tools")->count_starting(R"({"t":"update")"), 0U);
}

TEST(DispatchRequest, SavesEchoSyncedToTheOtherWindowsOnly) {
  RouterFixture r;
  auto main = r.f.subscribe("main");
  auto pane = r.f.subscribe("pane-sessions");
  EXPECT_EQ(line(r.call("save_app_settings", R"({"json":"{\"a\":1}","origin":"o-1"})")), "null");
  EXPECT_EQ(pane->texts().back(),
            R"({"t":"synced","d":{"what":"settings","game":null,"origin":"o-1"}})");
  EXPECT_TRUE(fs::exists(r.dir / "settings.json"));
  EXPECT_EQ(
      line(r.call("save_document", R"({"json":"{}","game":"f1","origin":"o-2"})", "pane-sessions")),
      "null");
  EXPECT_EQ(main->texts().back(),
            R"({"t":"synced","d":{"what":"document","game":"f1","origin":"o-2"}})");
  const auto before = pane->texts().size() + main->texts().size();
  EXPECT_FALSE(r.call("save_app_settings", R"({"json":"not json","origin":"o-3"})"));
  EXPECT_EQ(pane->texts().size() + main->texts().size(), before) << "no event after a failed save";
  for (const auto& text : main->texts()) EXPECT_EQ(text.find("\"settings\""), std::string::npos);
}

TEST(DispatchRequest, EngineCommandFilesChosenInTheDialogOrInsideTheDataDirectory) {
  RouterFixture r;
  const fs::path inside = r.dir / "recordings" / "a.gt7rec";
  fs::create_directories(inside.parent_path());
  varnell_test::write_file(inside, "r");
  varnell_test::TempDir elsewhere;
  const fs::path outside = elsewhere / "b.gt7rec";
  varnell_test::write_file(outside, "r");
  fs::create_symlink(outside, r.dir / "recordings" / "link.gt7rec");
  const fs::path chosen = elsewhere / "chosen.gt7rec";
  r.f.shell->file_access.record_readable_path(chosen.string());
  r.f.shell->file_access.record_writable_path((elsewhere / "t.json").string());
  constexpr const char* kDenied = "error: file access denied: choose the file in the dialog";
  const struct {
    const char* why;
    std::string cmd;
    std::string answer;
  } cases[] = {
      {"a replay inside the data directory",
       R"({"type":"loadReplay","path":")" + inside.string() + R"("})", "null"},
      {"a replay outside", R"({"type":"loadReplay","path":")" + outside.string() + R"("})",
       kDenied},
      {"a link inside that resolves outside",
       R"({"type":"loadReplay","path":")" + (r.dir / "recordings" / "link.gt7rec").string() +
           R"("})",
       kDenied},
      {"a replay chosen in the dialog",
       R"({"type":"loadReplay","path":")" + chosen.string() + R"("})", "null"},
      {"a track export without a path", R"({"type":"trackExport","id":"t"})", kDenied},
      {"a track export to a path chosen in the save dialog",
       R"({"type":"trackExport","id":"t","path":")" + (elsewhere / "t.json").string() + R"("})",
       "null"},
      {"another command", R"({"type":"resetSession"})", "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(line(r.call("engine_command", R"({"cmd":)" + c.cmd + "}")), c.answer) << c.why;
  }
  EXPECT_EQ(r.f.sent().size(), 4U) << "only the allowed commands reach the engine";
}

TEST(DispatchRequest, FileAndLinkMethodsAnswerAndAnImportedRecordingMayBeReplayed) {
  varnell_test::TempDir dir;
  auto dialogs = std::make_shared<state::ScriptedDialogs>();
  varnell_test::ShellFixture f(dir.path(), nullptr, nullptr,
                               [&](state::ShellParts& parts) { parts.dialogs = dialogs; });
  auto rt = runtime::Runtime::start({2, 4}).value();
  const auto call = [&](std::string_view method, std::string_view params) {
    json::Value args = json::Value::object();
    args["method"] = std::string(method);
    args["params"] = parse(params);
    return wait_request(*rt, *f.shell, args, "main");
  };
  varnell_test::TempDir elsewhere;
  varnell_test::write_file(elsewhere / "lap.gt7rec", "recording");
  dialogs->queue_answer((elsewhere / "lap.gt7rec").string());
  const auto imported = call("open_recording", "{}");
  ASSERT_TRUE(imported) << imported.error();
  const std::string copy = imported->get<std::string>();
  EXPECT_EQ(varnell_test::read_file(copy), "recording");
  EXPECT_EQ(
      line(call("engine_command", R"({"cmd":{"type":"loadReplay","path":")" + copy + R"("}})")),
      "null");
  EXPECT_EQ(line(call("read_text_file", R"({"path":"/etc/passwd"})")), "error: file access denied");
  EXPECT_EQ(line(call("notify_permission", "{}")), "true");
  EXPECT_EQ(line(call("open_online", R"({"url":"https://x.example/en/login"})")),
            "error: invalid online URL");
}

// The Max rows answer a window's request as they answer `varnell-devtools ears`, which calls
// the program's rows with its own services: the same speech state gives the same answers.
TEST(DispatchRequest, MaxRowsAnswerTheWindowAsTheyAnswerTheTool) {
  varnell_test::TempDir dir;
  varnell_test::write_file(dir / "models" / "ggml-base-q5_1.bin", "model");
  const auto heard = std::make_shared<varnell_test::HeardLog>();
  heard->answer = " box this lap ";
  const auto make_ears = [&] {
    return std::make_shared<varnell_app::ears::Ears>(
        dir / "models", varnell_app::ears::SpeechModelSource{},
        std::make_unique<varnell_test::FakeRecognizer>(heard));
  };
  varnell_test::ShellFixture f(dir.path(), nullptr, nullptr,
                               [&](state::ShellParts& parts) { parts.ears = make_ears(); });
  auto rt = runtime::Runtime::start({2, 4}).value();
  const auto tool_ears = make_ears();
  namespace bot = varnell_discord::bot;
  std::vector<std::string> tool_sent;
  varnell_app::lib::requests::MaxServices tool{
      *tool_ears, [&](core::engine::Command command) {
        tool_sent.push_back(core::engine::command::command_json(command).value());
      }};
  const std::string pcm =
      R"({"pcm":")" + core::codec::base64_encode(std::vector<std::uint8_t>(3'200, 0)) + R"("})";
  // The router's own step: `max_config` hands its `lang` to the bot ("pt-BR" unless "en").
  const struct {
    const char* method;
    std::string params;
    const char* bot_lang;
  } cases[] = {
      {"max_status", "{}", "pt-BR"},
      {"max_config", R"({"enabled":true,"comments":true,"lang":"en"})", "en"},
      {"max_prepare", "{}", "en"},
      {"max_audio", pcm, "en"},
      {"max_audio", R"({"pcm":"A"})", "en"},
      {"max_config", R"({"enabled":7})", "pt-BR"},
  };
  for (const auto& [method, params, bot_lang] : cases) {
    json::Value args = json::Value::object();
    args["method"] = method;
    args["params"] = parse(params);
    const std::string window = line(wait_request(*rt, *f.shell, args, "main"));
    const auto* row = varnell_app::native::dispatch::find_request(method);
    ASSERT_TRUE(row && row->native && row->native->max) << method;
    const std::string by_tool = line(row->native->max(tool, parse(params)));
    EXPECT_EQ(window, by_tool) << method << " " << params;
    EXPECT_EQ(varnell_app::discord::discord_language(*f.shell->discord), bot_lang)
        << method << " " << params;
  }
  std::vector<std::string> window_sent;
  for (const auto& command : f.sent())
    window_sent.push_back(core::engine::command::command_json(command).value());
  EXPECT_EQ(window_sent, tool_sent);
  EXPECT_EQ(tool_sent.size(), 1U) << "one maxHeard";
}

TEST(DispatchRequest, ResetAppDataForgetsTheDiscordBotBeforeTheCoreRemovesItsFile) {
  RouterFixture r;
  auto& discord = *r.f.shell->discord;
  {
    std::lock_guard hold(discord.settings_mutex);
    discord.settings = {"sealed-or-not", true, 0.35F, 1234, "Pit Radio"};
  }
  varnell_test::write_file(r.dir / "discord.json", "{}");
  varnell_test::write_file(r.dir / "discord.json.tmp-0123456789abcdef", "{}");
  EXPECT_EQ(line(r.call("reset_app_data", "{}")), "null");
  EXPECT_FALSE(std::filesystem::exists(r.dir / "discord.json"));
  EXPECT_FALSE(std::filesystem::exists(r.dir / "discord.json.tmp-0123456789abcdef"));
  std::lock_guard hold(discord.settings_mutex);
  EXPECT_TRUE(discord.settings.token.empty());
  EXPECT_FALSE(discord.settings.enabled);
  EXPECT_EQ(discord.settings.volume, 1.0F);
  EXPECT_EQ(discord.settings.appId, 0u);
  EXPECT_EQ(varnell_discord::bot::discord_status_copy(*discord.controller).state, "off");
}

// The opener names the thread it was called on.
struct ThreadNamingOpener final : varnell_app::lib::state::OpenerSeam {
  std::vector<std::string> calls;  // "THREAD URL"
  std::optional<std::string> open_address(const std::string& address) override {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    calls.push_back(std::string(name) + " " + address);
    return std::nullopt;
  }
};

// The Discord rows reach the family through the router, each a job on the blocking pool with
// the shell's opener; the overlay's and an engineer's lists do not hold them.
TEST(DispatchRequest, DiscordMethodsRunOnTheBlockingPoolWithTheShellsOpener) {
  varnell_test::TempDir dir;
  auto opener = std::make_shared<ThreadNamingOpener>();
  varnell_test::ShellFixture f{dir.path(), nullptr, nullptr,
                               [&](varnell_app::lib::state::ShellParts& parts) {
                                 varnell_test::preview_parts()(parts);
                                 parts.opener = opener;
                               }};
  std::unique_ptr<runtime::Runtime> rt = runtime::Runtime::start({2, 4}).value();
  const auto call = [&](std::string_view method, std::string_view params) {
    json::Value args = json::Value::object();
    args["method"] = std::string(method);
    args["params"] = parse(params);
    return line(wait_request(*rt, *f.shell, args, "main"));
  };
  EXPECT_EQ(call("discord_status", "{}"),
            R"({"bot":{"botName":null,"channel":null,"error":null,"servers":0,"state":"off"},)"
            R"("botName":null,"configured":false,"enabled":false,"inviteUrl":null,"volume":1.0})");
  EXPECT_EQ(call("discord_open", R"({"page":"portal"})"), "null");
  EXPECT_EQ(call("discord_open", R"({"page":"invite"})"), "error: no bot yet");
  EXPECT_EQ(opener->calls,
            std::vector<std::string>{"varnell-block https://discord.com/developers/applications"});
  EXPECT_NE(call("discord_volume", R"({"volume":0.5})").find("\"volume\":0.5}"), std::string::npos);
  // While following a driver the bot is still the app's own to set up.
  f.shell->remote->following = true;
  EXPECT_NE(call("discord_status", "{}").find("\"volume\":0.5"), std::string::npos);
  f.shell->remote->following = false;
  for (const auto* row : {varnell_app::native::dispatch::find_request("discord_status"),
                          varnell_app::native::dispatch::find_request("discord_nope")}) {
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->marks.overlay, core::bridge::Overlay::Refused);
    EXPECT_FALSE(row->marks.from_engineer);
  }
  // During a data operation the permit is refused, as for every row that may save.
  f.shell->app_data_locked = true;
  EXPECT_EQ(call("discord_status", "{}"), "error: app data is being updated");
}

TEST(HandleRequest, ArgumentsMustNameAMethod) {
  RouterFixture r;
  const struct {
    const char* args;
    const char* answer;
  } cases[] = {
      {R"({"method":"frame_ack"})", "null"},
      {R"({"method":"no_such","params":{}})", "error: unknown request: no_such"},
      {R"({"method":7})", "error: invalid request arguments"},
      {R"({"params":{}})", "error: invalid request arguments"},
      {R"(["frame_ack"])", "error: invalid request arguments"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(line(wait_request(*r.rt, *r.f.shell, parse(c.args), "main")), c.answer) << c.args;
  EXPECT_EQ(unknown_command_text("plugin:fs|read"), "unknown command: plugin:fs|read");
}

}  // namespace
}  // namespace varnell_app::lib::router
