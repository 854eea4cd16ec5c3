/*
 * Converts the manifest between JSON text and records. For reading, walk_record turns a key or an
 * array position into a field index, and a callback stores the value under that index; the
 * manifest reader calls the counts and entries readers for its nested values. The name tables, the
 * callbacks' cases and the required lists therefore share one numbering and must change together.
 * Writing uses separate forms near the end, so a new field has to be added on both sides.
 */
#include "backup/archive/manifest.h"

#include <array>
#include <bitset>

#include "backup/archive/archive_names.h"
#include "backup/database/backup_json.h"
#include "json/record_form.h"

namespace varnell_core::backup::archive {
namespace {

enum class ArrayForm : std::uint8_t {
  AllValues,  // fewer values than fields: "invalid length N, expected <what> with M elements"
  MayStop,    // the values not given keep their defaults
};

struct Shape {
  std::string_view expected;  // "struct BackupManifest"
  std::span<const std::string_view> names;
  ArrayForm array_form;
};

// Sizes the bitset, whose operator[] does no range check; the static_assert below holds the larger
// name tables to it.
constexpr std::size_t kMaxFields = 16;
using Seen = std::bitset<kMaxFields>;

// json::fail_at takes a node, so a blank one carries the offset in its `end`.
[[noreturn]] void fail_at_offset(std::uint32_t end, std::string message) {
  json::Node at;
  at.end = end;
  json::fail_at(at, std::move(message));
}

// Walks one record in document order, handing each known field's value to `read_field`
// (index, node) as it comes, and gives the fields that were present.
template <class ReadField>
Seen walk_record(const json::Node& node, const Shape& shape, ReadField&& read_field) {
  Seen seen;
  const std::size_t count = shape.names.size();
  if (node.is_object()) {
    for (const json::NodeMember& member : node.members) {
      std::size_t index = 0;
      while (index < count && shape.names[index] != member.key.view()) ++index;
      // An unknown key leaves no trace in `seen`, so repeating it is no fault.
      if (index == count) continue;
      if (seen[index]) fail_at_offset(member.key_end, "duplicate field `" + member.key + "`");
      seen[index] = true;
      read_field(index, member.value);
    }
    return seen;
  }
  if (!node.is_array()) json::fail_type(node, shape.expected);
  const std::size_t given = node.items.size();
  // Stops at the shorter of the two lengths: surplus values are not read, and fields past the end
  // of a short array stay unseen.
  for (std::size_t i = 0; i < given && i < count; ++i) {
    seen[i] = true;
    read_field(i, node.items[i]);
  }
  // Tested after the values are read, so a value of the wrong type is reported ahead of the
  // length. An entry given as two good strings and numbers fails with "invalid length 2, expected
  // struct BackupEntry with 3 elements".
  if (given < count && shape.array_form == ArrayForm::AllValues)
    json::fail_at(node, "invalid length " + std::to_string(given) + ", expected " +
                            std::string(shape.expected) + " with " + std::to_string(count) +
                            " elements");
  // Placed just past the last value the record takes, where the next one begins.
  if (given > count) fail_at_offset(node.items[count - 1].end + 1, "trailing characters");
  return seen;
}

// "missing field `x`" at the closing brace for the first field of `required` (declaration
// order) that was not given.
void require_fields(const json::Node& node, const Shape& shape, const Seen& seen,
                    std::span<const std::size_t> required) {
  // Matters for objects only: the shapes passed here are AllValues, and walk_record has already
  // refused their short arrays.
  for (std::size_t index : required)
    if (!seen[index])
      json::fail_at(node, "missing field `" + std::string(shape.names[index]) + "`");
}

using backup::database::kBackupCountNumbers;

// The counts' keys: the numbers', then the settings flag's.
constexpr std::array<std::string_view, kBackupCountNumbers.size() + 1> count_names() {
  std::array<std::string_view, kBackupCountNumbers.size() + 1> names{};
  for (std::size_t i = 0; i < kBackupCountNumbers.size(); ++i)
    names[i] = kBackupCountNumbers[i].key;
  names.back() = backup::database::kBackupSettingsKey;
  return names;
}
// A named constant because kCountsShape holds just a span over it.
constexpr auto kCountNames = count_names();
// As an array, [3,2] sets the first two counts and leaves the others at their defaults.
constexpr Shape kCountsShape{"struct BackupCounts", kCountNames, ArrayForm::MayStop};

// Positions here are the case numbers in read_backup_entry and the order of the array form.
constexpr std::string_view kEntryNames[] = {"path", "size", "sha256"};
constexpr Shape kEntryShape{"struct BackupEntry", kEntryNames, ArrayForm::AllValues};
constexpr std::size_t kEntryRequired[] = {0, 1, 2};

constexpr std::string_view kManifestNames[] = {"format",     "version",       "id",     "createdMs",
                                               "appVersion", "schemaVersion", "counts", "files"};
constexpr Shape kManifestShape{"struct BackupManifest", kManifestNames, ArrayForm::AllValues};
// Leaves out 6, "counts": an object may omit it and keep the defaults, while the array form still
// needs eight values.
constexpr std::size_t kManifestRequired[] = {0, 1, 2, 3, 4, 5, 7};

static_assert(std::size(kCountNames) <= kMaxFields && std::size(kManifestNames) <= kMaxFields);

BackupEntry read_backup_entry(const json::Node& node) {
  BackupEntry entry;
  const Seen seen = walk_record(node, kEntryShape, [&](std::size_t index, const json::Node& v) {
    switch (index) {
      case 0: entry.path = json::as_string(v); break;
      case 1: entry.size = json::as_u64(v); break;
      default: entry.sha256 = json::as_string(v); break;
    }
  });
  require_fields(node, kEntryShape, seen, kEntryRequired);
  return entry;
}

// Nested readers throw straight through this one, so a fault inside "counts" or "files" is
// reported before a field missing from the manifest itself.
BackupManifest read_manifest_node(const json::Node& node) {
  BackupManifest manifest;
  const Seen seen = walk_record(node, kManifestShape, [&](std::size_t index, const json::Node& v) {
    switch (index) {
      case 0: manifest.format = json::as_string(v); break;
      case 1: manifest.version = json::as_u32(v); break;
      case 2: manifest.id = json::as_string(v); break;
      case 3: manifest.createdMs = json::as_i64(v); break;
      case 4: manifest.appVersion = json::as_string(v); break;
      case 5: manifest.schemaVersion = json::as_i64(v); break;
      case 6: manifest.counts = read_backup_counts(v); break;
      default: manifest.files = read_backup_entries(v); break;
    }
  });
  require_fields(node, kManifestShape, seen, kManifestRequired);
  return manifest;
}

}  // namespace

// What walk_record saw is dropped because no count is required; {} and [] both give the defaults.
BackupCounts read_backup_counts(const json::Node& node) {
  BackupCounts counts;
  walk_record(node, kCountsShape, [&](std::size_t index, const json::Node& v) {
    // Indexes below the number of counts select a member through the table; the one index left is
    // the settings flag, which count_names puts last.
    if (index < kBackupCountNumbers.size())
      counts.*kBackupCountNumbers[index].member = json::as_u64(v);
    else
      counts.settings = json::as_bool(v);
  });
  return counts;
}

std::vector<BackupEntry> read_backup_entries(const json::Node& node) {
  if (!node.is_array()) json::fail_type(node, "a sequence");
  std::vector<BackupEntry> files;
  files.reserve(node.items.size());
  // Order and repeated paths are kept as given; an empty array gives an empty list.
  for (const json::Node& item : node.items) files.push_back(read_backup_entry(item));
  return files;
}

Result<BackupManifest, json::Error> read_backup_manifest(std::string_view bytes) {
  // The kit skips a UTF-8 byte-order mark; a manifest must not carry one.
  if (bytes.starts_with("\xEF\xBB\xBF")) return fail(json::Error{"expected value", 1, 1});
  // Turns a ReadError thrown anywhere in the readers above into the error side of the result.
  return json::read_text(bytes, read_manifest_node);
}

namespace {

// The order here fixes the written key order; the reader accepts object keys in any order.
constexpr json::WriteForm kEntryForm{json::put("path", &BackupEntry::path),
                                     json::put("size", &BackupEntry::size),
                                     json::put("sha256", &BackupEntry::sha256)};

constexpr json::WriteForm kManifestForm{
    json::put("format", &BackupManifest::format),
    json::put("version", &BackupManifest::version),
    json::put("id", &BackupManifest::id),
    json::put("createdMs", &BackupManifest::createdMs),
    json::put("appVersion", &BackupManifest::appVersion),
    json::put("schemaVersion", &BackupManifest::schemaVersion),
    json::put("counts", &BackupManifest::counts, backup::database::write_backup_counts),
    json::put("files", &BackupManifest::files, json::array_of(kEntryForm))};

}  // namespace

// Shares kEntryForm with the full manifest, so an entry is written the same way in both.
void write_backup_entries(json::Writer& out, std::span<const BackupEntry> files) {
  out.key("files").array(files, kEntryForm);
}

std::string write_manifest_json(const BackupManifest& manifest) {
  return kManifestForm.write(manifest);
}

std::optional<ArchiveEntryInfo> find_manifest_entry(const ArchiveEntryIndex& entries) {
  if (entries.empty()) return std::nullopt;
  // The map's std::less<> comparator lets the string_view be looked up without building a
  // std::string.
  const auto it = entries.find(kManifestName);
  if (it == entries.end()) return std::nullopt;
  return it->second;
}

}  // namespace varnell_core::backup::archive
