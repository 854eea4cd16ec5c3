#pragma once

#include <filesystem>
#include <mutex>

// One lock per learned-track folder, process-wide. The engine's library and the libraries that
// requests load for themselves save into the same folders through the same temporary name
// ("json.tmp"); every save holds its folder's lock, so two writes of one file never interleave
// and a request can re-read a file and change it without losing a newer engine save.
namespace varnell_core::track::library {

// The lock of the folder (the same for every spelling of one path), held until the returned
// guard goes. Locks are never freed: there are a dozen folders per data directory at most.
// Never take another lock while holding it.
std::unique_lock<std::mutex> lock_track_folder(const std::filesystem::path& folder);

}  // namespace varnell_core::track::library
