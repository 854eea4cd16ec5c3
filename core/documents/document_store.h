#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "model/game_id.h"

// The settings ("settings.json", one copy kept) and the dashboard of each game
// (dashboard_file_name, five copies) in the data directory, stored byte for byte as sent.
// Each save holds the data directory's lock around its write, so two saves of one document,
// in one process or two, never mix their copies. Any thread.
namespace varnell_core::documents {

inline constexpr std::string_view kSettingsFileName = "settings.json";
inline constexpr unsigned kSettingsCopies = 1;
inline constexpr unsigned kDashboardCopies = 5;
inline constexpr std::string_view kRefusingInvalidJson = "refusing to save invalid JSON: ";

// The settings' text, or its newest valid copy; none without one.
std::optional<std::string> load_app_settings(const std::filesystem::path& data_dir);
// The game's dashboard text, or its newest valid copy; none without one.
std::optional<std::string> load_document(const std::filesystem::path& data_dir, model::GameId game);

// Invalid JSON: the reader's message with its position, nothing written. Else the
// operating system's text when the lock or the write fails (the stored text stays).
Status<> save_app_settings(const std::filesystem::path& data_dir, std::string_view json);
// The same for the game's dashboard, an invalid text refused with kRefusingInvalidJson
// before the reader's message.
Status<> save_document(const std::filesystem::path& data_dir, model::GameId game,
                       std::string_view json);

}  // namespace varnell_core::documents
