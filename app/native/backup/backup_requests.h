#pragma once

// The backup family of request rows: `backup_export`, `backup_preview`, `backup_restore` and
// `backup_discard`. Each reads its parameters, asks for its dialog (export and preview), takes
// or discards a held preview, and waits for its job on the blocking pool; the answer is the
// job's, unchanged. "backup unavailable while following a driver" for all four while the app
// follows a driver, before anything is read; the reading error's text, with no dialog shown;
// a cancelled dialog answers {"saved":false} (export) or null (preview); `backup_discard`
// answers null. None blocks the worker or holds a lock while it waits.

#include <span>

namespace varnell_app::lib::requests {
struct NativeRow;
}  // namespace varnell_app::lib::requests

namespace varnell_app::native::backup {

std::span<const varnell_app::lib::requests::NativeRow> backup_requests();

}  // namespace varnell_app::native::backup
