// listen GAME [--port N] [--ip IP] [--frames N] [--seconds S]: opens the game's live source
// as connectGame does and polls it as the engine loop does, until N frames (default 1) or
// S seconds (default 10); prints {"status":{…},"frames":[…]} with the frames in decode's
// form. A source that cannot open: "error: " and its message key.
// detect [--f1-port N] [--forza-port N] [--ams2-port N] [--seconds S]: runs game detection
// (--ams2-port replaces the game's fixed 5606, 0 for any free port) until a game is
// recognised or S seconds (default 10) pass; prints {"detected":"<game id>"|null,
// "status":{…}}, the status the detector's or, once found, the game source's.
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "commands.h"
#include "frame_json.h"
#include "games/source/game_detector.h"
#include "games/source/game_source.h"
#include "json/json.h"
#include "model/engine_status.h"
#include "number_option.h"
#include "output.h"
#include "platform/ip_address.h"
#include "util/words.h"

namespace model = varnell_core::model;

namespace varnell_devtools {
namespace {

namespace source = varnell_core::games::source;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kListenUsage =
    "usage: varnell-devtools listen GAME [--port N] [--ip IP] [--frames N] [--seconds S]\n";
constexpr std::string_view kDetectUsage =
    "usage: varnell-devtools detect [--f1-port N] [--forza-port N] [--ams2-port N] [--seconds "
    "S]\n";
constexpr double kMaxSeconds = 3600;
constexpr std::uint64_t kMaxFrames = 1'000'000;
// Shared memory has no blocking read: the tool waits this long between polls.
constexpr auto kMemoryPollPause = std::chrono::milliseconds(2);
// The engine waits 50 ms per pass while detection has no socket.
constexpr auto kNoSocketPause = std::chrono::milliseconds(50);

// Above 0 and at most kMaxSeconds.
bool parse_seconds(std::string_view text, double& out) {
  double value = 0;
  if (!read_number_option(text, value, 0.0, kMaxSeconds) || value == 0) return false;
  out = value;
  return true;
}

// A port above 1023 replaces the registered one, as the engine does; others are ignored.
std::optional<std::uint16_t> engine_port(std::uint16_t port) {
  if (port > 1023) return port;
  return std::nullopt;
}

void print(varnell_core::json::Writer& out) {
  std::fwrite(out.text().data(), 1, out.text().size(), stdout);
  std::fputc('\n', stdout);
}

}  // namespace

int run_listen(Args args) {
  std::optional<varnell_core::model::GameId> game;
  std::optional<std::uint16_t> port;
  std::optional<varnell_core::platform::IpAddress> ip;
  std::uint64_t wanted = 1;
  double seconds = 10;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (!arg.starts_with("--")) {
      if (game) return usage_error(kListenUsage, "");
      auto id = varnell_core::model::game_id_from_text(arg);
      if (!id) return print_error(id.error());
      game = *id;
      continue;
    }
    if (i + 1 >= args.size()) return usage_error(kListenUsage, "");
    const std::string_view value = args[++i];
    std::uint16_t number = 0;
    if (arg == "--port" && read_number_option(value, number)) {
      port = engine_port(number);
    } else if (arg == "--ip") {
      // As connectGame: a trimmed dotted-decimal IPv4 address, else no address.
      const auto parsed =
          varnell_core::platform::parse_ip(varnell_core::util::trim_white_space(value));
      if (parsed && parsed->is_v4()) ip = *parsed;
    } else if (arg == "--frames" &&
               read_number_option(value, wanted, decltype(wanted){1}, kMaxFrames)) {
    } else if (arg == "--seconds" && parse_seconds(value, seconds)) {
    } else {
      return usage_error(kListenUsage, "");
    }
  }
  if (!game) return usage_error(kListenUsage, "");

  auto opened = source::open_game_source(*game, port, ip);
  if (!opened) return print_error(opened.error());
  source::GameSource& live = *opened;
  const bool memory = std::holds_alternative<source::SharedMemoryGameSource>(live);
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  std::vector<varnell_core::games::GameFrame> frames;
  while (frames.size() < wanted && Clock::now() < deadline) {
    for (auto& frame : source::poll_game_source(live)) {
      if (frames.size() < wanted) frames.push_back(std::move(frame));
    }
    if (memory) std::this_thread::sleep_for(kMemoryPollPause);
  }
  varnell_core::json::Writer out;
  out.begin_object();
  out.key("status");
  varnell_core::model::write_engine_status(out, source::game_source_status(live));
  out.key("frames").begin_array();
  for (std::size_t i = 0; i < frames.size(); ++i) write_frame(out, i, frames[i]);
  out.end_array();
  out.end_object();
  print(out);
  return 0;
}

int run_detect(Args args) {
  std::uint16_t f1_port = 20777;
  std::uint16_t forza_port = 5300;
  std::uint16_t ams2_port = source::kAms2DetectionPort;
  double seconds = 10;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (i + 1 >= args.size()) return usage_error(kDetectUsage, "");
    const std::string_view value = args[++i];
    std::uint16_t number = 0;
    if (arg == "--f1-port" && read_number_option(value, number)) {
      f1_port = engine_port(number).value_or(20777);
    } else if (arg == "--forza-port" && read_number_option(value, number)) {
      forza_port = engine_port(number).value_or(5300);
    } else if (arg == "--ams2-port" && read_number_option(value, number)) {
      ams2_port = number;
    } else if (arg == "--seconds" && parse_seconds(value, seconds)) {
    } else {
      return usage_error(kDetectUsage, "");
    }
  }
  auto detector = source::open_detection_sockets(f1_port, forza_port, {}, ams2_port);
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  std::optional<source::GameSource> found;
  while (!found && Clock::now() < deadline) {
    found = source::poll_game_detection(detector);
    if (!found && detector.sockets.empty()) std::this_thread::sleep_for(kNoSocketPause);
  }
  varnell_core::json::Writer out;
  out.begin_object();
  out.key("detected");
  if (found)
    out.string(varnell_core::model::game_id_str(source::game_source_game(*found)));
  else
    out.null();
  out.key("status");
  varnell_core::model::write_engine_status(
      out, found ? source::game_source_status(*found) : source::detection_status(detector));
  out.end_object();
  print(out);
  return 0;
}

}  // namespace varnell_devtools
