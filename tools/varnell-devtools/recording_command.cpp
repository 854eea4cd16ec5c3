// recording info FILE: the metadata and sample counts of a recording file, or the reader's
// sentence. recording frame < SAMPLE: one `Sample` record read from stdin and written back
// with the recorder's own writer.
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "commands.h"
#include "input_text.h"
#include "json/json.h"
#include "output.h"
#include "recorder/file/recording_meta.h"
#include "recorder/file/recording_reader.h"
#include "recorder/frame/recorded_frame.h"

namespace varnell_devtools {

namespace {

using namespace varnell_core;

constexpr std::string_view kRecordingUsage =
    "usage: varnell-devtools recording info FILE | recording frame < SAMPLE\n";

// {"meta":<as the writer writes it>,"samples":N,"kinds":[k0,k1,k2,k3],"firstMs":…,"lastMs":…}
int info(const std::string& path) {
  auto recording = recorder::file::read_recording_file(path);
  if (!recording) return print_error(recording.error());
  std::array<std::uint64_t, 4> kinds{};
  for (const auto& s : recording->samples)
    if (s.kind < kinds.size()) ++kinds[s.kind];
  const auto& samples = recording->samples;
  std::string out = "{\"meta\":" + recorder::file::recording_meta_json(recording->meta) +
                    ",\"samples\":" + std::to_string(samples.size()) + ",\"kinds\":[";
  for (std::size_t k = 0; k < kinds.size(); ++k) out += (k ? "," : "") + std::to_string(kinds[k]);
  out += "],\"firstMs\":";
  out += samples.empty() ? "null" : std::to_string(samples.front().time_ms);
  out += ",\"lastMs\":";
  out += samples.empty() ? "null" : std::to_string(samples.back().time_ms);
  print_line(out + "}");
  return 0;
}

int frame() {
  // Far above the largest sample of a recording (65,535 bytes).
  const auto text = read_stream_text(stdin, 16u << 20);
  if (!text) return print_error(text.error());
  auto decoded = recorder::frame::decode_recorded_frame(std::string_view(*text));
  if (!decoded) return print_error(decoded.error());
  auto written = recorder::frame::encode_recorded_frame(*decoded);
  if (!written) return print_error(written.error());
  print_line(*written);
  return 0;
}

}  // namespace

int run_recording(Args args) {
  if (args.size() == 2 && std::string_view(args[0]) == "info") return info(args[1]);
  if (args.size() == 1 && std::string_view(args[0]) == "frame") return frame();
  return usage_error(kRecordingUsage, "");
}

}  // namespace varnell_devtools
