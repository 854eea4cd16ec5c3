/*
 * Builds top-level GTK windows, each holding one WebKit view, and carries texts between the shell
 * and the page. make_web_window creates the widgets, connects the signals to the free functions
 * here, which receive the Impl's raw address, and starts the load last. Events to the page wait in
 * a ChannelLink under its mutex and go out in a task posted to the GUI thread; page messages go to
 * the bridge handler, and their replies come back by the same kind of post. The link outlives the
 * window, so a late sender or callback asks it whether the view is still there. When the window
 * goes, Impl::gone clears the pointers that the other methods test first.
 */
#include <cairo.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>

#include "app/desktop/application_impl.h"
#include "app/desktop/desktop.h"
#include "bridge/error_code.h"
#include "json/json.h"
#include "log/log.h"

namespace varnell_app::desktop {

namespace {

using varnell_core::fail;

// What a window's event channels share with it: the view while it lives, and the event
// texts not yet handed to the page, in the order they were sent.
struct ChannelLink {
  Application* app = nullptr;
  // Guards view, queue and scheduled, since senders and the GUI thread meet here.
  std::mutex mutex;
  WebKitWebView* view = nullptr;  // none once the window is gone
  // Each entry is the channel's id and its text; the channels of one window share this queue, so
  // their order among each other is kept too.
  std::deque<std::pair<std::int64_t, std::string>> queue;
  // True from the moment a delivery is posted until it takes the queue, so a burst of sends costs
  // one posted task.
  bool scheduled = false;
};

// Hands each queued text to the page's channel as an argument of a fixed function: the
// text is never part of any script.
void deliver_queued(const std::shared_ptr<ChannelLink>& link) {
  std::deque<std::pair<std::int64_t, std::string>> texts;
  WebKitWebView* view = nullptr;
  {
    // The queue is taken and the flag cleared under one lock: a text sent before it is in this
    // batch, and one sent after it posts a new task. Apart, a text could stay queued with no
    // delivery coming. The script calls run after the lock is released, so senders do not wait for
    // them.
    std::lock_guard lock(link->mutex);
    texts.swap(link->queue);
    link->scheduled = false;
    view = link->view;
  }
  if (!view) return;
  for (auto& [id, text] : texts) {
    // A GVariant string must be valid UTF-8. With an explicit length the check also rejects an
    // embedded zero byte, so c_str() below carries the whole text. A text that fails is skipped
    // and the rest still go out.
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) continue;
    // The dictionary's keys become the names of the function's parameters, here id and text.
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&args, "{sv}", "id", g_variant_new_int64(id));
    g_variant_builder_add(&args, "{sv}", "text", g_variant_new_string(text.c_str()));
    webkit_web_view_call_async_javascript_function(
        view, "window.__VARNELL_IPC__.__deliver(id, text);", -1, g_variant_builder_end(&args),
        nullptr, nullptr, nullptr, nullptr, nullptr);
  }
}

// A page's event channel: each send queues a copy and never blocks; false once the view is
// gone.
class GtkEventChannel final : public varnell_app::lib::state::EventChannel {
 public:
  GtkEventChannel(std::shared_ptr<ChannelLink> link, std::int64_t id)
      : link_(std::move(link)), id_(id) {}

  // Three sends before the GUI thread gets to run give one task: the first sets scheduled and
  // posts, the other two only append, and deliver_queued then passes on the three in order. True
  // means queued, not yet received by the page.
  bool send(std::string_view text) noexcept override {
    try {
      std::lock_guard lock(link_->mutex);
      if (!link_->view) return false;
      link_->queue.emplace_back(id_, std::string(text));
      if (link_->scheduled) return true;
      link_->scheduled = true;
      // The task holds its own reference to the link, so it may run after both channel and window
      // are gone. The lock is held here, so post has to queue the task: run on the spot,
      // deliver_queued would wait for this same mutex.
      auto posted = link_->app->post([link = link_] { deliver_queued(link); });
      if (!posted) {
        // With the post refused nothing would empty the queue. Clearing the link's view makes
        // later sends on this window's channels return false at once; Impl::view is left as it is.
        link_->view = nullptr;
        return false;
      }
      return true;
    } catch (...) {
      return false;
    }
  }

