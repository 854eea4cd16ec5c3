/*
 * Runs the GUI side of the program: a web context whose pages are answered by the assets callback,
 * a map of windows by label, and a queue that carries jobs from other threads to the GUI thread.
 * `create` sets up the toolkit and the context, `open_window` fills the map, and `run` holds the
 * toolkit's loop until the last window goes or `quit` is called. The queue and the map each have
 * their own mutex, and jobs, window building and window deletion happen with them released. Once
 * `run` returns, posting is refused for good.
 */
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <utility>

#include "app/desktop/application_impl.h"
#include "app/desktop/desktop.h"
#include "app/desktop/scheme.h"
#include "app/desktop/window_state.h"
#include "log/log.h"

namespace varnell_app::desktop {

namespace {

using varnell_core::fail;

// Every request of the scheme: the asset with its MIME type and the security policy, or
// the error "no such asset".
void answer_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& impl = *static_cast<Application::Impl*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // A null address is looked up as the empty one, so the callback gets a valid view in either
  // case.
  auto asset = impl.options.assets(uri ? std::string_view(uri) : std::string_view());
  if (!asset) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, asset.error().c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The text moves to the heap because it is read after this function has returned. The byte
  // block's free function deletes the string, so nothing here may.
  auto* bytes = new std::string(std::move(asset->first));
  GBytes* body = g_bytes_new_with_free_func(
      bytes->data(), bytes->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, bytes);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_content_type(response, asset->second.c_str());
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", impl.options.csp.c_str());
  soup_message_headers_append(headers, "Content-Type", asset->second.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  // Drops only this function's own references: the response keeps the stream and the stream keeps
  // the bytes, so the text lives until the response is let go.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(body);
}

// Takes the whole queue in one swap and runs it unlocked, so a job may itself post. The flag is
// cleared under the same lock, so such a post schedules a new drain: with A and B queued and A
// posting C, this call runs A and B, and C waits for the next idle source.
gboolean drain_posted(gpointer data) {
  auto& impl = *static_cast<Application::Impl*>(data);
  std::deque<std::function<void()>> jobs;
  {
    std::lock_guard lock(impl.post_mutex);
    jobs.swap(impl.posted);
    impl.drain_scheduled = false;
  }
  for (auto& job : jobs) job();
  return G_SOURCE_REMOVE;
}

// No job runs once the loop has ended. The jobs still queued are dropped outside the lock:
// what they hold may post on its way out (and is then refused).
void end_posting(Application::Impl& impl) {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(impl.post_mutex);
    // Set under the same lock as the swap, so no post can slip a job in between. A drain source
    // still pending then finds an empty queue.
    impl.ended = true;
    dropped.swap(impl.posted);
  }
}

// WebKit's GPU path on a software GL costs several cores for what its CPU path draws faster.
// The reason is logged with the first window: the log's file opens after the application.
WebRendering choose_rendering(std::string& reason) {
  const char* forced_text = std::getenv(std::string(kWebRenderingVariable).c_str());
  const std::string_view forced = forced_text ? forced_text : "";
  // A forced choice needs no probe.
  const std::optional<std::string> renderer = forced == "gpu" || forced == "cpu"
                                                  ? std::optional<std::string>("forced")
                                                  : probe_gl_renderer();
  const WebRendering chosen = choose_web_rendering(renderer, forced);
  // For a GPU choice the reason stays empty, which `open_window` reads as nothing to log.
  if (chosen == WebRendering::Cpu)
    reason = (renderer ? "GL renderer \"" + *renderer + "\"" : std::string("no GL")) +
             ": the web views draw on the CPU";
  return chosen;
}

}  // namespace

// Takes the window out of the map at once, which frees its label, and leaves the object itself to
// an idle source. A label that is no longer in the map is ignored.
void Application::Impl::window_gone(const std::string& label) {
  std::unique_ptr<WebWindow> gone;
  bool last = false;
  {
    std::lock_guard lock(windows_mutex);
    auto it = windows.find(label);
    if (it == windows.end()) return;
    gone = std::move(it->second);
    windows.erase(it);
    last = windows.empty() && opened_any;
  }
  // Deleted after the toolkit's destroy signal has run to its end.
  g_idle_add(
      [](gpointer p) {
        delete static_cast<WebWindow*>(p);
        return G_SOURCE_REMOVE;
      },
      gone.release());
  // `run_until` turns the loop without `gtk_main`, and `running` keeps this from quitting a main
  // loop that was not entered. With two windows open, the first to go leaves `last` false and the
  // second ends the loop.
  if (last && running) gtk_main_quit();
}

Application::Application() : impl_(std::make_unique<Impl>()) {}

