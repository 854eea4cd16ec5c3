// gt7-decode [--hex]: one GT7 datagram on stdin (raw bytes, or hex text with --hex) through
// decipher, decode, fill and derive as a first packet, printed as one JSON object.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "engine/settings/engine_settings.h"
#include "json/json.h"
#include "normalized/channel_ids.h"
#include "normalized/frame.h"
#include "source/gt7_pipeline/gt7_pipeline.h"

namespace varnell_devtools {

namespace {

using namespace varnell_core;

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hex pairs, white space anywhere between them; nullopt on anything else or an odd count.
std::optional<std::vector<std::uint8_t>> parse_hex(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  int high = -1;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    const int digit = hex_digit(c);
    if (digit < 0) return std::nullopt;
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(high * 16 + digit));
      high = -1;
    }
  }
  if (high >= 0) return std::nullopt;
  return bytes;
}

}  // namespace

int run_gt7_decode(Args args) {
  bool hex = false;
  for (std::string_view arg : args) {
    if (arg == "--hex") {
      hex = true;
    } else {
      std::fprintf(stderr, "usage: varnell-devtools gt7-decode [--hex] < datagram\n");
      return 2;
    }
  }
  std::cin >> std::noskipws;
  const std::string input{std::istreambuf_iterator<char>(std::cin),
                          std::istreambuf_iterator<char>()};
  std::vector<std::uint8_t> datagram(input.begin(), input.end());
  if (hex) {
    auto parsed = parse_hex(input);
    if (!parsed) {
      std::fprintf(stderr, "error: the input is not hex text\n");
      return 1;
    }
    datagram = std::move(*parsed);
  }

  source::gt7_pipeline::Gt7Pipeline pipeline;
  json::Writer out;
  out.begin_object();
  auto received = pipeline.receive(datagram);
  if (!received) {
    out.key("result").string(source::gt7_pipeline::receive_failure_text(received.error()));
  } else {
    normalized::Frame frame;
    pipeline.process(frame, engine::settings::EngineSettings{});
    out.key("layout").string(protocol::raw::packet_type_text(received->type));
    out.key("exact").boolean(received->exact_size);
    out.key("frame").begin_object();
    for (std::size_t i = 0; i < normalized::CHANNEL_COUNT; ++i)
      out.key(normalized::kChannelIds[i]).f64(frame.v[i]);
    out.end_object();
  }
  out.end_object();
  std::printf("%s\n", out.text().c_str());
  return 0;
}

}  // namespace varnell_devtools