 private:
  // Shared ownership: a channel kept longer than its window finds a link with no view instead of a
  // dangling pointer.
  std::shared_ptr<ChannelLink> link_;
  const std::int64_t id_;
};

// The reply of one page message, kept until the shell answers. Dropped unanswered, it is
// answered with an error so that the page's promise does not wait forever.
struct PendingReply {
  Application* app;
  WebKitScriptMessageReply* reply;
  JSCValue* message;  // its context makes the answer's value
  // Set once the two references are given back; tells the deleter in on_message and late answers
  // that nothing is left to do.
  bool answered = false;

  // To be called once, on the GUI thread: it ends by releasing the reply and the message it works
  // with, so callers test answered first where an answer may already have been given.
  void answer_now(const std::string& text) {
    JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    release();
  }
  void release() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(message);
    answered = true;
  }
};

// The page's reply text: bridge/error_code.h (an error carries its code beside the message).
std::string reply_text(const varnell_core::Result<std::string>& answer) {
  return varnell_core::bridge::bridge_reply_text(answer);
}

}  // namespace

// The state behind a WebWindow. The signal handlers hold its raw address, so it must stay where it
// is while they are connected. The widget pointers own nothing: GTK frees the widgets with the
// window, and gone() sets the pointers to null.
struct WebWindow::Impl {
  Application* app = nullptr;
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  std::shared_ptr<ChannelLink> link = std::make_shared<ChannelLink>();
  // Callbacks waiting for the next first paint; emptied when it comes.
  std::vector<std::function<void()>> first_paint;
  bool painted = false;
  // Set at the first finished load and cleared when the web process ends, so further loads in the
  // same process do not repeat the first-paint work.
  bool loaded = false;
  // Filled in by make_web_window once the owner exists and before the page is loaded, because the
  // message and load handlers use it.
  WebWindow* self = nullptr;
  WindowTrack track;
  // The web process's unasked ends: when the last one was, whether the reloaded page still
  // owes its notice, and the message bar shown after a second end within a minute.
  std::optional<std::int64_t> last_end_us;
  bool owes_notice = false;
  GtkWidget* failure_bar = nullptr;

  // Only forgets the widgets and does not destroy them. The link is cleared under its lock, so a
  // concurrent send either sees no view or has its text dropped with the queue. A second call
  // changes nothing.
  void gone() {
    {
      std::lock_guard lock(link->mutex);
      link->view = nullptr;
      link->queue.clear();
    }
    view = nullptr;
    window = nullptr;
    failure_bar = nullptr;
  }
};

namespace {

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto& impl = *static_cast<WebWindow::Impl*>(data);
  auto& handler = impl.app->impl().close;
  // Without a handler the window may close. In GTK, FALSE lets the default action destroy the
  // window and TRUE keeps it open.
  const bool allow = !handler || handler(impl.label);
  return allow ? FALSE : TRUE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto& impl = *static_cast<WebWindow::Impl*>(data);
  // Copied so that the argument of window_gone does not depend on impl, whose owner may be dropped
  // during that call.
  const std::string label = impl.label;
  impl.gone();
  impl.app->impl().window_gone(label);
}

// Navigation stays inside the embedded pages; no page opens a window.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // Other decisions, such as those on responses, are left to WebKit's default by returning FALSE;
  // TRUE says that the decision was made here.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // The URI is compared as a text prefix with the page origin; a request without a URI is refused.
  if (uri && std::string_view(uri).starts_with(kPageOrigin)) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

// Returning no widget tells WebKit that no new view is made for the request.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// Audio capture and the clipboard are allowed; every other permission is refused.
gboolean on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  bool allow = false;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    // A request for the microphone alone passes; one for the camera, or for both together, has the
    // video flag set and is refused.
    allow = webkit_user_media_permission_is_for_audio_device(media) &&
            !webkit_user_media_permission_is_for_video_device(media);
  } else if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
    allow = true;
  }
  if (allow) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

