#pragma once

#include <filesystem>
#include <string_view>

// Removing names of the data directory without following any link: a link is removed
// itself, a folder with everything in it, walked by descriptors opened with O_NOFOLLOW so
// that a folder swapped for a link during the walk is never entered. Nothing outside the
// folder given is touched. Any thread.
namespace varnell_core::util {

// Removes `name` (one component) of `folder`: a file or a link, or a folder tree (at most
// 64 levels; deeper contents stay, and so do the folders holding them). 0, or the errno of
// the removal of `name` itself (ENOENT when there is none).
int remove_entry(const std::filesystem::path& folder, std::string_view name);

// Removes every name of `folder` that starts with `prefix` as remove_entry does
// ("settings.tmp" takes the safe writer's "settings.tmp-<hex>" and a plain "settings.tmp").
// 0, or the errno of the first removal that failed (the others are still tried).
int remove_entries_starting(const std::filesystem::path& folder, std::string_view prefix);

}  // namespace varnell_core::util
