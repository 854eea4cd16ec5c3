// track validate FILE: reads a learned track file with the program's own reader and checks,
// and prints "ok" or the first fault (exit code 0 or 1).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "commands.h"
#include "json/json.h"
#include "track/geometry/track_record.h"

namespace varnell_devtools {

namespace {

using namespace varnell_core;

int print_result(const std::string& text, int code) {
  std::printf("%s\n", text.c_str());
  return code;
}

int validate(const std::filesystem::path& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return print_result("cannot read " + path.string() + ": " + ec.message(), 1);
  // Size-checked before it is read and parsed.
  if (size > track::geometry::kMaxTrackFileBytes) return print_result("track file is too large", 1);
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.good() && !in.eof()) return print_result("cannot read " + path.string(), 1);
  const auto track = track::geometry::track_from_json(bytes);
  if (!track) return print_result("invalid track file: " + json::json_error_text(track.error()), 1);
  const auto valid = track::geometry::validate_track(*track);
  if (!valid) return print_result(valid.error(), 1);
  return print_result("ok", 0);
}

}  // namespace

int run_track(Args args) {
  if (args.size() == 2 && std::string_view(args[0]) == "validate") return validate(args[1]);
  std::fprintf(stderr, "usage: varnell-devtools track validate FILE\n");
  return 2;
}

}  // namespace varnell_devtools
