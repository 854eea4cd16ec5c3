#pragma once

// The pit wall's pane windows: every page but the online one opens in a window of its own,
// labelled "pane-" and the page, at most one per label.

#include <string>
#include <string_view>

#include "app/lib/state/windows_seam.h"
#include "bridge/bridge.h"

namespace varnell_app::native::windows {

inline constexpr std::string_view kLogTarget = "varnell_app_lib::native";
inline constexpr std::string_view kPanePrefix = "pane-";
inline constexpr std::string_view kUnknownPage = "unknown page";
inline constexpr std::string_view kNoWindow = "no window";
inline constexpr std::string_view kDefaultTitle = "Varnell";
inline constexpr std::size_t kMaxTitleChars = 60;
inline constexpr int kPaneWidth = 1280, kPaneHeight = 800;
inline constexpr int kPaneMinWidth = 420, kPaneMinHeight = 320;

// One of the nine pages a pane may show (byte for byte).
bool is_pane_page(std::string_view page);

// The title without control characters, cut after 60 kept characters; "Varnell" when nothing
// is left.
std::string pane_title(std::string_view title);

// "window.__VARNELL_WINDOW__ = " + the page as a JSON string + ";".
std::string pane_init_script(std::string_view page);

// `open_window`: an open pane of that label is brought forward (restored, shown, focused,
// failures ignored); otherwise its window is built on the GUI thread and the label answered at
// once. "unknown page"; the toolkit's text when the GUI loop has ended.
varnell_core::bridge::BridgeOutcome open_pane_window(varnell_app::lib::state::WindowsSeam* windows,
                                                     std::string_view page, std::string_view title);

// On the GUI thread: creates the pane and restores its saved geometry; a window that cannot
// be made is only logged ("pit wall: L could not open: …").
void build_pane_window(varnell_app::lib::state::WindowsSeam& windows, const std::string& label,
                       const std::string& title, const std::string& init_script);

// The page names of the open panes, in no particular order.
std::vector<std::string> pane_pages(varnell_app::lib::state::WindowsSeam* windows);

}  // namespace varnell_app::native::windows
