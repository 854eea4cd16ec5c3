#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace varnell_core::backup::archive {

inline constexpr std::string_view kPendingJournalName = "gt7.pending.json";
inline constexpr std::string_view kPendingJournalRefusal =
    "session writer has a pending journal; retry after saving completes";

// Succeeds while the session writer has no journal ("gt7.pending.json" of the data
// directory). An entry of that name of any kind refuses (a link is not followed);
// metadata that cannot be read for another reason than absence (ENOENT, ENOTDIR) fails with
// "cannot inspect session writer journal: " + the system's text. Changes nothing.
Status<> ensure_no_pending_journal(const std::filesystem::path& data_dir);

}  // namespace varnell_core::backup::archive
