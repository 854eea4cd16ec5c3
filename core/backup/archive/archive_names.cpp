/*
 * Decides by name alone what may belong to a backup. check_backup_path first refuses names that
 * could lead outside a folder or hold odd bytes, then looks for a match in the allowlist, so the
 * allowlist helpers see names already known to be plain. The size limits and the counters work
 * apart from that gate: they go by prefixes and suffixes and accept names the gate would refuse.
 * The one thing kept between calls is the table of dashboard names, built at first use.
 */
#include "backup/archive/archive_names.h"

#include <array>
#include <optional>

#include "documents/dashboard_file_name.h"
#include "model/game_id.h"

namespace varnell_core::backup::archive {
namespace {

constexpr std::string_view kUnsafe = "unsafe archive path: ";
constexpr std::string_view kNotAllowed = "archive path is not an allowlisted app-data name: ";

// Plain ranges, so the locale has no say and bytes of multi-byte UTF-8 characters count as neither
// letter nor digit.
bool is_ascii_alnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// U+0000-U+001F and U+007F as bytes, U+0080-U+009F as their UTF-8 form C2 80-C2 9F.
bool has_control_character(std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Where char is signed, a byte such as 0xC3 would be negative without the cast and pass for a
    // control character below 0x20.
    const auto b = static_cast<unsigned char>(name[i]);
    if (b < 0x20 || b == 0x7F) return true;
    // C2 also leads printable characters: C2 A9 passes, C2 85 does not.
    if (b == 0xC2 && i + 1 < name.size()) {
      const auto next = static_cast<unsigned char>(name[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

// Whether every '/'-separated piece passes `keep` (a trailing '/' leaves an empty last
// piece).
template <class Keep>
bool every_piece(std::string_view path, Keep&& keep) {
  // "a//b" yields "a", "" and "b", and an empty path yields one empty piece, so a `keep` that
  // refuses empty pieces refuses both.
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    const std::string_view piece = path.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (!keep(piece)) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

// Neither empty nor "." nor "..".
bool plain_piece(std::string_view piece) { return !piece.empty() && piece != "." && piece != ".."; }

bool segments_are_plain(std::string_view name) { return every_piece(name, plain_piece); }

bool is_safe_name(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  // Windows reads a backslash as a separator and a colon as a drive or stream mark, so a name
  // holding either could mean another place there.
  if (name.find('\\') != std::string_view::npos || name.find(':') != std::string_view::npos)
    return false;
  return !has_control_character(name) && segments_are_plain(name);
}

// The remainder of `name` below a per-game folder: "<base>/" for gt7, "<base>-<game id>/"
// for the nine others.
std::optional<std::string_view> per_game_folder_rest(std::string_view name, std::string_view base) {
  // With base "tracks", "tracks/a.json" gives "a.json", while "tracksx/a.json" and a "tracks-"
  // name with an unknown id give nothing. The remainder may still contain '/'; the callers' file
  // name checks refuse it.
  if (!name.starts_with(base)) return std::nullopt;
  name.remove_prefix(base.size());
  if (name.starts_with('/')) return name.substr(1);
  if (!name.starts_with('-')) return std::nullopt;
  name.remove_prefix(1);
  const std::size_t slash = name.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view id = name.substr(0, slash);
  // Starts at 1 because the game at index 0 has the folder without a suffix; its id after the '-'
  // is not accepted.
  for (std::size_t i = 1; i < model::kGameCount; ++i)
    if (model::kGameIdTexts[i] == id) return name.substr(slash + 1);
  return std::nullopt;
}

// 1 to 20 digits, then ".json" or ".meta".
bool is_version_file_name(std::string_view name) {
  if (!name.ends_with(".json") && !name.ends_with(".meta")) return false;
  // Both endings are 5 bytes long, so one subtraction serves either.
  const std::string_view digits = name.substr(0, name.size() - 5);
  // Bounds the length, not the value: twenty nines pass, though they do not fit in 64 bits.
  if (digits.empty() || digits.size() > kMaxVersionDigits) return false;
  for (char c : digits)
    if (!is_digit(c)) return false;
  return true;
}

bool is_track_pack_name(std::string_view rest) {
  if (rest == "world.json.gz") return true;
  if (!rest.ends_with(".json.gz")) return false;
  // 8 is the length of ".json.gz". What is left must equal a game id exactly, here including the
  // one at index 0.
  const std::string_view id = rest.substr(0, rest.size() - 8);
  for (std::string_view game : model::kGameIdTexts)
    if (game == id) return true;
  return false;
}

const std::array<std::string, model::kGameCount>& dashboard_names() {
  // Built once, at the first call, which C++ makes safe between threads; the returned reference
  // stays valid afterwards.
  static const auto kNames = [] {
    std::array<std::string, model::kGameCount> out;
    for (std::size_t i = 0; i < model::kGameCount; ++i)
      out[i] = documents::dashboard_file_name(model::all_game_ids()[i]);
    return out;
  }();
  return kNames;
}

bool is_allowlisted(std::string_view name) {
  if (name == kDatabaseName || name == kManifestName || name == "settings.json" ||
      name == "training.json" || is_settings_backup_name(name))
    return true;
  // The offsets 11 here and 12 below are the lengths of the prefixes just matched. Recordings may
  // lie in subfolders, as in "recordings/a/b.gt7rec", but their characters are held to a narrower
  // set than is_safe_name allows.
  if (name.starts_with("recordings/")) {
    const std::string_view rest = name.substr(11);
    return rest.ends_with(".gt7rec") && is_safe_relative_path(rest);
  }
  if (name.starts_with("track-packs/")) return is_track_pack_name(name.substr(12));
  // Once the folder matches, the file name check is the final answer; without a match the later
  // tests still run.
  if (const auto rest = per_game_folder_rest(name, "tracks")) return is_track_file_name(*rest);
  if (const auto rest = per_game_folder_rest(name, "versions")) return is_version_file_name(*rest);
  if (name.starts_with("dashboard"))
    for (const std::string& document : dashboard_names())
      if (name == document || is_document_backup_name(name, document)) return true;
  return false;
}

}  // namespace

// Safety comes first, so a name that fails both tests is reported as unsafe: "../x" gets the first
// message, "x" the second.
Status<> check_backup_path(std::string_view name) {
  if (!is_safe_name(name)) return fail(std::string(kUnsafe).append(name));
  if (!is_allowlisted(name)) return fail(std::string(kNotAllowed).append(name));
  return ok_status();
}

bool is_settings_backup_name(std::string_view name) {
  // "settings.bak" is 12 bytes; testing the size first is what makes name[12] a valid index.
  return name.size() == 13 && name.starts_with("settings.bak") && name[12] >= '1' &&
         name[12] <= '5';
}

bool is_document_backup_name(std::string_view name, std::string_view base) {
  const std::size_t slash = base.rfind('/');
  const std::size_t component = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = base.rfind('.');
  // A '.' in an earlier folder or at the start of the last component is no extension: "a.b/c" has
  // copies like "a.b/c.bak1".
  const bool has_extension = dot != std::string_view::npos && dot > component;
  const std::string_view stem = has_extension ? base.substr(0, dot) : base;
  // For "dashboard.json" the stem has 9 bytes, so a copy such as "dashboard.bak3" has 14. The size
  // test guards the substr and back() calls after it.
  return name.size() == stem.size() + 5 && name.starts_with(stem) &&
         name.substr(stem.size(), 4) == ".bak" && name.back() >= '1' && name.back() <= '5';
}

bool is_safe_relative_path(std::string_view path) {
  return every_piece(path, [](std::string_view part) {
    if (!plain_piece(part) || part.size() > kMaxPathComponentBytes) return false;
    for (char c : part)
      if (!is_ascii_alnum(c) && c != '-' && c != '.' && c != '_') return false;
    return true;
  });
}

bool is_track_file_name(std::string_view name) {
  if (!name.ends_with(".json")) return false;
  const std::string_view stem = name.substr(0, name.size() - 5);
  if (stem.empty() || stem.size() > kMaxTrackStemBytes) return false;
  // Neither '.' nor '/' is allowed in the stem, so "a.b.json" and files in subfolders are refused.
  for (char c : stem)
    if (!is_ascii_alnum(c) && c != '-' && c != '_') return false;
  return true;
}

std::uint64_t entry_size_limit(std::string_view name) {
  if (name == "training.json") return kTrainingLimit;
  if (name.starts_with("recordings/")) return kRecordingLimit;
  if (name.starts_with("settings.") || name.starts_with("dashboard") ||
      name.starts_with("tracks/") || name.starts_with("tracks-") || name.starts_with("versions/") ||
      name.starts_with("versions-") || name.starts_with("track-packs/"))
    return kDocumentLimit;
  return kOtherEntryLimit;
}

bool counts_as_dashboard(std::string_view name) {
  return name == "dashboard.json" ||
         (name.size() >= 10 && name.starts_with("dashboard-") && name.ends_with(".json"));
}

bool counts_as_track(std::string_view name) {
  return name.size() >= 7 && (name.starts_with("tracks/") || name.starts_with("tracks-"));
}

// The ".meta" files are not counted, so "versions/7.json" with "versions/7.meta" counts once.
bool counts_as_version(std::string_view name) {
  return name.size() >= 9 && (name.starts_with("versions/") || name.starts_with("versions-")) &&
         name.ends_with(".json");
}

namespace {

// A name listed twice counts twice, and an empty list gives 0.
template <class Predicate>
std::uint64_t count_names(std::span<const std::string> names, Predicate counts) {
  std::uint64_t n = 0;
  for (const std::string& name : names)
    if (counts(name)) ++n;
  return n;
}

}  // namespace

std::uint64_t count_dashboard_entries(std::span<const std::string> names) {
  return count_names(names, counts_as_dashboard);
}

std::uint64_t count_track_entries(std::span<const std::string> names) {
  return count_names(names, counts_as_track);
}

std::uint64_t count_version_entries(std::span<const std::string> names) {
  return count_names(names, counts_as_version);
}

}  // namespace varnell_core::backup::archive
