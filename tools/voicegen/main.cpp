// varnell-voicegen TABLE OUT
//
// Speaks every row of the clip table (data/voice/clips.tsv) with espeak-ng's voices "en" and
// "pt-br" and writes each as OUT/en/<clip>.mp3 and OUT/pt-BR/<clip>.mp3; MP3 files of those
// folders that the table no longer names are removed, and the time taken is printed. These
// are synthetic stand-ins made at build time: recorded clips replace them file for file.
// Exit 0, or "error: TEXT" and 1.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <system_error>

#include "clip_table.h"
#include "util/atomic_file.h"
#include "voice_synth.h"

namespace {

namespace fs = std::filesystem;
using varnell_voicegen::ClipRow;

constexpr std::uintmax_t kMaxTableBytes = 4u << 20;

struct Language {
  const char* folder;
  const char* voice;
  std::string ClipRow::*text;
};
const Language kLanguages[] = {{"en", "en", &ClipRow::en}, {"pt-BR", "pt-br", &ClipRow::pt_br}};

int error(const std::string& text) {
  std::fprintf(stderr, "error: %s\n", text.c_str());
  return 1;
}

varnell_core::Result<std::string> read_table(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) return varnell_core::fail("cannot read " + path.string() + ": " + ec.message());
  if (size > kMaxTableBytes) return varnell_core::fail(path.string() + " is too large");
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) return varnell_core::fail("cannot read " + path.string());
  return text.str();
}

// Removes the MP3 files of `folder` that name no clip of the table.
void remove_stale(const fs::path& folder, const std::set<std::string>& ids) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const fs::path& p = entry.path();
    if (p.extension() == ".mp3" && !ids.contains(p.stem().string())) fs::remove(p, ec);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: varnell-voicegen TABLE OUT\n");
    return 2;
  }
  const fs::path out = argv[2];
  const auto started = std::chrono::steady_clock::now();
  auto text = read_table(argv[1]);
  if (!text) return error(text.error());
  auto rows = varnell_voicegen::read_clip_table(*text);
  if (!rows) return error(rows.error());
  auto rate = varnell_voicegen::start_speech();
  if (!rate) return error(rate.error());
  std::set<std::string> ids;
  for (const ClipRow& row : *rows) ids.insert(row.id);
  for (const Language& language : kLanguages) {
    const fs::path folder = out / language.folder;
    for (const ClipRow& row : *rows) {
      auto samples = varnell_voicegen::speak(language.voice, row.*language.text);
      if (!samples) return error(row.id + ": " + samples.error());
      auto mp3 = varnell_voicegen::encode_mp3(*samples, *rate);
      if (!mp3) return error(row.id + ": " + mp3.error());
      const auto written =
          varnell_core::util::write_file_atomic(folder / (row.id + ".mp3"), *mp3, 0);
      if (!written) return error(written.error());
    }
    remove_stale(folder, ids);
  }
  varnell_voicegen::stop_speech();
  // The build log shows what the clips cost.
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  std::printf("varnell-voicegen: %zu clips in %zu languages in %.1f s\n", rows->size(),
              std::size(kLanguages), took.count());
  return 0;
}
