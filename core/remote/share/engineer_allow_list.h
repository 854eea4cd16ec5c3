#pragma once

// What an engineer may ask of the driver's app over the link: the request methods (the rows
// of the request table marked for engineers, and the two this module answers itself) and,
// inside `engine_command`, the engine commands. Names compare byte for byte.

#include <array>
#include <span>
#include <string_view>

namespace varnell_core::remote::share {

inline constexpr std::string_view kRemoteMessage = "remote_message";
inline constexpr std::string_view kRemoteScreen = "remote_screen";
inline constexpr std::string_view kEngineCommand = "engine_command";
inline constexpr std::string_view kSaveDocument = "save_document";

// The engine command types an engineer may send, in the order they are checked.
inline constexpr std::array<std::string_view, 10> kEngineerCommands = {
    "requestSnapshot", "setReference",  "setStoredReference", "setSectors",      "resetSession",
    "startRecording",  "stopRecording", "trackRename",        "trackSetSectors", "trackDuplicate",
};

// A row of the request table marked for engineers, or remote_message or remote_screen.
bool engineer_method_allowed(std::string_view method);
bool engineer_command_allowed(std::string_view type);
// engine_command and save_document: they change the driver's data or session, so they take
// an app-data write permit first.
bool engineer_method_writes(std::string_view method);

// Every allowed method: the table's marked rows in its order, then the two of this module.
std::span<const std::string_view> engineer_methods();

}  // namespace varnell_core::remote::share
