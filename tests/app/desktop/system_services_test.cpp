// The desktop's file chooser, opener and notifier against the real toolkit on the private
// display and session bus.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "app/desktop/desktop.h"
#include "app/desktop/desktop_services.h"
#include "support/paths.h"
#include "support/x_display.h"

// Last: the X headers define macros (Status, None) that other headers use as names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <gtk/gtk.h>

namespace {

namespace desktop = varnell_app::desktop;
namespace state = varnell_app::lib::state;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Gives null when the application cannot be created. The expectation only records the error text
// and lets the function return, so a caller has to assert on the pointer before using it.
std::unique_ptr<desktop::Application> make_app(const fs::path& web_dir) {
  desktop::ApplicationOptions options;
  options.web_data_dir = web_dir;
  auto app = desktop::Application::create(std::move(options));
  EXPECT_TRUE(app) << app.error();
  return app ? std::move(app).value() : nullptr;
}

// The open file chooser's window, once it is mapped.
GtkWidget* shown_chooser() {
  // The list belongs to the caller but the widgets in it do not, so only the list is freed and the
  // returned pointer holds no reference of its own. With two mapped choosers the later one in the
  // list would win.
  GList* all = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* it = all; it; it = it->next) {
    auto* widget = static_cast<GtkWidget*>(it->data);
    if (GTK_IS_FILE_CHOOSER(widget) && gtk_widget_get_mapped(widget)) found = widget;
  }
  g_list_free(all);
  return found;
}

TEST(NativeDialogs, TheRealChooserShowsOneFilterAndEscapeCancelsIt) {
  ASSERT_TRUE(varnell_test::shared_x_display().error().empty())
      << varnell_test::shared_x_display().error();
  // The chooser's settings in memory: dconf's link to the private bus would end the process
  // when the bus stops at exit.
  ::setenv("GSETTINGS_BACKEND", "memory", 1);
  varnell_test::TempDir temp;
  auto app = make_app(temp / "web");
  ASSERT_TRUE(app);
  // The loop runs only while a window is open or run_until pumps it.
  auto dialogs = desktop::native_dialogs(*app);
  state::DialogRequest request;
  request.save = true;
  request.filter_name = "Laps";
  request.ext = "csv";
  request.default_name = "laps.csv";
  // The call blocks until the dialog is answered, and the dialog needs this thread to pump its
  // loop, so the call has to run on another one. The future's destructor waits for that thread,
  // and it is declared after the request and the dialogs, which therefore outlive the call.
  auto answer = std::async(std::launch::async, [&] { return dialogs->choose(request); });

  GtkWidget* chooser = nullptr;
  ASSERT_TRUE(app->run_until([&] { return (chooser = shown_chooser()) != nullptr; }, 20s));
  GtkFileChooser* as_chooser = GTK_FILE_CHOOSER(chooser);
  EXPECT_EQ(gtk_file_chooser_get_action(as_chooser), GTK_FILE_CHOOSER_ACTION_SAVE);
  ASSERT_NE(gtk_file_chooser_get_filter(as_chooser), nullptr);
  EXPECT_STREQ(gtk_file_filter_get_name(gtk_file_chooser_get_filter(as_chooser)), "Laps");
  // The list is a fresh copy whose filters still belong to the chooser, so only its cells are
  // freed.
  GSList* filters = gtk_file_chooser_list_filters(as_chooser);
  EXPECT_EQ(g_slist_length(filters), 1u);
  g_slist_free(filters);
  gchar* name = gtk_file_chooser_get_current_name(as_chooser);
  EXPECT_STREQ(name, "laps.csv");
  g_free(name);
  EXPECT_TRUE(gtk_file_chooser_get_local_only(as_chooser));
  // A predicate that is never true turns run_until into a pump of fixed length, and its result
  // means nothing here.
  app->run_until([] { return false; }, 500ms);  // drawn

  // The variable holds the path of the PNG to write. Without it the step is skipped, and a failed
  // capture or save does not fail the test.
  if (const char* shot = std::getenv("VARNELL_CHOOSER_SCREENSHOT")) {
    GdkWindow* window = gtk_widget_get_window(chooser);
    GdkPixbuf* pixels = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                                   gdk_window_get_height(window));
    if (pixels) {
      gdk_pixbuf_save(pixels, shot, "png", nullptr, nullptr);
      g_object_unref(pixels);
    }
  }

  Display* x = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  // XTest keys go to whichever window holds the X input focus, so the chooser must have it before
  // Escape is sent. XSync waits until the server has handled the request, and the short pump after
  // it lets GTK take in the focus event.
  XSetInputFocus(x, GDK_WINDOW_XID(gtk_widget_get_window(chooser)), RevertToParent, CurrentTime);
  XSync(x, False);
  app->run_until([] { return false; }, 200ms);
  XTestFakeKeyEvent(x, XKeysymToKeycode(x, XK_Escape), True, CurrentTime);
  XTestFakeKeyEvent(x, XKeysymToKeycode(x, XK_Escape), False, CurrentTime);
  XFlush(x);
  // A zero wait only polls the future. The loop has to keep turning meanwhile, because the dialog
  // handles the key and closes on this thread.
  ASSERT_TRUE(
      app->run_until([&] { return answer.wait_for(0s) == std::future_status::ready; }, 10s));
  EXPECT_EQ(answer.get(), std::nullopt);
}

