// decode GAME [--hex] [FILE...]: datagrams of one game through that game's parser, in order,
// with one parser state; every frame printed with all 258 channels, the game snapshot, the
// text channels and the standings, as one JSON object. A game read from several copies at
// once takes its inputs in groups: Le Mans Ultimate's rFactor 2 plugin maps in pairs
// (`decode lmu --rf2`), the physics, graphics and static pages of ACC, AC EVO and Assetto
// Corsa's shared memory (`decode ac --shm`) in threes. ACC's frames are the pages' alone,
// without the broadcasting client's merge. iRacing: each input is a complete memory image,
// polled in turn as the live mapping.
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
#include "frame_json.h"
#include "games/ac/ac_udp.h"
#include "games/acc/acc_memory.h"
#include "games/acevo/acevo_memory.h"
#include "games/ams2/ams2_parser.h"
#include "games/f1/f1_parser.h"
#include "games/forza/forza_packet.h"
#include "games/game_frame.h"
#include "games/iracing/iracing_memory.h"
#include "games/lmu/lmu_memory.h"
#include "hex_text.h"
#include "json/json.h"
#include "output.h"

namespace varnell_devtools {
namespace {

using varnell_core::games::GameFrame;

constexpr std::string_view kDecodeUsage =
    "usage: varnell-devtools decode GAME [--hex] [FILE...]\n"
    "       varnell-devtools decode lmu --rf2 [--hex] TELEMETRY SCORING [...]\n"
    "       varnell-devtools decode acc|acevo [--hex] PHYSICS GRAPHICS STATIC [...]\n"
    "       varnell-devtools decode ac --shm [--hex] PHYSICS GRAPHICS STATIC [...]\n";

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

// A parser whose one input is several copies (that many files, or hex lines, in order).
using Copies = std::span<const std::vector<std::uint8_t>>;
using GroupDecoder = std::function<std::optional<GameFrame>(Copies)>;

struct GroupForm {
  std::string_view game;
  std::string_view option;  // selects the form; empty: the game's only form
  std::size_t copies;
  std::string_view groups;  // "pairs", "threes"
  GroupDecoder (*make)();
};

// Le Mans Ultimate through the rFactor 2 plugin: telemetry map, then scoring map.
GroupDecoder lmu_plugin_pair() {
  return [](Copies c) -> std::optional<GameFrame> {
    const auto record = varnell_core::games::lmu::read_rf2_maps(c[0], c[1]);
    if (!record) return std::nullopt;
    return varnell_core::games::lmu::parse_lmu_memory(std::move(*record));
  };
}

// Physics, graphics and static page of one shared-memory layout.
template <varnell_core::games::acc::AcLayout Layout>
GroupDecoder ac_family_pages() {
  return [](Copies c) -> std::optional<GameFrame> {
    return varnell_core::games::acc::parse_acc_memory(Layout, c[0], c[1], c[2]);
  };
}

GroupDecoder acevo_pages() {
  return [](Copies c) -> std::optional<GameFrame> {
    return varnell_core::games::acevo::parse_acevo_memory(c[0], c[1], c[2]);
  };
}

constexpr GroupForm kGroupForms[] = {
    {"lmu", "--rf2", 2, "pairs", lmu_plugin_pair},
    {"acc", "", 3, "threes", ac_family_pages<varnell_core::games::acc::AcLayout::Acc>},
    {"ac", "--shm", 3, "threes", ac_family_pages<varnell_core::games::acc::AcLayout::Ac>},
    {"acevo", "", 3, "threes", acevo_pages},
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

}  // namespace

int run_decode(Args args) {
  std::optional<std::string_view> game;
  bool hex = false;
  std::optional<std::string_view> form_option;
  std::vector<std::string> files;
  const auto is_form_option = [](std::string_view arg) {
    for (const GroupForm& form : kGroupForms)
      if (!form.option.empty() && form.option == arg) return true;
    return false;
  };
  for (std::string_view arg : args) {
    if (arg == "--hex") {
      hex = true;
    } else if (!form_option && is_form_option(arg)) {
      form_option = arg;
    } else if (arg.size() > 1 && arg.front() == '-') {
      return usage_error(kDecodeUsage, "");
    } else if (!game) {
      game = arg;
    } else {
      files.emplace_back(arg);
    }
  }
  if (!game) return usage_error(kDecodeUsage, "");
  const GroupForm* group_form = nullptr;
  for (const GroupForm& form : kGroupForms)
    if (form.game == *game && form.option == form_option.value_or("")) group_form = &form;
  const GameDecoder* decoder = nullptr;
  for (const GameDecoder& d : kDecoders)
    if (d.game == *game) decoder = &d;
  if (form_option && !group_form) {
    bool known = decoder != nullptr;
    for (const GroupForm& form : kGroupForms) known = known || form.game == *game;
    if (!known) return print_error("no decoder for game: " + std::string(*game));
    return usage_error(kDecodeUsage, "");
  }
  if (!decoder && !group_form) return print_error("no decoder for game: " + std::string(*game));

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

  const std::size_t copies = group_form ? group_form->copies : 1;
  if (datagrams.size() % copies != 0) {
    const std::string_view form = group_form->option.empty() ? *game : group_form->option;
    return print_error(std::string(form) + " takes its copies in " +
                       std::string(group_form->groups) + ", " + std::to_string(datagrams.size()) +
                       " given");
  }

  varnell_core::json::Writer out;
  out.begin_object();
  out.key("game").string(*game);
  out.key("inputs").uinteger(datagrams.size() / copies);
  out.key("frames").begin_array();
  if (group_form) {
    const GroupDecoder parse = group_form->make();
    for (std::size_t i = 0; i + copies <= datagrams.size(); i += copies) {
      if (const auto frame = parse(Copies(datagrams).subspan(i, copies)))
        write_frame(out, i / copies, *frame);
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
