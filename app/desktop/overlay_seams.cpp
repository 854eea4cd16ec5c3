/*
 * Carries the overlay's shortcut calls over to the GUI thread and runs its timers as GLib
 * timeouts. Shortcut calls go through on_gui_thread, which hands back the job's result. A timer's
 * job waits in the Pending table under its source id until fire takes it out or cancel_all drops
 * it.
 */
#include "app/desktop/overlay_seams.h"

#include <glib.h>

#include <future>
#include <utility>

namespace varnell_app::desktop {

namespace {

// `job` on the GUI thread, waited for; `otherwise` when the loop ended before it ran.
template <class T, class F>
T on_gui_thread(Application& app, F job, T otherwise) {
  // Posting and then waiting here would block the very thread that has to run the job.
  if (app.on_gui_thread()) return job();
  // A promise cannot be copied; held by a shared_ptr, it leaves the posted lambda copyable.
  auto promise = std::make_shared<std::promise<T>>();
  auto answer = promise->get_future();
  if (!app.post([promise, job = std::move(job)]() mutable { promise->set_value(job()); }))
    return otherwise;
  try {
    return answer.get();
  } catch (const std::future_error&) {  // dropped unrun
    return otherwise;
  }
}

}  // namespace

bool DesktopShortcuts::register_shortcut(const overlay::Shortcut& shortcut) {
  return on_gui_thread(
      app_, [this, shortcut] { return shortcuts_.register_shortcut(shortcut); }, false);
}

void DesktopShortcuts::unregister_shortcut(const overlay::Shortcut& shortcut) {
  (void)on_gui_thread(
      app_,
      [this, shortcut] {
        shortcuts_.unregister_shortcut(shortcut);
        // A value is needed only because on_gui_thread passes the job's result to set_value.
        return true;
      },
      false);
}

// The timeouts not yet fired, by their GLib source id.
struct DesktopTimers::Pending {
  std::mutex mutex;
  std::map<guint, std::function<void()>> jobs;
};

namespace {

struct Firing {
  // Weak, so that a timeout does not keep the table alive and finds no job once its owner is gone.
  std::weak_ptr<DesktopTimers::Pending> pending;
  guint id = 0;
};

gboolean fire(gpointer data) {
  auto* firing = static_cast<Firing*>(data);
  std::function<void()> job;
  if (auto pending = firing->pending.lock()) {
    std::lock_guard lock(pending->mutex);
    if (auto it = pending->jobs.find(firing->id); it != pending->jobs.end()) {
      job = std::move(it->second);
      pending->jobs.erase(it);
    }
  }
  // Run after the lock is released, because the job may call start or cancel_all, which take the
  // same mutex.
  if (job) job();
  return G_SOURCE_REMOVE;
}

// GLib calls this when the source is destroyed, whether it fired or was removed, so each Firing is
// freed once.
void forget(gpointer data) { delete static_cast<Firing*>(data); }

}  // namespace

DesktopTimers::DesktopTimers() : pending_(std::make_shared<Pending>()) {}

void DesktopTimers::start(std::chrono::milliseconds after, std::function<void()> fired) {
  auto* firing = new Firing{pending_, 0};
  std::lock_guard lock(pending_->mutex);
  // Under the lock, so that the source cannot fire before its job is in the table.
  firing->id = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(after.count()), fire,
                                  firing, forget);
  pending_->jobs.emplace(firing->id, std::move(fired));
}

DesktopTimers::~DesktopTimers() { cancel_all(); }

void DesktopTimers::cancel_all() {
  // Swapped out so that sources are removed and jobs destroyed without holding the lock.
  std::map<guint, std::function<void()>> dropped;
  {
    std::lock_guard lock(pending_->mutex);
    dropped.swap(pending_->jobs);
  }
  for (const auto& [id, job] : dropped) g_source_remove(id);
}

}  // namespace varnell_app::desktop
