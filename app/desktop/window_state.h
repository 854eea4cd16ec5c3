#pragma once

// The windows' size, position and maximised state between runs: "window-state.json" in the
// data directory, one entry per label. Visibility, decorations and full screen are never
// kept; the size and position are the window's last ones while neither full screen,
// maximised nor undecorated. Plain C++; any thread (one lock).

#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace varnell_app::desktop {

inline constexpr std::string_view kWindowStateFile = "window-state.json";
inline constexpr std::size_t kMaxWindowStateBytes = 64u << 10;

struct SavedWindow {
  int x = 0, y = 0;
  int width = 0, height = 0;
  bool maximised = false;
  friend bool operator==(const SavedWindow&, const SavedWindow&) = default;
};

// The file's text read back: every entry with whole-number fields in range and positive
// sizes; anything else (unreadable, too large, not an object) is none.
std::map<std::string, SavedWindow, std::less<>> parse_window_state(std::string_view text);
std::string write_window_state(const std::map<std::string, SavedWindow, std::less<>>& windows);

class WindowStateStore {
 public:
  // Reads the file once (at most 64 KiB; unreadable: nothing saved).
  explicit WindowStateStore(std::filesystem::path data_dir);

  // What was saved for `label` when the program started, or since.
  std::optional<SavedWindow> saved(std::string_view label) const;
  // The window's normal geometry (not full screen, maximised or undecorated) as it is now.
  void track_geometry(std::string_view label, int x, int y, int width, int height);
  void track_maximised(std::string_view label, bool maximised);

  // Writes every window's entry through the safe writer; the writer's text on failure.
  varnell_core::Status<> save();

 private:
  const std::filesystem::path file_;
  mutable std::mutex mutex_;
  std::map<std::string, SavedWindow, std::less<>> windows_;
};

}  // namespace varnell_app::desktop