// Turns a page message into a call of the bridge handler. The answer may come long after this
// returns and from another thread, so reply and value are referenced in a PendingReply, whose last
// owner settles it. TRUE tells WebKit that the reply is taken care of.
gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto& impl = *static_cast<WebWindow::Impl*>(data);
  auto pending = std::shared_ptr<PendingReply>(
      new PendingReply{impl.app, webkit_script_message_reply_ref(reply),
                       static_cast<JSCValue*>(g_object_ref(value)), false},
      [](PendingReply* p) {
        // This runs on whichever thread drops the last owner, while the reply belongs to the GUI
        // thread, hence the post.
        if (!p->answered) {
          // Unanswered: refused on the GUI thread (or left to the process's end).
          auto posted = p->app->post([p] {
            p->answer_now(reply_text(fail("no answer")));
            delete p;
          });
          // From here the posted task owns p and deletes it; falling through as well would free it
          // twice.
          if (posted) return;
        }
        delete p;
      });
  // The page's promise is rejected at once when the message is not a string or no bridge handler
  // is set.
  if (!jsc_value_is_string(value) || !impl.app->impl().bridge) {
    pending->answer_now(reply_text(fail("invalid bridge message")));
    return TRUE;
  }
  char* text = jsc_value_to_string(value);
  std::string message(text ? text : "");
  g_free(text);
  Application* app = impl.app;
  // Moving pending out makes a second call of the same answer return without effect. If the answer
  // is destroyed without being called, its share goes with it and the deleter above sends the
  // refusal.
  BridgeReply answer = [app, pending](varnell_core::Result<std::string> result) mutable {
    auto reply_once = std::move(pending);
    if (!reply_once) return;
    std::string text = reply_text(result);
    (void)app->post([reply_once, text = std::move(text)] {
      // Tested on the GUI thread, where answered is also set, so two answers that were both posted
      // cannot both reply.
      if (!reply_once->answered) reply_once->answer_now(text);
    });
  };
  impl.app->impl().bridge(*impl.self, std::move(message), std::move(answer));
  return TRUE;
}

// 60 s in microseconds, the unit of g_get_monotonic_time. An end exactly 60 s after the previous
// one counts as a first end again.
constexpr std::int64_t kSecondEndWindowUs = 60'000'000;
constexpr std::string_view kReloadedNotice = "The view stopped unexpectedly and was reloaded.";
constexpr std::string_view kStoppedAgain =
    "The view stopped twice within a minute. Reload it when you are ready.";

// The reloaded page's notice: a status line of the shell's own over the page for 15 s. The
// text is an argument, never part of the script.
void show_reloaded_notice(WebKitWebView* view) {
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&args, "{sv}", "text",
                        g_variant_new_string(std::string(kReloadedNotice).c_str()));
  // textContent shows the text as plain characters, so nothing in it is read as markup. The
  // z-index is the largest 32-bit signed value, to keep the note above the page's own layers.
  webkit_web_view_call_async_javascript_function(
      view,
      "const note = document.createElement('div');"
      "note.setAttribute('role', 'status');"
      "note.dataset.viewReloaded = '';"
      "note.textContent = text;"
      "note.style.cssText = 'position:fixed;left:50%;top:16px;transform:translateX(-50%);"
      "z-index:2147483647;padding:10px 18px;border-radius:8px;background:#1f2937;color:#f9fafb;"
      "font:600 16px system-ui,sans-serif;box-shadow:0 4px 16px rgba(0,0,0,.45)';"
      "document.body.appendChild(note);"
      "setTimeout(() => note.remove(), 15000);",
      -1, g_variant_builder_end(&args), nullptr, nullptr, nullptr, nullptr, nullptr);
}

void on_reload_clicked(GtkButton*, gpointer data) {
  auto& impl = *static_cast<WebWindow::Impl*>(data);
  if (impl.failure_bar) gtk_widget_hide(impl.failure_bar);
  // Forgetting the last end gives the page a fresh start: after ends at 0 s and 20 s and a click
  // at 25 s, an end at 40 s is reloaded automatically again.
  impl.last_end_us.reset();
  if (impl.view) webkit_web_view_reload(impl.view);
}

