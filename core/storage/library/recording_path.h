#pragma once

#include <filesystem>
#include <string_view>

// Where session recordings may lie. The `recording_path` column of "gt7.db" is outside
// input: a crafted or restored database may name any file, so nothing removes, replaces
// or exports a recording before its stored path passes this test.
namespace varnell_core::storage::library {

// The folder of the data directory that holds the session recordings.
inline constexpr std::string_view kRecordingsFolderName = "recordings";
std::filesystem::path recordings_folder(const std::filesystem::path& data_dir);

// Whether `path` names an entry below `recordings`: it begins with the folder's components,
// each compared whole ("recordings-old/x" is outside), and goes on with at least one plain
// name: no root, no "." or ".." step, no empty name (a trailing separator) and no NUL byte
// (the system call would end the path there). Purely lexical: nothing on disk is read.
bool recording_path_in_folder(const std::filesystem::path& recordings,
                              const std::filesystem::path& path);

}  // namespace varnell_core::storage::library
