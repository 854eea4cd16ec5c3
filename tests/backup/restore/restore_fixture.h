#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "backup/exporter/export_fixture.h"
#include "backup/exporter/write_archive.h"
#include "backup/restore/restore_archive.h"
#include "backup/validation/archive_builder.h"
#include "backup/validation/open_archive.h"
#include "backup/zip/entry_reading.h"
#include "storage/db/session_database.h"
#include "support/paths.h"
#include "support/training_goals.h"
#include "training/training_goal.h"

// A source profile exported with recordings, an empty local profile to restore it into, and a
// sentinel folder beside that profile which no restore may touch; TMPDIR is private.
namespace varnell_test::restore {

namespace fs = std::filesystem;
namespace core_restore = varnell_core::backup::restore;
using exporter::put;

// A learned track the content checks accept.
inline std::string track_json() {
  std::string points = "[";
  for (int i = 0; i < 10; ++i)
    points += (i ? "," : "") + std::string("[") + std::to_string(i) + ",0]";
  return R"({"schemaVersion":1,"id":"monza","name":"Monza","created":0,"sampleCount":10,)"
         R"("lengthM":5000.0,"fingerprint":{"lengthM":5000.0,"widthM":9.0,"heightM":0.0,)"
         R"("start":[0,0]},"points":)" +
         points + "]}";
}

// Every regular file and link below `root` (not below "skip" names) -> its content ("->"
// and the target for a link).
inline std::map<std::string, std::string> tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  if (!fs::exists(fs::symlink_status(root))) return files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = it->path().lexically_relative(root).generic_string();
    if (it->is_symlink()) {
      files[name] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_regular_file()) {
      files[name] = read_file(it->path());
    }
  }
  return files;
}

// The first column of the first row of `sql` on the data directory's "gt7.db", as text.
inline std::string query_text(const fs::path& data_dir, const std::string& sql) {
  auto db = varnell_core::storage::db::open_database_in(data_dir);
  if (!db) return db.error().message;
  auto stmt = db->prepare(sql);
  if (!stmt) return stmt.error().message;
  auto row = stmt->step();
  if (!row || !*row) return "no row";
  auto text = stmt->text(0);
  return text ? *text : text.error().message;
}

class RestoreTest : public ::testing::Test {
 protected:
  TempDir dir;  // made before TMPDIR moves
  exporter::ScopedTmpdir tmp;
  fs::path source = dir / "source";
  fs::path local = dir / "profile";
  fs::path sentinel = dir / "profile-sentinel";
  fs::path archive = dir / "export.gt7backup";
  std::map<std::string, std::string> sentinel_before;

  void SetUp() override {
    fs::create_directories(source);
    fs::create_directories(local);
    put(sentinel / "keep.txt", "sentinel");
    put(sentinel / "tracks" / "monza.json", "not yours");
    sentinel_before = tree(sentinel);
  }

  void TearDown() override { EXPECT_EQ(tree(sentinel), sentinel_before); }

  // A profile with one session and its recording, settings with a copy, two dashboards with a
  // copy, a learned track and two training goals on the session.
  void make_source() {
    put(source / "recordings" / "2024" / "r1.gt7rec", std::string(70'000, 'r'));
    exporter::add_session(source, "s1", (source / "recordings" / "2024" / "r1.gt7rec").string());
    put(source / "settings.json", R"({"host":"archive"})");
    put(source / "settings.bak1", R"({"host":"archive-copy"})");
    put(source / "dashboard.json", R"({"widgets":["archive"]})");
    put(source / "dashboard-f1.json", R"({"widgets":["archive-f1"]})");
    put(source / "dashboard.bak2", R"({"widgets":["archive-copy"]})");
    put(source / "tracks" / "monza.json", track_json());
    put(source / "training.json",
        varnell_core::training::serialize_training_data(training::goals(2, 0, "s1")));
  }

  void export_source() {
    make_source();
    auto written = varnell_core::backup::exporter::write_backup_archive(source, archive, true);
    if (!written) throw std::runtime_error(written.error());
  }

  // The exported archive's manifest entries other than "gt7.db" and "training.json".
  std::vector<std::string> plain_entries() const {
    auto opened = varnell_core::backup::validation::open_backup_archive(archive);
    if (!opened) throw std::runtime_error(opened.error());
    std::vector<std::string> names;
    for (const auto& file : opened->manifest.files)
      if (file.path != "gt7.db" && file.path != "training.json") names.push_back(file.path);
    return names;
  }

  std::string backup_id() const {
    auto opened = varnell_core::backup::validation::open_backup_archive(archive);
    if (!opened) throw std::runtime_error(opened.error());
    return opened->manifest.id;
  }

  varnell_core::Result<varnell_core::model::RestoreReport> restore(
      core_restore::BackupOptions options = {}, const core_restore::RestoreHooks& hooks = {},
      const fs::path& from = {}) {
    return core_restore::restore_backup_archive(local, from.empty() ? archive : from, options,
                                                hooks);
  }

  // The archive's entries again, with the manifest changed, into `to`.
  void rebuild(const fs::path& to,
               const std::function<void(varnell_core::backup::archive::BackupManifest&)>& change) {
    auto opened = varnell_core::backup::validation::open_backup_archive(archive);
    if (!opened) throw std::runtime_error(opened.error());
    change(opened->manifest);
    std::vector<validation::File> entries{
        {"manifest.json", varnell_core::backup::archive::write_manifest_json(opened->manifest)}};
    for (const auto& file : opened->manifest.files) {
      auto bytes = varnell_core::backup::zip::read_archive_entry(
          opened->reader, *opened->reader.find(file.path), file.size);
      if (!bytes) throw std::runtime_error(bytes.error());
      entries.push_back({file.path, *bytes});
    }
    validation::write_zip(to, entries);
  }

  // Names in `root` that a restore's temporaries carry.
  static std::vector<std::string> temporaries(const fs::path& root) {
    std::vector<std::string> found;
    for (const auto& [name, content] : tree(root))
      if (fs::path(name).filename().string().starts_with(".restore-") ||
          fs::path(name).filename().string().starts_with(".pre-restore-"))
        found.push_back(name);
    return found;
  }
};

}  // namespace varnell_test::restore