// A message bar above the view, hidden until a second end within a minute.
GtkWidget* make_failure_bar(WebWindow::Impl& impl) {
  GtkWidget* bar = gtk_info_bar_new();
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar), GTK_MESSAGE_ERROR);
  GtkWidget* text = gtk_label_new(std::string(kStoppedAgain).c_str());
  gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar))), text);
  GtkWidget* reload = gtk_info_bar_add_button(GTK_INFO_BAR(bar), "Reload", GTK_RESPONSE_ACCEPT);
  g_signal_connect(reload, "clicked", G_CALLBACK(on_reload_clicked), &impl);
  // The order matters: show_all makes the label and button visible, hide takes back the bar alone,
  // and no_show_all then keeps the show_all in make_web_window from revealing it. A plain
  // gtk_widget_show on the bar is enough later.
  gtk_widget_show_all(bar);
  gtk_widget_hide(bar);
  gtk_widget_set_no_show_all(bar, TRUE);
  return bar;
}

std::string_view end_reason(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "exceeded its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "was ended";
  }
  // Reached only with a value that the enum does not name. The texts complete the log sentence
  // "its web process ...".
  return "ended";
}

// The page comes back once by itself; a second end within a minute waits for the driver's
// reload, so that a page that keeps crashing does not spin.
void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
  auto& impl = *static_cast<WebWindow::Impl*>(data);
  // An end requested through the API is no failure: it is neither counted nor followed by a
  // reload.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || !impl.view) return;
  const std::int64_t now = g_get_monotonic_time();
  // Measured from the previous end, not from the first: with ends at 10 s and 50 s the gap is 40
  // s, so the second one counts as again.
  const bool again = impl.last_end_us && now - *impl.last_end_us < kSecondEndWindowUs;
  impl.last_end_us = now;
  const std::string why(end_reason(reason));
  // Cleared so that the reloaded page passes through on_load_changed anew; callbacks registered
  // from now on wait for its first paint.
  impl.loaded = false;
  impl.painted = false;
  if (again) {
    // The bar already tells the user, so the page reloaded from it shows no notice.
    impl.owes_notice = false;
    varnell_core::log::warn(kDesktopLog, "web view " + impl.label + ": its web process " + why +
                                             " again within a minute; waiting for a reload");
    if (impl.failure_bar) gtk_widget_show(impl.failure_bar);
  } else {
    impl.owes_notice = true;
    varnell_core::log::warn(kDesktopLog,
                            "web view " + impl.label + ": its web process " + why + "; reloading");
    webkit_web_view_reload(impl.view);
  }
  // The last field is true when a reload was started here and false when it waits for the user.
  if (auto& handler = impl.app->impl().web_process) handler(WebProcessEnd{impl.label, why, !again});
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto& impl = *static_cast<WebWindow::Impl*>(data);
  // WebKit reports several stages for each load; only the first finished one since the window was
  // made or its web process ended is acted on.
  if (event != WEBKIT_LOAD_FINISHED || impl.loaded) return;
  impl.loaded = true;
  if (std::exchange(impl.owes_notice, false)) show_reloaded_notice(impl.view);
  // The first frame is drawn once two animation frames have passed after the load.
  WebWindow* self = impl.self;
  // evaluate wraps the expression in an async function, which is why await may be used here.
  self->evaluate(
      "await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))",
      [&impl, link = impl.link](varnell_core::Result<std::string>) {
        {
          // impl is held by reference and may already be freed when this runs. The link is held by
          // value, so it can still be asked, and impl is touched only after it shows a view.
          std::lock_guard lock(link->mutex);
          if (!link->view) return;  // the window went first
        }
        if (impl.painted) return;
        impl.painted = true;
        // The list is emptied before the calls and painted is already set, so a callback that
        // registers another one has it run at once and does not change the list being walked.
        for (auto& done : std::exchange(impl.first_paint, {})) done();
      });
}

