/*
 * Opens addresses through GIO and shows notifications through libnotify. Both calls return none on
 * success and an error text on failure, with error_text preferring the library's own message.
 */
#include <gio/gio.h>
#include <libnotify/notify.h>

#include <mutex>

#include "app/desktop/desktop_services.h"

namespace varnell_app::desktop {

namespace state = varnell_app::lib::state;

namespace {

// Takes ownership of error, which may be null; the message is copied before the error is freed.
std::string error_text(GError* error, std::string_view otherwise) {
  std::string text = error && error->message ? error->message : std::string(otherwise);
  if (error) g_error_free(error);
  return text;
}

class SystemOpener final : public state::OpenerSeam {
 public:
  std::optional<std::string> open_address(const std::string& address) override {
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) return std::nullopt;
    return error_text(error, "the address could not be opened");
  }
};

// libnotify keeps one connection for the process and is not safe to call from two threads.
class SystemNotifier final : public state::NotifierSeam {
 public:
  std::optional<std::string> show(const std::string& title, const std::string& body) override {
    std::lock_guard lock(mutex_);
    // Started on first use. A failed start is tried again at the next call.
    if (!notify_is_initted() && !notify_init("Varnell"))
      return std::string("the notification library did not start");
    NotifyNotification* note =
        notify_notification_new(title.c_str(), body.empty() ? nullptr : body.c_str(), nullptr);
    GError* error = nullptr;
    const bool shown = notify_notification_show(note, &error);
    // Released before the result is looked at, so both outcomes free it; error is a separate
    // object and stays valid.
    g_object_unref(note);
    if (shown) return std::nullopt;
    return error_text(error, "the notification could not be shown");
  }

 private:
  std::mutex mutex_;
};

}  // namespace

std::shared_ptr<state::OpenerSeam> system_opener() { return std::make_shared<SystemOpener>(); }

std::shared_ptr<state::NotifierSeam> system_notifier() {
  return std::make_shared<SystemNotifier>();
}

}  // namespace varnell_app::desktop
