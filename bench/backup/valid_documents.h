#pragma once

// The documents of data_dir_fixture.h rewritten as the backup content checks accept them (the
// fixture's own are JSON-looking noise), for the benchmarks that open or restore its export.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "backup/exporter/write_archive.h"
#include "codec/gzip.h"
#include "track/geometry/track_record.h"
#include "track/pack/pack_document.h"
#include "util/atomic_file.h"

namespace varnell_bench {

namespace fs = std::filesystem;

inline std::vector<std::uint8_t> gzip(const std::string& text) {
  auto packed = varnell_core::codec::gzip_compress(
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), 6);
  if (!packed) throw std::runtime_error(packed.error());
  return std::move(packed).value();
}

// A pack of `tracks` layouts of `points` random centre points each, with both edges.
inline std::string pack_json(std::size_t tracks, std::size_t points, std::mt19937_64& random) {
  varnell_core::track::pack::TrackPack pack;
  pack.game = "gt7";
  pack.built = "2024-01-01";
  std::uniform_real_distribution<float> coordinate(-2000, 2000);
  for (std::size_t t = 0; t < tracks; ++t) {
    varnell_core::track::pack::PackTrack track;
    track.id = "gt7:" + std::to_string(t);
    track.name = "Track " + std::to_string(t);
    for (std::size_t p = 0; p < points; ++p) {
      track.center.push_back({coordinate(random), coordinate(random)});
      track.left.push_back(coordinate(random) / 200);
      track.right.push_back(coordinate(random) / 200);
    }
    pack.tracks.push_back(std::move(track));
  }
  return varnell_core::track::pack::encode_track_pack_json(pack);
}

inline void put_document(const fs::path& path, std::string_view bytes) {
  if (auto written = varnell_core::util::write_file_replacing(path, std::string(bytes), "tmp");
      !written)
    throw std::runtime_error(written.error());
}

// The fixture's documents as the content checks accept them, about as large as before.
inline void make_documents_valid(const fs::path& data_dir) {
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> coordinate(-2000, 2000);
  for (const auto& entry : fs::recursive_directory_iterator(data_dir)) {
    const fs::path& path = entry.path();
    const std::string relative = fs::relative(path, data_dir).generic_string();
    if (relative.starts_with("tracks/")) {
      varnell_core::track::geometry::TrackRecord track;
      track.id = path.stem().string();
      track.name = "Track";
      track.sampleCount = 2500;
      track.lengthM = 5000;
      for (int i = 0; i < 1200; ++i)
        track.points.push_back({coordinate(random), coordinate(random)});
      put_document(path, *varnell_core::track::geometry::track_to_json(track));
    } else if (relative.starts_with("versions/") && relative.ends_with(".meta")) {
      const std::string id = path.stem().string();
      put_document(path,
                   R"({"id":")" + id + R"(","at":)" + id + R"(,"label":"race","bytes":60000})");
    }
  }
  const auto pack = gzip(pack_json(60, 5000, random));  // about the fixture's 8 MiB
  put_document(data_dir / "track-packs/gt7.json.gz",
               std::string_view(reinterpret_cast<const char*>(pack.data()), pack.size()));
}

// The fixture made valid and exported with recordings to `archive`; false, with the benchmark
// skipped for the export's error, when that fails.
inline bool export_valid_profile(const fs::path& data_dir, const fs::path& archive,
                                 benchmark::State& state) {
  make_documents_valid(data_dir);
  auto written = varnell_core::backup::exporter::write_backup_archive(data_dir, archive, true);
  if (!written) state.SkipWithError(written.error().c_str());
  return static_cast<bool>(written);
}

}  // namespace varnell_bench