// A private handler of https addresses that writes each address it is given to a file.
struct RecordingHandler {
  varnell_test::TempDir temp;
  fs::path record = temp / "opened.txt";

  // Builds a data folder with a desktop entry and a config folder that makes this entry the
  // default for https, and only then points the XDG variables at them. The home and the
  // system-wide variables name the same folders, so no handler installed on the machine is picked
  // instead.
  RecordingHandler() {
    const fs::path script = temp / "record.sh";
    varnell_test::write_file(script,
                             "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record.string() + "'\n");
    ::chmod(script.c_str(), 0700);
    fs::create_directories(temp / "data" / "applications");
    varnell_test::write_file(
        temp / "data" / "applications" / "varnell-test-recorder.desktop",
        "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + script.string() +
            " %u\nMimeType=x-scheme-handler/https;\nNoDisplay=true\n");
    fs::create_directories(temp / "config");
    varnell_test::write_file(temp / "config" / "mimeapps.list",
                             "[Default Applications]\n"
                             "x-scheme-handler/https=varnell-test-recorder.desktop\n");
    // Before GIO first reads them in this process.
    ::setenv("XDG_DATA_HOME", (temp / "data").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (temp / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (temp / "config").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (temp / "config").c_str(), 1);
    ::unsetenv("XDG_CURRENT_DESKTOP");
    ::setenv("GIO_USE_VFS", "local", 1);
  }

  // Polls, as the handler runs in a process of its own and may write after the opener has
  // returned: 100 rounds of 50 ms, about 5 s. Gives the whole text once it has at least the wanted
  // number of line ends. A file that still has too few lines by then also gives the placeholder
  // text.
  std::string opened(std::size_t lines) {
    for (int i = 0; i < 100; ++i) {
      std::error_code ignored;
      if (fs::exists(record, ignored)) {
        const std::string text = varnell_test::read_file(record);
        if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= lines)
          return text;
      }
      std::this_thread::sleep_for(50ms);
    }
    return "(nothing opened)";
  }
};

// GIO reads the XDG folders once a process: ctest runs this test in a process of its own.
TEST(SystemOpener, TheDefaultHandlerGetsTheAddressUnchanged) {
  RecordingHandler handler;
  auto opener = desktop::system_opener();
  // The capitals in the host, the default port, the %20 and the fragment are what a tidying URL
  // parser would rewrite or drop, so an equal text shows that none did.
  const std::string address = "https://VARNELL.example:443/en/login?q=a%20b#top";
  EXPECT_EQ(opener->open_address(address), std::nullopt);
  EXPECT_EQ(handler.opened(1), address + "\n");
  const auto refused = opener->open_address("varnell-no-such-scheme:x");
  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused->empty());
}

// A notification service of our own on the private session bus: it answers the calls
// libnotify makes and keeps every Notify it gets.
class FakeNotificationService {
 public:
  struct Seen {
    std::string app, title, body;
  };

  // Returns once the name is owned, the attempt has failed or 10 s have passed, so a test checks
  // owned() first. The thread starts in the body because thread_ is declared first and serve uses
  // the members after it.
  FakeNotificationService() {
    thread_ = std::thread([this] { serve(); });
    std::unique_lock lock(mutex_);
    ready_.wait_for(lock, 10s, [this] { return owned_ || failed_; });
  }
  ~FakeNotificationService() {
    if (loop_) g_main_loop_quit(loop_);
    thread_.join();
  }
  bool owned() {
    std::lock_guard lock(mutex_);
    return owned_;
  }
  std::vector<Seen> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  // GDBus checks incoming calls and replies against this description, and the argument positions
  // that on_call reads follow its order.
  static constexpr const char* kInterface =
      "<node><interface name='org.freedesktop.Notifications'>"
      "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
      "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
      "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/>"
      "<arg type='i' direction='in'/><arg type='u' direction='out'/></method>"
      "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
      "<method name='GetServerInformation'><arg type='s' direction='out'/>"
      "<arg type='s' direction='out'/><arg type='s' direction='out'/><arg type='s' "
      "direction='out'/></method>"
      "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
      "</interface></node>";

