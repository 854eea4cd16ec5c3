// varnell-voicegen TABLE OUT
//
// Speaks every row of the clip table (data/voice/clips.tsv) with espeak-ng's voices "en" and
// "pt-br": the race engineer's 49 callouts as OUT/<lang>/<clip>.mp3, then Max's vocabulary
// as OUT/<lang>/max/<name>.mp3 (<lang> "en" and "pt-BR"); the table must list exactly those
// names in the order `varnell-devtools clips` gives. The radio's two tones are written as
// OUT/radio/bip_in.mp3 and bip_out.mp3. MP3 files of those folders that the table no longer
// names are removed, and the time taken is printed. These are synthetic stand-ins made at
// build time: recorded clips replace them file for file. Exit 0, or "error: TEXT" and 1.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include "clip_table.h"
#include "engineer/queue/clip_catalogue.h"
#include "max/vocabulary.h"
#include "radio_tones.h"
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
  // The voice test asks for the state of its clip 1.5 s after starting it, so the test clip
  // lasts as long as the recorded one does; the synthetic stand-in is a second shorter and
  // gets trailing silence.
  double test_clip_seconds;
};
const Language kLanguages[] = {{"en", "en", &ClipRow::en, 2.04},
                               {"pt-BR", "pt-br", &ClipRow::pt_br, 2.06}};
constexpr std::string_view kTestClip = "volta_01";

void pad_to(std::vector<std::int16_t>& samples, double seconds, int rate) {
  const auto wanted = static_cast<std::size_t>(std::ceil(seconds * rate));
  if (samples.size() < wanted) samples.resize(wanted, 0);
}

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

// The names every clip has, in table order: the engineer's, then Max's. Each row's folder
// below a language's: "" or "max".
struct ClipNames {
  std::vector<std::string> names;
  std::size_t engineer_count = 0;
};

ClipNames expected_names() {
  ClipNames out;
  for (const auto& clip : varnell_core::engineer::queue::kClipCatalogue)
    out.names.emplace_back(clip.id);
  out.engineer_count = out.names.size();
  for (auto& name : varnell_core::max::max_clip_names()) out.names.push_back(std::move(name));
  return out;
}

varnell_core::Status<> check_rows(const std::vector<ClipRow>& rows, const ClipNames& expected) {
  for (std::size_t i = 0; i < std::max(rows.size(), expected.names.size()); ++i) {
    const std::string got = i < rows.size() ? rows[i].id : "nothing";
    const std::string want = i < expected.names.size() ? expected.names[i] : "nothing";
    if (got != want)
      return varnell_core::fail("clips table row " + std::to_string(i + 1) + " is " + got +
                                ", the clips list has " + want);
  }
  return varnell_core::ok_status();
}

varnell_core::Status<> write_tones(const fs::path& out, int rate) {
  for (const bool opening : {true, false}) {
    auto mp3 = varnell_voicegen::encode_mp3(varnell_voicegen::radio_tone(opening, rate), rate);
    if (!mp3) return varnell_core::fail(mp3.error());
    const auto written = varnell_core::util::write_file_atomic(
        out / "radio" / (opening ? "bip_in.mp3" : "bip_out.mp3"), *mp3, 0);
    if (!written) return written;
  }
  return varnell_core::ok_status();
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
  const ClipNames expected = expected_names();
  if (auto checked = check_rows(*rows, expected); !checked) return error(checked.error());
  const std::set<std::string> engineer_ids(
      expected.names.begin(),
      expected.names.begin() + static_cast<std::ptrdiff_t>(expected.engineer_count));
  const std::set<std::string> max_ids(
      expected.names.begin() + static_cast<std::ptrdiff_t>(expected.engineer_count),
      expected.names.end());
  for (const Language& language : kLanguages) {
    const fs::path folder = out / language.folder;
    for (std::size_t i = 0; i < rows->size(); ++i) {
      const ClipRow& row = (*rows)[i];
      auto samples = varnell_voicegen::speak(language.voice, row.*language.text);
      if (!samples) return error(row.id + ": " + samples.error());
      if (row.id == kTestClip) pad_to(*samples, language.test_clip_seconds, *rate);
      auto mp3 = varnell_voicegen::encode_mp3(*samples, *rate);
      if (!mp3) return error(row.id + ": " + mp3.error());
      const fs::path file =
          (i < expected.engineer_count ? folder : folder / "max") / (row.id + ".mp3");
      const auto written = varnell_core::util::write_file_atomic(file, *mp3, 0);
      if (!written) return error(written.error());
    }
    remove_stale(folder, engineer_ids);
    remove_stale(folder / "max", max_ids);
  }
  if (auto tones = write_tones(out, *rate); !tones) return error(tones.error());
  varnell_voicegen::stop_speech();
  // The build log shows what the clips cost.
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  std::printf("varnell-voicegen: %zu clips in %zu languages in %.1f s\n", rows->size(),
              std::size(kLanguages), took.count());
  return 0;
}
