#pragma once

// The system services the shell's native requests reach through their seams: the file
// chooser (shown on the GUI thread while the asking job waits), the opener of addresses
// (the desktop's default handler, never a shell command) and the desktop notifications.
// Plain C++: the toolkit's headers stay in this folder's sources.

#include <memory>

#include "app/lib/state/dialog_seam.h"
#include "app/lib/state/link_seams.h"

namespace varnell_app::desktop {

class Application;

// Native file choosers of `app`: local files only, one filter, no title, parent or start
// folder. A dialog still open when the event loop ends answers none.
std::shared_ptr<varnell_app::lib::state::DialogSeam> native_dialogs(Application& app);

// Opens addresses with the desktop's default handler (GIO).
std::shared_ptr<varnell_app::lib::state::OpenerSeam> system_opener();

// Desktop notifications over the session bus, as the application "Varnell" (libnotify); the
// library's own text when no notification service answers.
std::shared_ptr<varnell_app::lib::state::NotifierSeam> system_notifier();

}  // namespace varnell_app::desktop
