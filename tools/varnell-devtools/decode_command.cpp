// decode GAME [--hex] [FILE...]: datagrams of one game through that game's parser, in order,
// with one parser state; every frame printed with all 258 channels, the game snapshot, the
// text channels and the standings, as one JSON object. A game read from two copies at once
// (Le Mans Ultimate's rFactor 2 plugin maps, `decode lmu --rf2`) takes its inputs in pairs.
// iRacing: each input is a complete memory image, polled in turn as the live mapping.
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands.h"
#include "games/ac/ac_udp.h"
#include "games/ams2/ams2_parser.h"
#include "games/f1/f1_parser.h"
#include "games/forza/forza_packet.h"
#include "games/game_frame.h"
#include "games/iracing/iracing_memory.h"
#include "games/lmu/lmu_memory.h"
#include "games/session_input_json.h"
#include "hex_text.h"
#include "json/json.h"
#include "normalized/channel_ids.h"
#include "output.h"
#include "session/standings/standings_json.h"

namespace varnell_devtools {
namespace {

using varnell_core::games::GameFrame;

constexpr std::string_view kUsage =
    "usage: varnell-devtools decode GAME [--hex] [FILE...]\n"
    "       varnell-devtools decode lmu --rf2 [--hex] TELEMETRY SCORING [...]\n";

// One game's parser with its own state; called once per datagram, in order.
using Decoder = std::function<std::optional<GameFrame>(std::span<const std::uint8_t>)>;

// A decoder over a fresh parser state `State` and the game's parse function.
template <class State, auto Parse>
Decoder stateful() {
  return [state = std::make_shared<State>()](std::span<const std::uint8_t> datagram) {
    return Parse(*state, datagram);
  };
}

// Automobilista 2's parser counts time: datagram i is handed i × 1000 ÷ 60 ms, the pace of
// the 60 Hz demo.
Decoder ams2_decoder() {
  namespace ams2 = varnell_core::games::ams2;
  return [state = std::make_shared<ams2::Ams2ParserState>(),
          next = std::make_shared<std::size_t>(0)](std::span<const std::uint8_t> datagram) {
    const double elapsed_ms = static_cast<double>((*next)++) * 1000 / 60;
    return ams2::parse_ams2_packet(*state, datagram, elapsed_ms);
  };
}

struct GameDecoder {
  std::string_view game;  // the game's text id
  Decoder (*make)();
};

// Le Mans Ultimate: each input is a copy of the "LMU_Data" block.
Decoder lmu_block() {
  return [](std::span<const std::uint8_t> block) -> std::optional<GameFrame> {
    const auto record = varnell_core::games::lmu::read_lmu_block(block);
    if (!record) return std::nullopt;
    return varnell_core::games::lmu::parse_lmu_memory(std::move(*record));
  };
}

// iRacing: each input a complete image of the mapping, read by the live poll over an
// in-memory view with one reader state (an image whose newest tick equals the last one
// gives no frame).
Decoder iracing_images() {
  namespace iracing = varnell_core::games::iracing;
  return [state = std::make_shared<iracing::IracingReaderState>()](
             std::span<const std::uint8_t> image) {
    varnell_core::platform::InMemoryView view({image.begin(), image.end()});
    return iracing::poll_iracing_memory(*state, view);
  };
}

// One line per game with a parser.
constexpr GameDecoder kDecoders[] = {
    {"f1", stateful<varnell_core::games::f1::F1State, varnell_core::games::f1::parse_f1_packet>},
    {"ams2", ams2_decoder},
    {"forza", stateful<varnell_core::games::forza::ForzaLapState,
                       varnell_core::games::forza::parse_forza_packet>},
    {"fh", stateful<varnell_core::games::forza::ForzaLapState,
                    varnell_core::games::forza::parse_forza_packet>},
    {"ac", stateful<varnell_core::games::ac::AcUdpState, varnell_core::games::ac::parse_ac_packet>},
    {"lmu", lmu_block},
    {"iracing", iracing_images},
};

// A parser whose one input is two copies (two files, or two hex lines, in order).
using PairDecoder = std::function<std::optional<GameFrame>(std::span<const std::uint8_t>,
                                                           std::span<const std::uint8_t>)>;

struct PairForm {
  std::string_view game;
  std::string_view option;  // selects the pair form
  PairDecoder (*make)();
};

// Le Mans Ultimate through the rFactor 2 plugin: telemetry map, then scoring map.
PairDecoder lmu_plugin_pair() {
  return [](std::span<const std::uint8_t> telemetry,
            std::span<const std::uint8_t> scoring) -> std::optional<GameFrame> {
    const auto record = varnell_core::games::lmu::read_rf2_maps(telemetry, scoring);
    if (!record) return std::nullopt;
    return varnell_core::games::lmu::parse_lmu_memory(std::move(*record));
  };
}

constexpr PairForm kPairForms[] = {
    {"lmu", "--rf2", lmu_plugin_pair},
};

std::optional<std::string> read_all(std::istream& in) {
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return text;
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return read_all(in);
}

// Appends the datagram of each non-empty line of hex text; false on a line that is not hex.
bool append_hex_lines(std::string_view text, std::vector<std::vector<std::uint8_t>>& out) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    auto bytes = parse_hex(line);
    if (!bytes) return false;
    out.push_back(std::move(*bytes));
  }
  return true;
}

