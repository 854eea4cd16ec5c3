/*
 * Shows a GTK file chooser on the GUI thread and blocks the asking thread until it is answered.
 * NativeDialogs::choose posts show_chooser, on_response puts the result into a shared
 * PendingAnswer, and the waiting thread wakes to take it. The wait also checks regularly that the
 * event loop still takes jobs, since a response can come only from there. choose must therefore
 * not be called on the GUI thread, which it would block.
 */
#include <gtk/gtk.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "app/desktop/desktop.h"
#include "app/desktop/desktop_services.h"

namespace varnell_app::desktop {

namespace state = varnell_app::lib::state;

namespace {

// One dialog's answer, set once by the GUI thread (or left unset when the job never ran).
struct PendingAnswer {
  std::mutex mutex;
  std::condition_variable set;
  bool done = false;
  std::optional<std::string> chosen;

  // The first answer stands and later ones are ignored.
  void give(std::optional<std::string> answer) {
    std::lock_guard lock(mutex);
    if (done) return;
    chosen = std::move(answer);
    done = true;
    set.notify_all();
  }
};

// Made by show_chooser and deleted in on_response. It carries the chooser's owning reference,
// needed because showing a native dialog does not keep it alive.
struct ChooserCall {
  GtkFileChooserNative* chooser;
  std::shared_ptr<PendingAnswer> answer;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* call = static_cast<ChooserCall*>(data);
  std::optional<std::string> chosen;
  // Cancelling or closing the dialog leaves chosen empty, as does a selection without a local file
  // name.
  if (response == GTK_RESPONSE_ACCEPT) {
    if (gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      chosen = std::string(file);
      g_free(file);
    }
  }
  call->answer->give(std::move(chosen));
  g_object_unref(call->chooser);
  delete call;
}

// On the GUI thread.
void show_chooser(const state::DialogRequest& request, std::shared_ptr<PendingAnswer> answer) {
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      nullptr, nullptr, request.save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
      nullptr, nullptr);
  GtkFileChooser* as_chooser = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_local_only(as_chooser, TRUE);
  gtk_file_chooser_set_select_multiple(as_chooser, FALSE);
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, request.filter_name.c_str());
  // An ext of "json" gives the pattern "*.json", so ext comes without its dot.
  gtk_file_filter_add_pattern(filter, ("*." + request.ext).c_str());
  gtk_file_chooser_add_filter(as_chooser, filter);  // takes the floating reference
  if (request.save) {
    gtk_file_chooser_set_do_overwrite_confirmation(as_chooser, TRUE);
    if (request.default_name)
      gtk_file_chooser_set_current_name(as_chooser, request.default_name->c_str());
  }
  auto* call = new ChooserCall{chooser, std::move(answer)};
  g_signal_connect(chooser, "response", G_CALLBACK(on_response), call);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

class NativeDialogs final : public state::DialogSeam {
 public:
  explicit NativeDialogs(Application& app) : app_(app) {}

  std::optional<std::string> choose(const state::DialogRequest& request) override {
    // Shared, so that a dialog outliving this call still has somewhere to put its answer.
    auto answer = std::make_shared<PendingAnswer>();
    // A job dropped unrun leaves the answer unset: the loop check below ends the wait.
    if (!app_.post([request, answer] { show_chooser(request, answer); })) return std::nullopt;
    std::unique_lock lock(answer->mutex);
    while (
        !answer->set.wait_for(lock, std::chrono::milliseconds(250), [&] { return answer->done; })) {
      // Released while posting, so that on_response can give its answer meanwhile.
      lock.unlock();
      const bool loop_ended = !app_.post([] {});
      lock.lock();
      // done is read again because the answer may have arrived while the lock was released; it
      // then wins over the ended loop.
      if (loop_ended && !answer->done) return std::nullopt;
    }
    return std::move(answer->chosen);
  }

 private:
  Application& app_;
};

}  // namespace

std::shared_ptr<state::DialogSeam> native_dialogs(Application& app) {
  return std::make_shared<NativeDialogs>(app);
}

}  // namespace varnell_app::desktop