  // Runs on the service's thread. Each branch replies, as a caller without a reply would wait for
  // its timeout.
  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                      const gchar* method, GVariant* params, GDBusMethodInvocation* call,
                      gpointer self_data) {
    auto* self = static_cast<FakeNotificationService*>(self_data);
    const std::string name = method;
    if (name == "Notify") {
      const gchar *app = nullptr, *icon = nullptr, *title = nullptr, *body = nullptr;
      guint32 replaces = 0;
      g_variant_get_child(params, 0, "&s", &app);
      g_variant_get_child(params, 1, "u", &replaces);
      g_variant_get_child(params, 2, "&s", &icon);
      g_variant_get_child(params, 3, "&s", &title);
      g_variant_get_child(params, 4, "&s", &body);
      {
        // The entry is stored before the reply is sent, so a caller that has its answer already
        // finds it in seen(). The borrowed strings are copied here, as they live only as long as
        // params.
        std::lock_guard lock(self->mutex_);
        self->seen_.push_back({app, title, body});
      }
      g_dbus_method_invocation_return_value(call, g_variant_new("(u)", 1u));
    } else if (name == "GetCapabilities") {
      const gchar* caps[] = {"body", nullptr};
      g_dbus_method_invocation_return_value(call, g_variant_new("(^as)", caps));
    } else if (name == "GetServerInformation") {
      g_dbus_method_invocation_return_value(call,
                                            g_variant_new("(ssss)", "fake", "varnell", "1", "1.2"));
    } else {
      g_dbus_method_invocation_return_value(call, nullptr);
    }
  }

  // Holds the whole life of the connection. The context becomes the thread's default before
  // anything is registered, so the method and name callbacks are dispatched by the loop below.
  void serve() {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    // A connection of its own, not the process's shared one, so that closing it at the end leaves
    // the shared one open.
    GDBusConnection* bus =
        address
            ? g_dbus_connection_new_for_address_sync(
                  address,
                  static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                  nullptr, nullptr, &error)
            : nullptr;
    g_free(address);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
    static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
    guint object = bus ? g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications",
                                                           node->interfaces[0], &vtable, this,
                                                           nullptr, nullptr)
                       : 0;
    guint owner = 0;
    if (object) {
      // The object is registered before the name is asked for, so whoever sees the name finds the
      // object. Both callbacks need the running loop, so loop_ is set by the time owned_ turns
      // true. The second callback also reports a name that could not be had.
      owner = g_bus_own_name_on_connection(
          bus, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
          [](GDBusConnection*, const gchar*, gpointer data) {
            auto* self = static_cast<FakeNotificationService*>(data);
            std::lock_guard lock(self->mutex_);
            self->owned_ = true;
            self->ready_.notify_all();
          },
          [](GDBusConnection*, const gchar*, gpointer data) {
            auto* self = static_cast<FakeNotificationService*>(data);
            std::lock_guard lock(self->mutex_);
            self->failed_ = true;
            self->ready_.notify_all();
          },
          this, nullptr);
    } else {
      // No loop will run to report this, and without the signal the constructor would wait its
      // full 10 s.
      std::lock_guard lock(mutex_);
      failed_ = true;
      ready_.notify_all();
    }
    if (error) g_error_free(error);
    loop_ = g_main_loop_new(context, FALSE);
    if (object) g_main_loop_run(loop_);
    // Undone in reverse order: name, object, connection.
    if (owner) g_bus_unown_name(owner);
    if (object) g_dbus_connection_unregister_object(bus, object);
    if (bus) {
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
    }
    g_dbus_node_info_unref(node);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  std::thread thread_;
  std::atomic<GMainLoop*> loop_{nullptr};
  std::mutex mutex_;
  std::condition_variable ready_;
  // Guarded by mutex_, like seen_.
  bool owned_ = false, failed_ = false;
  std::vector<Seen> seen_;
};

TEST(SystemNotifier, ANotificationReachesTheServiceAsVarnell) {
  ASSERT_TRUE(varnell_test::shared_x_display().error().empty());
  FakeNotificationService service;
  ASSERT_TRUE(service.owned());
  auto notifier = desktop::system_notifier();
  EXPECT_EQ(notifier->show("Lap 3", "1:42.315, a personal best"), std::nullopt);
  EXPECT_EQ(notifier->show("Fuel", ""), std::nullopt);
  const auto seen = service.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].app, "Varnell");
  EXPECT_EQ(seen[0].title, "Lap 3");
  EXPECT_EQ(seen[0].body, "1:42.315, a personal best");
  EXPECT_EQ(seen[1].body, "");
}

// No service is started here. The bus name in the text shows that the library's own error reaches
// the caller.
TEST(SystemNotifier, WithoutAServiceTheLibrarysTextIsTheAnswer) {
  ASSERT_TRUE(varnell_test::shared_x_display().error().empty());
  auto notifier = desktop::system_notifier();
  const auto failed = notifier->show("Lap 3", "body");
  ASSERT_TRUE(failed);
  EXPECT_NE(failed->find("org.freedesktop.Notifications"), std::string::npos) << *failed;
}

}  // namespace
