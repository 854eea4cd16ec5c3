#pragma once

// The file family of request rows: `pick_open_path`, `open_recording`, `save_text_file`,
// `read_text_file` and `write_text_file` (dialogs, reading and writing the chosen files and
// importing recordings). Each suspends while its dialog or its job on the blocking pool runs.

#include <span>

namespace varnell_app::lib::requests {
struct NativeRow;
}  // namespace varnell_app::lib::requests

namespace varnell_app::native::files {

std::span<const varnell_app::lib::requests::NativeRow> files_requests();

}  // namespace varnell_app::native::files
