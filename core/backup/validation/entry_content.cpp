/*
 * Decides from an entry's name whether its bytes need checking and which parser must accept them.
 * An archive entry is wrapped as a read callback, filtered by name, read once and handed to the
 * first matching check: pack, training file, version metadata, learned track, then plain JSON
 * document. The order of those tests matters because a name can fit several of them. Parsed values
 * are dropped and only the status goes back.
 */
#include "backup/validation/entry_content.h"

#include <span>
#include <vector>

#include "backup/archive/archive_names.h"
#include "backup/zip/entry_reading.h"
#include "codec/gzip.h"
#include "codec/utf8.h"
#include "documents/json_document.h"
#include "documents/version_info.h"
#include "json/json.h"
#include "track/geometry/track_record.h"
#include "track/pack/pack_document.h"
#include "track/world/world_document.h"
#include "training/training_file.h"

namespace varnell_core::backup::validation {
namespace {

constexpr std::string_view kPackFolder = "track-packs/";

bool is_gzip(std::string_view bytes) {
  // The length test keeps empty and one-byte content from being indexed past its end. The casts
  // matter where char is signed: 0x8B would otherwise compare as a negative number and never
  // match.
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
         static_cast<unsigned char>(bytes[1]) == 0x8B;
}

// A game's track pack or the world pack, gzip or plain; a gzip stream is inflated to at most
// kMaxCheckedEntryBytes, whatever it claims, and read in place (no second copy).
Status<> check_pack(std::string_view name, std::string content) {
  const std::string pack_fault = "invalid track pack " + std::string(name) + ": ";
  std::vector<std::uint8_t> inflated;
  // A view of `content` for a plain pack and of `inflated` for a gzip one; both live until the
  // function returns, so the parsers below can read through it.
  std::string_view text = content;
  if (is_gzip(content)) {
    const std::span<const std::uint8_t> stream(
        reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
    auto expanded = codec::gzip_inflate(stream, kMaxCheckedEntryBytes);
    if (!expanded) return fail(pack_fault + expanded.error());
    // A capped result holds only the start of the document, so it is refused here instead of
    // reaching a parser as truncated JSON.
    if (expanded->capped) return fail("expanded track pack exceeds 32 MiB: " + std::string(name));
    // Swapping with an empty temporary releases the buffer, which clear() need not do. From here
    // `stream` and the old `text` dangle, so `text` must be pointed at `inflated` before it is
    // read again.
    std::string().swap(content);  // the stored bytes are no longer needed
    inflated = std::move(expanded->bytes);
    text = {reinterpret_cast<const char*>(inflated.data()), inflated.size()};
  }
  if (!codec::is_valid_utf8(text)) return fail("track pack is not UTF-8: " + std::string(name));
  if (name == kWorldPackName) {
    auto pack = track::world::world_pack_from_json(text);
    if (!pack)
      return fail("invalid world pack " + std::string(name) + ": " +
                  json::json_error_text(pack.error()));
    if (!track::world::supported_world_pack(*pack))
      return fail("unsupported world pack format/version: " + std::string(name));
    return ok_status();
  }
  if (auto pack = track::pack::decode_track_pack(text); !pack)
    return fail(pack_fault + pack.error());
  return ok_status();
}

// Parsing and validation are separate steps, so a document that reads as a track can still be
// refused for its values; both failures carry the same prefix.
Status<> check_learned_track(std::string_view name, std::string_view content) {
  const std::string fault = "invalid track file " + std::string(name) + ": ";
  auto track = track::geometry::track_from_json(content);
  if (!track) return fail(fault + json::json_error_text(track.error()));
  if (auto valid = track::geometry::validate_track(*track); !valid)
    return fail(fault + valid.error());
  return ok_status();
}

}  // namespace

bool is_checked_entry(std::string_view name) {
  if (name.size() >= 5 && (name.ends_with(".json") || name.ends_with(".meta"))) return true;
  if (archive::is_settings_backup_name(name)) return true;
  // The marker may stand anywhere in the name: "dashboard-a.bak.2" is checked, "dashboard-a.txt"
  // is not.
  if (name.size() >= 9 && name.starts_with("dashboard"))
    return name.find(".bak") != std::string_view::npos;
  return name.size() >= kPackFolder.size() && name.starts_with(kPackFolder);
}

Status<> check_entry_content(std::string_view name, const EntryRead& read) {
  if (!is_checked_entry(name)) return ok_status();
  VARNELL_ASSIGN_OR_RETURN(std::string content, read(kMaxCheckedEntryBytes));
  // The folder is tested before any suffix, so "track-packs/a.meta" is checked as a pack and not
  // as version metadata.
  if (name.starts_with(kPackFolder)) return check_pack(name, std::move(content));
  if (name == training::kTrainingFileName) {
    if (auto goals = training::parse_training_data(content); !goals)
      return fail("invalid training data in backup: " + goals.error());
    return ok_status();
  }
  // Comes before the track test, so "tracks/a.meta" is read as version metadata rather than as a
  // learned track.
  if (name.ends_with(".meta")) {
    if (auto info = documents::version_info_from_json(content); !info)
      return fail("invalid version metadata " + std::string(name) + ": " +
                  json::json_error_text(info.error()));
    return ok_status();
  }
  if (name.starts_with("tracks/") || name.starts_with("tracks-"))
    return check_learned_track(name, content);
  // What remains are the other ".json" names, the settings copies and the dashboard copies, which
  // need only pass the general document check.
  if (auto valid = documents::check_json_document(content); !valid)
    return fail("invalid JSON document " + std::string(name) + ": " + valid.error());
  return ok_status();
}

Status<> check_backup_entry_content(const zip::ZipReader& reader, std::uint64_t index,
                                    std::string_view name) {
  // The callback borrows `reader` and `index` by reference, which holds because it is called, if
  // at all, before this call returns.
  return check_entry_content(
      name, [&](std::uint64_t limit) { return zip::read_archive_entry(reader, index, limit); });
}

}  // namespace varnell_core::backup::validation
