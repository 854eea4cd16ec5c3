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
#include "gt7/pipeline/gt7_pipeline.h"
#include "hex_text.h"
#include "json/json.h"
#include "model/engine_settings.h"
#include "normalized/channel_ids.h"
#include "normalized/frame.h"

namespace varnell_devtools {

// Exit code 2 means an unknown argument, and 1 means that the input under --hex is not hex text. A
// datagram the pipeline refuses still prints a JSON object and returns 0, so a caller has to look
// for the "result" key to tell it from a decoded one.
int run_gt7_decode(Args args) {
  using namespace varnell_core;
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
  // Without --hex these bytes go on unchanged; with it they are replaced by the parsed ones.
  std::vector<std::uint8_t> datagram(input.begin(), input.end());
  if (hex) {
    auto parsed = parse_hex(input);
    if (!parsed) {
      std::fprintf(stderr, "error: the input is not hex text\n");
      return 1;
    }
    datagram = std::move(*parsed);
  }

  gt7::pipeline::Gt7Pipeline pipeline;
  json::Writer out;
  out.begin_object();
  auto received = pipeline.receive(datagram);
  if (!received) {
    out.key("result").string(gt7::pipeline::receive_failure_text(received.error()));
  } else {
    // process takes no datagram: it works on the one receive has just left in the pipeline, so it
    // runs only after a successful receive.
    normalized::Frame frame;
    pipeline.process(frame, model::EngineSettings{});
    out.key("layout").string(gt7::protocol::raw::packet_type_text(received->type));
    out.key("exact").boolean(received->exact_size);
    out.key("frame").begin_object();
    // Position i is shared by kChannelIds and frame.v, so both must keep the same order.
    for (std::size_t i = 0; i < normalized::kChannelCount; ++i)
      out.key(normalized::kChannelIds[i]).f64(frame.v[i]);
    out.end_object();
  }
  out.end_object();
  std::printf("%s\n", out.text().c_str());
  return 0;
}

}  // namespace varnell_devtools