// The order matters: posting ends first, then the timer goes, then the windows, and last the web
// context, whose scheme callback points at the impl.
Application::~Application() {
  end_posting(*impl_);
  if (impl_->size_watch) g_source_remove(impl_->size_watch);
  // The windows leave the map before they are destroyed, so a `window_gone` call on the way finds
  // no label and returns, and the mutex is not held while their destructors run.
  std::map<std::string, std::unique_ptr<WebWindow>, std::less<>> windows;
  {
    std::lock_guard lock(impl_->windows_mutex);
    windows.swap(impl_->windows);
  }
  windows.clear();
  // Idle sources that still point at the impl would outlive it: none is left once the
  // queue is ended and the loop no longer runs.
  for (int i = 0; i < 10'000 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
  if (impl_->context) g_object_unref(impl_->context);
}

varnell_core::Result<std::unique_ptr<Application>> Application::create(ApplicationOptions options) {
  if (!gtk_init_check(nullptr, nullptr)) return fail(std::string(kNoDisplay));
  std::unique_ptr<Application> app(new Application());
  // The impl lives on the heap, so the address given to the scheme callback below stays good when
  // the Application passes to its owner.
  Impl& impl = *app->impl_;
  impl.rendering = choose_rendering(impl.rendering_reason);
  impl.gui_thread = std::this_thread::get_id();
  impl.options = std::move(options);
  if (!impl.options.assets) impl.options.assets = scheme_asset;
  // Read from `impl.options`, since the parameter has been moved from by now.
  const std::string data = (impl.options.web_data_dir / "data").string();
  const std::string cache = (impl.options.web_data_dir / "cache").string();
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  impl.context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  webkit_web_context_set_cache_model(impl.context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  const std::string scheme(kSchemeName);
  webkit_web_context_register_uri_scheme(impl.context, scheme.c_str(), answer_scheme_request, &impl,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(impl.context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  return app;
}

void Application::set_bridge_handler(BridgeHandler handler) { impl_->bridge = std::move(handler); }
void Application::set_close_handler(CloseHandler handler) { impl_->close = std::move(handler); }
void Application::set_web_process_handler(WebProcessHandler handler) {
  impl_->web_process = std::move(handler);
}

// The label is checked first and the window added last, with the lock released while it is built:
// the mutex is not recursive, so building code that asked for a label or window would deadlock
// under it. Opening on the GUI thread only keeps another thread from taking the label in the gap.
varnell_core::Result<WebWindow*> Application::open_window(const WindowOptions& window_options) {
  {
    std::lock_guard lock(impl_->windows_mutex);
    if (impl_->windows.contains(window_options.label))
      return fail("a window with this label exists");
  }
  if (!impl_->rendering_reason.empty())
    varnell_core::log::info(kDesktopLog, std::exchange(impl_->rendering_reason, {}));
  auto window = make_web_window(*this, window_options);
  WebWindow* raw = window.get();
  std::lock_guard lock(impl_->windows_mutex);
  impl_->windows.emplace(window_options.label, std::move(window));
  impl_->opened_any = true;
  return raw;
}

// The map keeps ownership and the lock ends with this call, so the pointer is good only on the GUI
// thread, where windows are deleted, and only until that window goes.
WebWindow* Application::window(std::string_view label) {
  std::lock_guard lock(impl_->windows_mutex);
  const auto it = impl_->windows.find(label);
  return it == impl_->windows.end() ? nullptr : it->second.get();
}

std::vector<std::string> Application::labels() const {
  std::lock_guard lock(impl_->windows_mutex);
  std::vector<std::string> out;
  for (const auto& [label, window] : impl_->windows) out.push_back(label);
  return out;
}

bool Application::exists(std::string_view label) const {
  std::lock_guard lock(impl_->windows_mutex);
  return impl_->windows.contains(label);
}

varnell_core::Status<> Application::post(std::function<void()> job) {
  std::lock_guard lock(impl_->post_mutex);
  if (impl_->ended) return fail(std::string(kLoopEnded));
  impl_->posted.push_back(std::move(job));
  // One idle source serves many posts: three jobs posted before a drain add one source, and that
  // drain runs all three. The default priority puts it ahead of the toolkit's redraws.
  if (!impl_->drain_scheduled) {
    impl_->drain_scheduled = true;
    g_idle_add_full(G_PRIORITY_DEFAULT, drain_posted, impl_.get(), nullptr);
  }
  return varnell_core::Unit{};
}

void Application::run() {
  impl_->running = true;
  bool any = false;
  {
    std::lock_guard lock(impl_->windows_mutex);
    any = !impl_->windows.empty();
  }
  // Without a window the loop is not entered, as no closing window would come to end it. Jobs
  // still queued are then dropped unrun.
  if (any) gtk_main();
  impl_->running = false;
  end_posting(*impl_);
}

bool Application::run_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The loop blocks until work comes (a posted job wakes it at once); a tick every 5 ms
  // lets `done` and the limit be looked at meanwhile.
  const guint tick = g_timeout_add(
      5, [](gpointer) { return gboolean(G_SOURCE_CONTINUE); }, nullptr);
  bool finished = true;
  // `done` is asked before the clock, so a zero limit still answers true when the condition
  // already holds. The limit is looked at between iterations, so a long job can overrun it.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      finished = false;
      break;
    }
    g_main_context_iteration(nullptr, TRUE);
  }
  g_source_remove(tick);
  return finished;
}

void Application::set_window_state(std::shared_ptr<WindowStateStore> store) {
  impl_->window_state = std::move(store);
}

std::shared_ptr<WindowStateStore> Application::window_state() const { return impl_->window_state; }

void Application::restore_window_state(std::string_view label) {
  if (!impl_->window_state) return;
  const auto saved = impl_->window_state->saved(label);
  WebWindow* target = window(label);
  if (!saved || !target) return;
  GtkWidget* gtk = toplevel_of(*target);
  // Placed before maximising, so the saved size is the one the window goes back to when
  // unmaximised.
  place_saved_window(gtk, saved->x, saved->y, saved->width, saved->height);
  if (saved->maximised) gtk_window_maximize(GTK_WINDOW(gtk));
}

bool Application::on_gui_thread() const { return std::this_thread::get_id() == impl_->gui_thread; }

void Application::quit() {
  // Outside `gtk_main` the call does nothing, and it is not remembered for a later `run`.
  if (impl_->running && gtk_main_level() > 0) gtk_main_quit();
}

}  // namespace varnell_app::desktop