// Carries the callback through WebKit's untyped data pointer. evaluate allocates it and
// evaluate_finished takes ownership, so it is freed on each way out.
struct EvaluateCall {
  std::function<void(varnell_core::Result<std::string>)> done;
};

void evaluate_finished(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<EvaluateCall> call(static_cast<EvaluateCall*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                          result, &error);
  if (!value) {
    std::string text = error ? error->message : "evaluation failed";
    if (error) g_error_free(error);
    call->done(fail(std::move(text)));
    return;
  }
  // The result is handed on as JSON: 1 + 1 arrives as "2". Undefined, or a value for which no JSON
  // comes back, arrives as "null" and not as an error.
  std::string json = "null";
  if (!jsc_value_is_undefined(value)) {
    if (char* text = jsc_value_to_json(value, 0)) {
      json = text;
      g_free(text);
    }
  }
  g_object_unref(value);
  call->done(std::move(json));
}

// Carries the target path and the callback from screenshot to snapshot_finished, which frees it.
struct SnapshotCall {
  std::string file;
  std::function<void(varnell_core::Result<std::pair<int, int>>)> done;
};

void snapshot_finished(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<SnapshotCall> call(static_cast<SnapshotCall*>(data));
  GError* error = nullptr;
  cairo_surface_t* surface =
      webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (!surface) {
    std::string text = error ? error->message : "snapshot failed";
    if (error) g_error_free(error);
    call->done(fail(std::move(text)));
    return;
  }
  // Read before the surface is destroyed, since they are the result reported on success.
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const cairo_status_t written = cairo_surface_write_to_png(surface, call->file.c_str());
  cairo_surface_destroy(surface);
  if (written != CAIRO_STATUS_SUCCESS)
    return call->done(fail("cannot write " + call->file + ": " + cairo_status_to_string(written)));
  call->done(std::pair(width, height));
}

// A see-through window clears what was drawn before: the view paints only what its page
// draws.
gboolean clear_window(GtkWidget*, cairo_t* cr, gpointer) {
  cairo_save(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  // SOURCE replaces the pixels, alpha included. With the default OVER operator, painting a fully
  // transparent colour would change nothing. The restore gives the children the usual operator
  // back, and FALSE lets them draw.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_restore(cr);
  return FALSE;
}

// The overlay's look (see WindowOptions); the defaults change nothing.
void apply_window_look(GtkWidget* window, WebKitWebView* view, const WindowOptions& o) {
  GtkWindow* gtk = GTK_WINDOW(window);
  if (o.transparent) {
    // A visual must be set before the window is realised, so this has to run before the window is
    // shown. On a screen without an RGBA visual the default one stays.
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window)))
      gtk_widget_set_visual(window, rgba);
    gtk_widget_set_app_paintable(window, TRUE);
    g_signal_connect(window, "draw", G_CALLBACK(clear_window), nullptr);
    // The view fills its own background too; unless that is clear as well, it would cover the
    // cleared window.
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view, &clear);
  }
  if (!o.decorated) gtk_window_set_decorated(gtk, FALSE);
  if (!o.resizable) gtk_window_set_resizable(gtk, FALSE);
  if (o.keep_above) gtk_window_set_keep_above(gtk, TRUE);
  if (o.skip_taskbar) {
    gtk_window_set_skip_taskbar_hint(gtk, TRUE);
    gtk_window_set_skip_pager_hint(gtk, TRUE);
  }
  if (!o.focus_on_map) gtk_window_set_focus_on_map(gtk, FALSE);
}

}  // namespace

// A window of a fixed area: its physical position and size divided by the window's scale
// factor, or the logical width × height where the window manager puts it.
void place_fixed_window(GtkWidget* window, const WindowOptions& o) {
  // GTK takes logical sizes. At scale 2 an area of 1921 × 1080 becomes 960 × 540: the division
  // drops the remainder, and the lower bound of 1 below catches a result of 0.
  const int scale = std::max(1, gtk_widget_get_scale_factor(window));
  int width = o.width;
  int height = o.height;
  if (o.area_size) {
    width = o.area_size->first / scale;
    height = o.area_size->second / scale;
  }
  width = std::max(1, width);
  height = std::max(1, height);
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  // A window that cannot be resized takes its size request.
  gtk_widget_set_size_request(window, width, height);
  if (o.area_position)
    gtk_window_move(GTK_WINDOW(window), o.area_position->first / scale,
                    o.area_position->second / scale);
}

