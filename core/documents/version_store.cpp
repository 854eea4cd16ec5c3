/*
 * Keeps named copies of a game's JSON document on disk as pairs of files, one for the text and one
 * for its details. Saving checks the text, takes the data directory's lock, writes the pair, then
 * trims old versions and leftovers by way of listing and deleting. Listing goes by the details
 * files, while loading and deleting build paths from an id. No state lives in memory: the folder
 * is read afresh on every call, and only saving takes the lock.
 */
#include "documents/version_store.h"

#include <algorithm>
#include <system_error>

#include "documents/document_store.h"
#include "documents/json_document.h"
#include "util/atomic_file.h"
#include "util/data_dir_lock.h"
#include "util/regular_file.h"

namespace varnell_core::documents {

namespace {

namespace fs = std::filesystem;

bool name_exists(const fs::path& path) {
  std::error_code ec;
  // The link itself is examined, not its target, so a dangling link still counts as a taken name.
  return fs::exists(fs::symlink_status(path, ec));
}

// Creates the folder with its parents; a link or a file in its place is refused, so that
// neither the files nor the clean-up below ever reach outside the data directory.
Status<> make_versions_dir(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail(ec.message());
  // create_directories accepts a link that leads to a directory, so the entry itself is examined
  // without following it.
  const auto status = fs::symlink_status(folder, ec);
  if (ec) return fail(ec.message());
  if (!fs::is_directory(status))
    return fail(std::make_error_code(std::errc::not_a_directory).message());
  return Unit{};
}

// Every ".json" whose stem has no ".meta" beside it: a save that failed after its text.
void remove_orphans(const fs::path& folder) {
  std::error_code ec;
  // Collected first and removed after the walk, since removing entries while iterating leaves it
  // unspecified whether the iterator still sees them.
  std::vector<fs::path> orphans;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= 5 || !name.ends_with(".json")) continue;
    fs::path meta = it->path();
    meta.replace_extension(".meta");
    if (!name_exists(meta)) orphans.push_back(it->path());
  }
  for (const auto& orphan : orphans) fs::remove(orphan, ec);
}

}  // namespace

fs::path versions_dir(const fs::path& data_dir, model::GameId game) {
  if (game == model::GameId::Gt7) return data_dir / "versions";
  return data_dir / ("versions-" + std::string(model::game_id_str(game)));
}

std::optional<fs::path> version_file_path(const fs::path& data_dir, model::GameId game,
                                          std::string_view id, std::string_view extension) {
  // Checked before the id becomes part of a file name, so loading and deleting with an invalid id
  // touch no file.
  if (!is_valid_version_id(id)) return std::nullopt;
  return versions_dir(data_dir, game) / (std::string(id) + "." + std::string(extension));
}

Result<VersionInfo> version_save(const fs::path& data_dir, model::GameId game,
                                 std::string_view json, std::string_view label,
                                 std::uint64_t now_ms) {
  if (auto valid = check_json_document(json); !valid)
    return fail(std::string(kRefusingInvalidJson) + std::move(valid).error());
  const fs::path folder = versions_dir(data_dir, game);
  VARNELL_ASSIGN_OR_RETURN(const auto held, util::lock_data_dir(data_dir));
  if (auto made = make_versions_dir(folder); !made) return fail(std::move(made).error());

  // Moves on past taken names: if those for 1000 and 1001 exist, `at` ends at 1002, and the stored
  // time is then 1002 too.
  std::uint64_t at = now_ms;
  while (name_exists(folder / (version_id_of(at) + ".json"))) ++at;
  VersionInfo info{version_id_of(at), at, clean_version_label(label), json.size()};
  // The text goes first because version_list finds versions by their ".meta": a save that fails
  // between the two writes is never listed.
  if (auto written = util::write_file_atomic(folder / (info.id + ".json"), json, 0); !written)
    return fail(std::move(written).error());
  if (auto written =
          util::write_file_atomic(folder / (info.id + ".meta"), write_version_meta(info), 0);
      !written)
    return fail(std::move(written).error());

  const auto versions = version_list(data_dir, game);
  // Relies on the newest-first order: with 31 versions only index 30, the oldest, goes.
  for (std::size_t i = kVersionsKept; i < versions.size(); ++i)
    version_delete(data_dir, game, versions[i].id);
  remove_orphans(folder);
  return info;
}

std::vector<VersionInfo> version_list(const fs::path& data_dir, model::GameId game) {
  const fs::path folder = versions_dir(data_dir, game);
  std::vector<VersionInfo> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() != ".meta") continue;
    const auto text = util::read_limited_file(it->path(), kMaxVersionMetaBytes);
    if (!text) continue;
    auto info = read_version_meta(*text);
    // The id comes from the file's content, not its name, so it is validated before it is used in
    // a path.
    if (!info || !is_valid_version_id(info->id)) continue;
    if (!name_exists(folder / (info->id + ".json"))) continue;
    out.push_back(std::move(*info));
  }
  std::sort(out.begin(), out.end(),
            [](const VersionInfo& a, const VersionInfo& b) { return a.id > b.id; });
  return out;
}

std::optional<std::string> version_load(const fs::path& data_dir, model::GameId game,
                                        std::string_view id) {
  const auto path = version_file_path(data_dir, game, id, "json");
  if (!path) return std::nullopt;
  auto text = util::read_limited_file(*path, kMaxDocumentBytes);
  if (!text || !check_json_document(*text)) return std::nullopt;
  return text;
}

void version_delete(const fs::path& data_dir, model::GameId game, std::string_view id) {
  std::error_code ec;
  // With the ".json" gone first, a ".meta" left by a failure is skipped by version_list.
  if (const auto json = version_file_path(data_dir, game, id, "json")) fs::remove(*json, ec);
  if (const auto meta = version_file_path(data_dir, game, id, "meta")) fs::remove(*meta, ec);
}

}  // namespace varnell_core::documents
