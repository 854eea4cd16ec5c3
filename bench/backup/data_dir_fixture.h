/*
 * Writes a complete data directory to disk while the fixture is constructed, so a constructed
 * object means the files are in place. The database comes first, then the documents, the track
 * pack and the recordings, with sizes or counts passed through one scale factor. Database blobs,
 * noise and text draw from one generator with a fixed seed, so the order of the calls decides the
 * bytes: moving or adding one changes what is written after it. A failed write throws and leaves
 * no fixture to measure.
 */
#pragma once

// A data directory of about 1 GiB shaped like a long-used profile, shared by the backup
// benchmarks: "gt7.db" of 400 MiB (1,000 sessions of 30 laps whose samples and traces are
// random bytes), 20 recordings of 25 MiB random bytes, 2,000 learned tracks of 50 KB, 50
// dashboard-version pairs, the settings and ten dashboards with their copies, and an 8 MiB
// track pack. VARNELL_BENCH_DATA_DIR_MB scales every part (default 1024).

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "storage/bench_dir.h"
#include "storage/db/session_database.h"
#include "storage/random_laps.h"
#include "util/atomic_file.h"

namespace varnell_bench {

class DataDirFixture {
 public:
  DataDirFixture() : root_("varnell-bench-data-dir-"), data_(root_.path / "data") {
    const char* mb = std::getenv("VARNELL_BENCH_DATA_DIR_MB");
    // The scale must be set before the first scaled() call. A value of 512 gives 0.5, hence 1,000
    // tracks and a 200 MiB database.
    scale_ = (mb ? std::atof(mb) : 1024.0) / 1024.0;
    std::filesystem::create_directories(data_);
    write_database(scaled(400u << 20));
    const auto games = {"",     "-f1",    "-forza", "-fh",  "-ac",
                        "-acc", "-acevo", "-ams2",  "-lmu", "-iracing"};
    put("settings.json", text(20'000));
    for (int copy = 1; copy <= 5; ++copy) put("settings.bak" + std::to_string(copy), text(20'000));
    for (const std::string suffix : games) {
      put("dashboard" + suffix + ".json", text(60'000));
      for (int copy = 1; copy <= 5; ++copy)
        put("dashboard" + suffix + ".bak" + std::to_string(copy), text(60'000));
    }
    for (std::size_t i = 0; i < scaled(2000); ++i)
      put("tracks/t" + std::to_string(i) + ".json", text(50'000));
    for (std::size_t i = 0; i < scaled(50); ++i) {
      put("versions/" + std::to_string(1'700'000'000'000 + i) + ".json", text(60'000));
      put("versions/" + std::to_string(1'700'000'000'000 + i) + ".meta", text(200));
    }
    put("track-packs/gt7.json.gz", noise(scaled(8u << 20)));
    // Small scales would round the count down to 0, as 20 * 0.01 does, so at least one recording
    // is written.
    for (std::size_t i = 0; i < std::max<std::size_t>(1, scaled(20)); ++i)
      put("recordings/2024/r" + std::to_string(i) + ".gt7rec", noise(scaled(25u << 20)));
  }

  const std::filesystem::path& data_dir() const { return data_; }
  const std::filesystem::path& scratch() const { return root_.path; }

 private:
  // Rounds down, so a small count can become 0: 50 at a scale of 0.01 gives 0.5 and no version
  // pairs.
  std::size_t scaled(std::size_t value) const {
    return static_cast<std::size_t>(static_cast<double>(value) * scale_);
  }

  // Fills whole 8-byte words, low byte first. A remainder stays zero: a size of 20 gets 16 random
  // bytes and 4 zeros.
  std::string noise(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
      const std::uint64_t word = random_();
      for (int b = 0; b < 8; ++b) bytes[i + b] = static_cast<char>(word >> (8 * b));
    }
    return bytes;
  }

  // JSON-looking text that compresses like the program's documents.
  std::string text(std::size_t size) {
    // Stopping 16 bytes early leaves room for a last number of up to 9 characters and the closing
    // 3, so the text ends just under `size`: 187 to 195 bytes for 200.
    std::string out = "{\"v\":[";
    while (out.size() + 16 < size) out += std::to_string(random_() % 100'000) + ".25,";
    out += "0]}";
    return out;
  }

  void put(const std::string& name, const std::string& bytes) {
    const auto path = data_ / name;
    std::filesystem::create_directories(path.parent_path());
    if (auto written = varnell_core::util::write_file_replacing(path, bytes, "tmp"); !written)
      throw std::runtime_error(written.error());
  }

  void write_database(std::size_t bytes) {
    namespace sdb = varnell_core::storage::db;
    constexpr int kSessions = 1000;
    constexpr int kLaps = 30;
    auto db = sdb::open_database_in(data_);
    if (!db) throw std::runtime_error(db.error().message);
    const std::size_t blob_bytes = bytes / (kSessions * kLaps * 2);
    // Sessions share the recordings in turn: session 23 names r3.gt7rec, and each name serves 50
    // sessions. These are only paths at this point, as the recordings are written later.
    fill_random_laps(*db, kSessions, kLaps, blob_bytes, random_, [&](int s) {
      return std::optional<std::string>(
          (data_ / "recordings" / "2024" / ("r" + std::to_string(s % 20) + ".gt7rec")).string());
    });
  }

  // Declared before `data_` because members are initialized in this order and `data_` is built
  // from its path.
  BenchDir root_;
  std::filesystem::path data_;
  double scale_ = 1.0;
  std::mt19937_64 random_{11};
};

}  // namespace varnell_bench