// Assembles a window in a fixed order: scripts and settings first, because the view takes them at
// construction, then the window, its look and its handlers, then the owner, and the load last. The
// caller owns the result; dropping it destroys the window.
std::unique_ptr<WebWindow> make_web_window(Application& app, const WindowOptions& window_options) {
  auto impl = std::make_unique<WebWindow::Impl>();
  impl->app = &app;
  impl->label = window_options.label;
  impl->link->app = &app;

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (!window_options.init_script.empty()) {
    WebKitUserScript* script = webkit_user_script_new(
        window_options.init_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  // Without this option the page gets no bridge script and no message handler, so on_message is
  // not connected.
  if (window_options.bridge) {
    WebKitUserScript* script = webkit_user_script_new(
        std::string(bridge_script()).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    webkit_user_content_manager_register_script_message_handler_with_reply(
        content, std::string(kMessageHandler).c_str(), nullptr);
    const std::string signal =
        "script-message-with-reply-received::" + std::string(kMessageHandler);
    g_signal_connect(content, signal.c_str(), G_CALLBACK(on_message), impl.get());
  }

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_webaudio(settings, TRUE);
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  // Goes together with the autoplay policy below: sound may start without a click in the page.
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  if (app.impl().rendering == WebRendering::Cpu)
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  WebKitWebsitePolicies* policies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);

  // A view related to an open one shares its web process: no new process to start.
  WebWindow* related =
      window_options.related.empty() ? nullptr : app.window(window_options.related);
  // An unknown label or a window already gone leads to a view of its own in the application's
  // context. A related view takes the context of the one it is related to, so none is passed for
  // it.
  WebKitWebView* related_view = related ? related->impl_->view : nullptr;
  GtkWidget* view =
      related_view
          ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related_view,
                                    "user-content-manager", content, "settings", settings,
                                    "website-policies", policies, nullptr))
          : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.impl().context,
                                    "user-content-manager", content, "settings", settings,
                                    "website-policies", policies, nullptr));
  // The view holds its own references; these give back the ones from creation.
  g_object_unref(content);
  g_object_unref(settings);
  g_object_unref(policies);
  impl->view = WEBKIT_WEB_VIEW(view);
  // Needs no lock: channels come from WebWindow::channel, and the WebWindow does not exist yet.
  impl->link->view = impl->view;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  impl->window = window;
  gtk_window_set_title(GTK_WINDOW(window), window_options.title.c_str());
  if (window_options.area_size || !window_options.resizable) {
    place_fixed_window(window, window_options);
  } else {
    place_new_window(window, window_options.width, window_options.height);
  }
  // Has to come before the window is shown, because of the visual.
  apply_window_look(window, WEBKIT_WEB_VIEW(view), window_options);
  if (window_options.min_width > 0 || window_options.min_height > 0) {
    GdkGeometry hints{};
    hints.min_width = window_options.min_width;
    hints.min_height = window_options.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  impl->failure_bar = make_failure_bar(*impl);
  gtk_box_pack_start(GTK_BOX(column), impl->failure_bar, FALSE, FALSE, 0);
  // Only the view expands; the bar takes just its own height, and none while hidden.
  gtk_box_pack_start(GTK_BOX(column), view, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), column);

  // The pointer stays valid when impl is moved into the WebWindow below, since only its ownership
  // changes hands.
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), impl.get());
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), impl.get());
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), impl.get());
  g_signal_connect(view, "create", G_CALLBACK(on_create), impl.get());
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission), impl.get());
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), impl.get());
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                   impl.get());

  std::unique_ptr<WebWindow> out(new WebWindow(std::move(impl)));
  out->impl_->self = out.get();
  connect_window_tracking(*out);
  // Keeps the geometry of a borderless window from being saved as the normal one; see
  // keep_normal_geometry.
  if (!window_options.decorated) track_of(*out).decorated = false;
  if (window_options.visible) {
    gtk_widget_show_all(window);
  } else {
    // The contents are made visible under a hidden window, so that WebWindow::show needs to show
    // the top level only.
    gtk_widget_show_all(column);
  }
  webkit_web_view_load_uri(out->impl_->view,
                           (std::string(kPageOrigin) + window_options.page).c_str());
  return out;
}