void write_frame(varnell_core::json::Writer& out, std::size_t from, const GameFrame& frame) {
  namespace normalized = varnell_core::normalized;
  out.begin_object();
  out.key("from").uinteger(from);
  out.key("game_time_ms").optional_f64(frame.game_time_ms);
  out.key("frame").begin_object();
  for (std::size_t i = 0; i < normalized::CHANNEL_COUNT; ++i)
    out.key(normalized::kChannelIds[i]).f64(frame.values[i]);  // NaN prints null
  out.end_object();
  out.key("input");
  varnell_core::games::write_session_input(out, frame.input);
  out.key("meta").begin_array();
  for (const auto& [key, text] : frame.meta) out.begin_array().string(key).string(text).end_array();
  out.end_array();
  out.key("standings");
  if (frame.standings)
    varnell_core::session::standings::write_standings(out, *frame.standings);
  else
    out.null();
  out.end_object();
}

}  // namespace

int run_decode(Args args) {
  std::optional<std::string_view> game;
  bool hex = false;
  std::optional<std::string_view> pair_option;
  std::vector<std::string> files;
  const auto is_pair_option = [](std::string_view arg) {
    for (const PairForm& form : kPairForms)
      if (form.option == arg) return true;
    return false;
  };
  for (std::string_view arg : args) {
    if (arg == "--hex") {
      hex = true;
    } else if (!pair_option && is_pair_option(arg)) {
      pair_option = arg;
    } else if (arg.size() > 1 && arg.front() == '-') {
      return usage_error(kUsage, "");
    } else if (!game) {
      game = arg;
    } else {
      files.emplace_back(arg);
    }
  }
  if (!game) return usage_error(kUsage, "");
  const GameDecoder* decoder = nullptr;
  for (const GameDecoder& d : kDecoders)
    if (d.game == *game) decoder = &d;
  if (!decoder) return print_error("no decoder for game: " + std::string(*game));
  const PairForm* pair_form = nullptr;
  for (const PairForm& form : kPairForms)
    if (pair_option && form.game == *game && form.option == *pair_option) pair_form = &form;
  if (pair_option && !pair_form) return usage_error(kUsage, "");

  std::vector<std::vector<std::uint8_t>> datagrams;
  const auto take = [&](const std::string& text, std::string_view name) {
    if (!hex) {
      datagrams.emplace_back(text.begin(), text.end());
      return true;
    }
    if (append_hex_lines(text, datagrams)) return true;
    print_error("not hex text: " + std::string(name));
    return false;
  };
  if (files.empty()) {
    std::cin >> std::noskipws;
    const auto text = read_all(std::cin);
    if (!text) return print_error("cannot read standard input");
    if (!take(*text, "standard input")) return 1;
  }
  for (const std::string& file : files) {
    const auto text = read_file(file);
    if (!text) return print_error("cannot read file: " + file);
    if (!take(*text, file)) return 1;
  }

  if (pair_form && datagrams.size() % 2 != 0) {
    return print_error(std::string(pair_form->option) + " takes its copies in pairs, " +
                       std::to_string(datagrams.size()) + " given");
  }

  varnell_core::json::Writer out;
  out.begin_object();
  out.key("game").string(decoder->game);
  out.key("inputs").uinteger(pair_form ? datagrams.size() / 2 : datagrams.size());
  out.key("frames").begin_array();
  if (pair_form) {
    const PairDecoder parse = pair_form->make();
    for (std::size_t i = 0; i + 1 < datagrams.size(); i += 2) {
      if (const auto frame = parse(datagrams[i], datagrams[i + 1])) write_frame(out, i / 2, *frame);
    }
  } else {
    const Decoder parse = decoder->make();
    for (std::size_t i = 0; i < datagrams.size(); ++i) {
      if (const auto frame = parse(datagrams[i])) write_frame(out, i, *frame);
    }
  }
  out.end_array();
  out.end_object();
  std::fwrite(out.text().data(), 1, out.text().size(), stdout);
  std::fputc('\n', stdout);
  return 0;
}

}  // namespace varnell_devtools
