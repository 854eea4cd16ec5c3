/*
 * Opens pages in windows of their own and finds them again by label. `open_pane_window` checks the
 * page, then either brings the existing window forward or posts `build_pane_window` to the GUI
 * thread. Its answer can therefore arrive before the window exists, and a failed creation shows up
 * only in the log. No list of panes is kept here: `pane_pages` works it out from the window
 * labels.
 */
#include "app/native/windows/pane_windows.h"

#include <array>

#include "json/json.h"
#include "log/log.h"
#include "util/unicode.h"

namespace varnell_app::native::windows {

namespace state = varnell_app::lib::state;
using varnell_core::bridge::BridgeOutcome;

namespace {

// The array size must match the number of names: a spare slot would hold an empty string, and
// `is_pane_page` would then accept an empty page.
constexpr std::array<std::string_view, 9> kPanePages = {"dashboard", "editor",   "sessions",
                                                        "analysis",  "tools",    "tracks",
                                                        "engineer",  "settings", "inspector"};

}  // namespace

bool is_pane_page(std::string_view page) {
  for (std::string_view known : kPanePages)
    if (page == known) return true;
  return false;
}

std::string pane_title(std::string_view title) {
  std::string cleaned = varnell_core::util::drop_controls_and_cut(title, kMaxTitleChars);
  return cleaned.empty() ? std::string(kDefaultTitle) : cleaned;
}

// The JSON writer quotes and escapes the page, so the text stays one string literal: editor gives
// window.__VARNELL_WINDOW__ = "editor";
std::string pane_init_script(std::string_view page) {
  return "window.__VARNELL_WINDOW__ = " + varnell_core::json::Writer().string(page).take() + ";";
}

// The page is checked before it becomes part of a label, so "editor" leads to "pane-editor" and an
// unlisted name never reaches the window layer. For a pane that is already open, `title` is not
// used.
BridgeOutcome open_pane_window(state::WindowsSeam* windows, std::string_view page,
                               std::string_view title) {
  if (!is_pane_page(page)) return BridgeOutcome::failure(std::string(kUnknownPage));
  if (!windows) return BridgeOutcome::failure(std::string(kNoWindow));
  const std::string label = std::string(kPanePrefix) + std::string(page);
  const auto answer = [&label] {
    return BridgeOutcome::answer(varnell_core::json::Value::object({{"label", label}}));
  };
  if (windows->exists(label)) {
    (void)windows->unminimise(label);
    (void)windows->show(label);
    (void)windows->focus(label);
    return answer();
  }
  // The task may run after this call has returned, so it owns its label, title and script.
  // `windows` is captured as a plain pointer and must outlive the task.
  auto posted =
      windows->post([windows, label, cleaned = pane_title(title), script = pane_init_script(page)] {
        build_pane_window(*windows, label, cleaned, script);
      });
  if (!posted) return BridgeOutcome::failure(std::move(posted).error());
  return answer();
}

void build_pane_window(state::WindowsSeam& windows, const std::string& label,
                       const std::string& title, const std::string& init_script) {
  state::NewWindow wanted;
  wanted.label = label;
  // `pane_title` never returns empty text; this covers callers that pass a title of their own.
  wanted.title = title.empty() ? std::string(kDefaultTitle) : title;
  wanted.init_script = init_script;
  wanted.width = kPaneWidth;
  wanted.height = kPaneHeight;
  wanted.min_width = kPaneMinWidth;
  wanted.min_height = kPaneMinHeight;
  auto created = windows.create(wanted);
  if (!created) {
    varnell_core::log::warn(kLogTarget,
                            "pit wall: " + label + " could not open: " + created.error());
    return;
  }
  // Needs the window to exist, as it is addressed by label; hence only after a successful
  // `create`.
  windows.restore_state(label);
  varnell_core::log::info(kLogTarget, "pit wall: " + label + " opened");
}

// Strips the prefix again, so "pane-tools" gives "tools"; other windows are passed over. Without a
// window seam the list is empty.
std::vector<std::string> pane_pages(state::WindowsSeam* windows) {
  std::vector<std::string> pages;
  if (!windows) return pages;
  for (const std::string& label : windows->labels())
    if (label.size() >= kPanePrefix.size() && label.starts_with(kPanePrefix))
      pages.push_back(label.substr(kPanePrefix.size()));
  return pages;
}

}  // namespace varnell_app::native::windows
