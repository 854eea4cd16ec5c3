#pragma once

// The paths the user chose in the shell's own dialogs: only these may be read or written
// by request afterwards. Compared as whole texts, byte for byte, exactly as the dialog
// reported them; never removed; empty at every start.

#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace varnell_app::lib::state {

// Two sets, each under its own lock held for one insert or one look-up; any thread.
class FileAccess {
 public:
  // A path chosen in an open dialog (or a recording's location chosen to import).
  void record_readable_path(std::string_view path);
  // A path chosen in a save dialog.
  void record_writable_path(std::string_view path);
  bool is_readable_path(std::string_view path);
  bool is_writable_path(std::string_view path);

 private:
  std::mutex readable_mutex_;
  std::set<std::string, std::less<>> readable_;
  std::mutex writable_mutex_;
  std::set<std::string, std::less<>> writable_;
};

}  // namespace varnell_app::lib::state
