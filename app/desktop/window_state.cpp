/*
 * Keeps each window's last geometry in memory and carries it to and from a JSON file. The
 * constructor fills the map from the file; the tracking calls then change memory alone, and
 * nothing reaches the disk until save(). Reading drops a bad entry and keeps its neighbours. The
 * tracking calls refuse what the reader would refuse, so an entry without a positive size does not
 * get into the map.
 */
#include "app/desktop/window_state.h"

#include <limits>
#include <utility>

#include "json/json.h"
#include "util/atomic_file.h"
#include "util/regular_file.h"

namespace varnell_app::desktop {

namespace json = varnell_core::json;

namespace {

// The range is checked in 64 bits before the cast, so 3000000000 is refused and does not wrap to a
// negative int. Positions pass the lowest int as `low`, since a monitor can lie left of or above
// the origin; sizes pass 1.
std::optional<int> whole(const json::Value& entry, std::string_view key, long long low) {
  if (!entry.contains(key) || !entry.at(key).is_number_integer()) return std::nullopt;
  const auto v = entry.at(key).get<std::int64_t>();
  if (v < low || v > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(v);
}

}  // namespace

std::map<std::string, SavedWindow, std::less<>> parse_window_state(std::string_view text) {
  std::map<std::string, SavedWindow, std::less<>> out;
  if (text.size() > kMaxWindowStateBytes) return out;
  auto parsed = json::parse(text);
  if (!parsed || !parsed->is_object()) return out;
  for (auto it = parsed->begin(); it != parsed->end(); ++it) {
    const json::Value& entry = it.value();
    if (!entry.is_object()) continue;
    const auto x = whole(entry, "x", std::numeric_limits<int>::min());
    const auto y = whole(entry, "y", std::numeric_limits<int>::min());
    const auto width = whole(entry, "width", 1);
    const auto height = whole(entry, "height", 1);
    // The four numbers are needed together, while a missing `maximised` only reads as false.
    if (!x || !y || !width || !height) continue;
    const bool maximised = entry.contains("maximised") && entry.at("maximised") == true;
    out.insert_or_assign(it.key(), SavedWindow{*x, *y, *width, *height, maximised});
  }
  return out;
}

std::string write_window_state(const std::map<std::string, SavedWindow, std::less<>>& windows) {
  json::Writer w;
  w.begin_object();
  for (const auto& [label, s] : windows) {
    w.key(label).begin_object();
    w.key("x").integer(s.x).key("y").integer(s.y);
    w.key("width").integer(s.width).key("height").integer(s.height);
    w.key("maximised").boolean(s.maximised).end_object();
  }
  return w.end_object().take();
}

WindowStateStore::WindowStateStore(std::filesystem::path data_dir)
    : file_(std::move(data_dir) / kWindowStateFile) {
  if (auto text = varnell_core::util::read_limited_file(file_, kMaxWindowStateBytes))
    windows_ = parse_window_state(*text);
}

std::optional<SavedWindow> WindowStateStore::saved(std::string_view label) const {
  std::lock_guard lock(mutex_);
  const auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  return it->second;
}

void WindowStateStore::track_geometry(std::string_view label, int x, int y, int width, int height) {
  // An empty size is ignored and the last good geometry stays; stored, it would make the reader
  // drop the whole entry at the next start.
  if (width <= 0 || height <= 0) return;
  std::lock_guard lock(mutex_);
  // try_emplace leaves an existing entry as it is, so its maximised flag survives a change of
  // geometry.
  auto [it, added] = windows_.try_emplace(std::string(label));
  it->second.x = x;
  it->second.y = y;
  it->second.width = width;
  it->second.height = height;
}

void WindowStateStore::track_maximised(std::string_view label, bool maximised) {
  std::lock_guard lock(mutex_);
  const auto it = windows_.find(label);
  // A label without geometry is passed over: an entry made here would have size 0 by 0.
  if (it != windows_.end()) it->second.maximised = maximised;
}

varnell_core::Status<> WindowStateStore::save() {
  // The text is built under the lock and written after its release, so tracking calls do not wait
  // for the disk.
  std::string text;
  {
    std::lock_guard lock(mutex_);
    text = write_window_state(windows_);
  }
  return varnell_core::util::write_file_atomic(file_, text, 1);
}

}  // namespace varnell_app::desktop