WebWindow::WebWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// The handlers are disconnected before the window is destroyed, so on_destroy does not run and
// window_gone is not called from here. That is also why gone() is called directly. If the window
// went first, on_destroy has cleared the pointers and nothing is left to do.
WebWindow::~WebWindow() {
  if (impl_->window) {
    GtkWidget* window = impl_->window;
    g_signal_handlers_disconnect_by_data(window, impl_.get());
    g_signal_handlers_disconnect_by_data(impl_->view, impl_.get());
    impl_->gone();
    gtk_widget_destroy(window);
  }
}

const std::string& WebWindow::label() const { return impl_->label; }

std::shared_ptr<varnell_app::lib::state::EventChannel> WebWindow::channel(std::int64_t id) {
  return std::make_shared<GtkEventChannel>(impl_->link, id);
}

// Asks first: GTK sends a delete event, so the close handler may keep the window. destroy() below
// does not ask.
void WebWindow::close() {
  if (impl_->window) gtk_window_close(GTK_WINDOW(impl_->window));
}

void WebWindow::destroy() {
  if (impl_->window) gtk_widget_destroy(impl_->window);
}

// Runs one expression, not statements: a + b becomes "return (async () => (a + b))();", so await
// is allowed and a promise is waited for. done is called later from evaluate_finished, or before
// this returns if the view is gone.
void WebWindow::evaluate(std::string expression,
                         std::function<void(varnell_core::Result<std::string>)> done) {
  if (!impl_->view) return done(fail("the window is gone"));
  const std::string body = "return (async () => (" + expression + "))();";
  webkit_web_view_call_async_javascript_function(impl_->view, body.c_str(), -1, nullptr, nullptr,
                                                 nullptr, nullptr, evaluate_finished,
                                                 new EvaluateCall{std::move(done)});
}

void WebWindow::screenshot(std::filesystem::path file,
                           std::function<void(varnell_core::Result<std::pair<int, int>>)> done) {
  if (!impl_->view) return done(fail("the window is gone"));
  webkit_web_view_get_snapshot(impl_->view, WEBKIT_SNAPSHOT_REGION_VISIBLE,
                               WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr, snapshot_finished,
                               new SnapshotCall{file.string(), std::move(done)});
}

void WebWindow::send_delete_event() {
  if (!impl_->window) return;
  // There is no GDK window until the widget is realised; a window not shown so far gets no event.
  GdkWindow* gdk = gtk_widget_get_window(impl_->window);
  if (!gdk) return;
  GdkEvent* event = gdk_event_new(GDK_DELETE);
  // The event owns this reference and gdk_event_free drops it, so the GDK window outlasts a
  // destruction during the dispatch.
  event->any.window = GDK_WINDOW(g_object_ref(gdk));
  event->any.send_event = TRUE;
  gtk_main_do_event(event);  // may destroy the window
  gdk_event_free(event);
}

// The functions from here let other sources reach the Impl, which is defined only in this one. The
// widget is null once the window is gone, so callers must test it.
GtkWidget* toplevel_of(const WebWindow& window) { return window.impl_->window; }
WindowTrack& track_of(WebWindow& window) { return window.impl_->track; }
const WindowTrack& track_of(const WebWindow& window) { return window.impl_->track; }
Application& application_of(WebWindow& window) { return *window.impl_->app; }

// Runs done at once if the page has painted. Otherwise it is kept, and if the window goes before
// the paint it is dropped without being called.
void WebWindow::on_first_paint(std::function<void()> done) {
  if (impl_->painted) return done();
  impl_->first_paint.push_back(std::move(done));
}

}  // namespace varnell_app::desktop
