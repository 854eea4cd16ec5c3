#include "app/lib/close/close.h"

#include <pthread.h>

#include <utility>

#include "discord/bot/discord_bot.h"
#include "engine/command/command.h"
#include "engine/events/engine_event_json.h"
#include "engine/events/notice.h"
#include "json/json.h"
#include "log/log.h"
#include "overlay/overlay_server.h"
#include "remote/remote_link.h"

namespace varnell_app::lib::close {

namespace command = core::engine::command;
namespace events = core::engine::events;

namespace {

// The close sequence's log line keeps the target the shell's log readers look for.
constexpr std::string_view kLogTarget = "varnell_app_lib";

// The flush request of a closing window: {"t":"flush","d":{"requestId":ID[,"pane":true]}}.
std::string flush_text(std::uint64_t id, bool pane) {
  core::json::Writer w;
  w.begin_object().key("t").string("flush").key("d").begin_object().key("requestId").uinteger(id);
  if (pane) w.key("pane").boolean(true);
  return w.end_object().end_object().take();
}

// The engine in maintenance for a close; true on its success reply within the limit. A send
// that fails drops the reply's sender, which shows as a closed reply channel.
bool engine_enters_maintenance(state::Shell& shell, std::chrono::nanoseconds limit) {
  auto [reply, receiver] = command::command_reply();
  state::send_engine_command(shell,
                             core::engine::Command{command::EnterMaintenance{std::move(reply)}});
  const auto answer = receiver.wait_for(limit);
  return answer && !*answer;
}

void leave_maintenance(state::Shell& shell) {
  state::send_engine_command(shell, core::engine::Command{command::LeaveMaintenance{}});
}

}  // namespace

void CloseThreads::start(std::function<void()> body) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::vector<Entry> finished;
  std::lock_guard lock(mutex_);
  // Threads whose sequence ended are joined here, so a window closed many times keeps none.
  for (auto it = threads_.begin(); it != threads_.end();) {
    if (it->done->load()) {
      finished.push_back(std::move(*it));
      it = threads_.erase(it);
    } else {
      ++it;
    }
  }
  threads_.push_back(Entry{std::thread([body = std::move(body), done] {
                             pthread_setname_np(pthread_self(), "varnell-close");
                             body();
                             done->store(true);
                           }),
                           done});
  for (auto& entry : finished) entry.thread.join();  // ended already: no wait
}

void CloseThreads::join_all() {
  std::vector<Entry> threads;
  {
    std::lock_guard lock(mutex_);
    threads.swap(threads_);
  }
  for (auto& entry : threads) entry.thread.join();
}

std::string save_failed_notice_text() {
  const events::Notice notice{events::Notice::Error{"error.saveBeforeClose", ""}};
  return events::engine_event_json(events::notice_event(notice));
}

void on_run_event(Closer& closer, const RunEvent& event) {
  if (event.kind == RunEvent::Kind::Exit) {
    if (!closer.shell) return;
    // Every save wait still under way ends now rather than at its limit.
    closer.shell->main_flush.new_flush_request();
    closer.shell->pane_flush.new_flush_request();
    closer.threads.join_all();
    closer.stopped = shutdown_services(*closer.shell, closer.emitter);
    return;
  }
  if (event.kind != RunEvent::Kind::CloseRequested || !closer.shell) return;
  state::Shell& shell = *closer.shell;
  const std::string& label = event.label;
  if (shell.data_operation.load()) {
    closer.windows.answer_close(label, false);  // the windows show maintenance already
    return;
  }
  if (shell.close_confirmed.load()) {
    closer.windows.answer_close(label, true);
    return;
  }
  closer.windows.answer_close(label, false);
  if (label == state::kMainWindow) {
    if (shell.closing.exchange(true)) return;  // the sequence runs, or a data operation
    closer.windows.leave_borderless(label);
    const std::uint64_t id = shell.main_flush.new_flush_request();
    closer.threads.start([&closer, label, id] { close_main_window(closer, label, id); });
    return;
  }
  // The request is made here, before the thread runs, so that an exit that follows ends its
  // wait (a request the thread made itself could come after the exit's and wait its limit).
  const std::uint64_t id = shell.pane_flush.new_flush_request();
  closer.threads.start([&closer, label, id] { flush_pane_window(closer, label, id); });
}

void close_main_window(Closer& closer, std::string_view label, std::uint64_t id) {
  state::Shell& shell = *closer.shell;
  const auto start = std::chrono::steady_clock::now();
  bool saved = false;
  if (engine_enters_maintenance(shell, closer.limits.engine)) {
    state::shell_broadcast(*shell.subscribers, flush_text(id, false));
    saved = shell.main_flush.wait_flush_ack(id, closer.limits.main);
  }
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  core::log::info(kLogTarget,
                  "window closing (UI save wait " + std::to_string(waited.count()) + " ms)");
  if (!saved) {
    leave_maintenance(shell);
    shell.closing.store(false);
    state::shell_broadcast(*shell.subscribers, save_failed_notice_text());
    return;
  }
  shell.close_confirmed.store(true);
  closer.windows.save_window_state();
  for (const std::string& other : closer.windows.labels())
    if (other != label) closer.windows.destroy(other);
  if (!closer.windows.close(label)) {
    leave_maintenance(shell);
    shell.close_confirmed.store(false);
    shell.closing.store(false);
  }
}

void flush_pane_window(Closer& closer, std::string_view label, std::uint64_t id) {
  state::Shell& shell = *closer.shell;
  state::send_to_window(*shell.subscribers, label, flush_text(id, true));
  const bool saved = shell.pane_flush.wait_flush_ack(id, closer.limits.pane);
  if (!closer.windows.exists(label)) return;
  if (saved)
    closer.windows.destroy(label);
  else
    state::send_to_window(*shell.subscribers, label, save_failed_notice_text());
}

std::vector<std::string> shutdown_services(state::Shell& shell, frames::FrameEmitter* emitter) {
  std::vector<std::string> stopped;
  core::overlay::stop_overlay_server(*shell.overlay);
  stopped.emplace_back("overlay");
  varnell_discord::bot::stop_discord_bot(*shell.discord->controller);
  stopped.emplace_back("discord");
  core::remote::remote_share_stop(*shell.remote);
  stopped.emplace_back("share_stop");
  core::remote::remote_disconnect(*shell.remote);
  stopped.emplace_back("disconnect");
  if (shell.engine && shell.engine->shutdown()) stopped.emplace_back("engine");
  // Last, once the engine, which feeds it, has joined.
  if (emitter) {
    emitter->stop();
    stopped.emplace_back("frames");
  }
  return stopped;
}

}  // namespace varnell_app::lib::close
