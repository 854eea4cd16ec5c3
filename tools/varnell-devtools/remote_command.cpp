// varnell-devtools remote code SECRET_HEX ID_HEX ADDR...
//   The engineer code of a 16-byte secret, a 32-byte endpoint id and IP addresses
//   ("a.b.c.d:port" or "[v6]:port").
// varnell-devtools remote decode CODE...
//   The code (its words joined by a space) read back:
//   {"addrs":[…],"id":HEX,"relays":[…],"secret":HEX,"version":1}, or {"error":TEXT} and
//   exit code 1.
// varnell-devtools remote hash
//   The registry hash of this program's channel catalogue.
// varnell-devtools remote listen …: see remote_listen.cpp; remote dial …: remote_dial.cpp.
// varnell-devtools remote telemetry --frames N --changed C
//   N full frames through one telemetry encoder, the first C values changing from each frame
//   to the next and the rest fixed: one {"bytes":L,"keyframe":B,"n":I} line per framed
//   message (I counting from 1), then {"bytes":T,"keyframes":K,"messages":N}.
#include <arpa/inet.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "hex_text.h"
#include "json/json.h"
#include "number_option.h"
#include "output.h"
#include "remote/wire/engineer_code.h"
#include "remote/wire/link_message.h"
#include "remote/wire/registry_hash.h"
#include "remote/wire/telemetry_codec.h"

namespace varnell_devtools {
namespace {

namespace wire = varnell_core::remote::wire;
namespace json = varnell_core::json;

constexpr std::string_view kRemoteUsage =
    "usage: varnell-devtools remote code SECRET_HEX ID_HEX ADDR... | decode CODE... | hash |\n"
    "       telemetry --frames N --changed C |\n"
    "       fanout --engineers N --stuck K --events E --frames F |\n"
    "       listen --name N [--max-ms MS] [--no-relays] [--all-addresses] |\n"
    "       dial CODE --name N [--hello JSON] [--send FILE] [--stay MS]\n";
// The usage error of the telemetry command spells this limit and the channel limit out as digits,
// so a new value has to be changed there too.
constexpr std::uint64_t kMaxTelemetryFrames = 1'000'000;

// "a.b.c.d:port" or "[v6]:port", port 0 to 65535.
std::optional<wire::IpEntry> read_ip_entry(std::string_view text) {
  // The last colon splits off the port because an IPv6 host has colons of its own: "[::1]:4433"
  // gives the host "[::1]" and the port "4433".
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::uint16_t port = 0;
  if (!read_number_option(text.substr(colon + 1), port)) return std::nullopt;
  // inet_pton reads up to a terminating zero, which a string_view need not have, so the host is
  // copied into a string.
  std::string host(text.substr(0, colon));
  wire::IpEntry entry;
  entry.port = port;
  // An IPv6 host without brackets goes to the IPv4 branch and is refused there, as is a bare "[]",
  // which the size test keeps out of this one.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    entry.family = 1;
    host = host.substr(1, host.size() - 2);
    // inet_pton returns 1 only when it has filled the bytes: 0 means malformed text and -1 an
    // unknown family, so the test is against 1 and not for nonzero.
    if (inet_pton(AF_INET6, host.c_str(), entry.bytes.data()) != 1) return std::nullopt;
  } else if (inet_pton(AF_INET, host.c_str(), entry.bytes.data()) != 1) {
    return std::nullopt;
  }
  return entry;
}

// The reverse of read_ip_entry: family 0 is written as IPv4 and any other as bracketed IPv6, so an
// address printed by decode can be given to code again.
std::string ip_entry_text(const wire::IpEntry& entry) {
  // INET6_ADDRSTRLEN has room for the longest text of either family with its terminating zero.
  char text[INET6_ADDRSTRLEN] = {};
  const int family = entry.family == 0 ? AF_INET : AF_INET6;
  inet_ntop(family, entry.bytes.data(), text, sizeof text);
  const std::string host = entry.family == 0 ? text : "[" + std::string(text) + "]";
  return host + ":" + std::to_string(entry.port);
}

// Needs the secret and the id; with no addresses after them the code is made from an empty list.
// The first bad argument ends the run before any code is printed.
int run_remote_code(Args args) {
  if (args.size() < 2) return usage_error(kRemoteUsage, "");
  const auto secret = parse_hex(args[0]);
  const auto id = parse_hex(args[1]);
  // The copies below write as many bytes as were parsed, so both lengths must be checked before
  // them: 32 hex digits for the secret, 64 for the id.
  if (!secret || secret->size() != 16) return print_error("the secret is 16 bytes in hex");
  if (!id || id->size() != 32) return print_error("the endpoint id is 32 bytes in hex");
  wire::ShareSecret share;
  std::copy(secret->begin(), secret->end(), share.begin());
  wire::EndpointAddress address;
  std::copy(id->begin(), id->end(), address.id.begin());
  for (std::size_t i = 2; i < args.size(); ++i) {
    const auto entry = read_ip_entry(args[i]);
    if (!entry) return print_error("not an IPv4 or [IPv6]:port address: " + std::string(args[i]));
    address.ips.push_back(*entry);
  }
  print_line(wire::make_engineer_code(share, address));
  return 0;
}

// Takes the code quoted as one argument or as separate words, since both give the same joined
// text.
int run_remote_decode(Args args) {
  if (args.empty()) return usage_error(kRemoteUsage, "");
  std::string text;
  for (const char* word : args) text += (text.empty() ? "" : " ") + std::string(word);
  const auto code = wire::parse_engineer_code(text);
  json::Value out = json::Value::object();
  if (!code) {
    out["error"] = code.error();
    print_line(json::dump(out));
    return 1;
  }
  // Both lists start as arrays, so a code without addresses or relays prints [] for them.
  json::Value addrs = json::Value::array();
  for (const wire::IpEntry& entry : code->address.ips) addrs.push_back(ip_entry_text(entry));
  json::Value relays = json::Value::array();
  for (const std::string& relay : code->address.relays) relays.push_back(relay);
  out["addrs"] = std::move(addrs);
  out["id"] = hex_text(code->address.id);
  out["relays"] = std::move(relays);
  out["secret"] = hex_text(code->secret);
  // This is the version constant the program was built with, not a value taken from the parsed
  // code.
  out["version"] = wire::kEngineerCodeVersion;
  print_line(json::dump(out));
  return 0;
}

int run_remote_telemetry(Args args) {
  std::optional<std::uint64_t> frames, changed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    std::optional<std::uint64_t>* target = arg == "--frames"    ? &frames
                                           : arg == "--changed" ? &changed
                                                                : nullptr;
    std::uint64_t value = 0;
    // For an unknown option this picks the channel limit, which goes unused because the null
    // target is tested first.
    const std::uint64_t max =
        arg == "--frames" ? kMaxTelemetryFrames : varnell_core::normalized::kChannelCount;
    // The order of the tests matters: ++i steps onto the value only once one is known to follow.
    // An option given twice keeps its last value.
    if (target == nullptr || i + 1 == args.size() ||
        !read_number_option(args[++i], value, std::uint64_t{0}, max))
      return usage_error(kRemoteUsage, "--frames takes 0 to 1000000, --changed 0 to 258\n");
    *target = value;
  }
  // The optionals tell a missing option from a zero: --frames 0 is valid and prints only the
  // totals, all of them 0.
  if (!frames || !changed) return usage_error(kRemoteUsage, "");

  // The encoder lives outside the loop so that what it keeps from one frame is there for the next.
  wire::TelemetryEncoder encoder;
  varnell_core::normalized::Frame frame;
  frame.cap = 4;
  frame.source = 3;
  std::uint64_t total = 0, keyframes = 0;
  for (std::uint64_t n = 1; n <= *frames; ++n) {
    frame.seq = n;
    // Time comes from the frame number and not from a clock, so each run feeds the encoder the
    // same input; frame 60 is at 1000.
    frame.t = 1000.0 / 60.0 * static_cast<double>(n);
    // With --changed 2, frame 3 holds 3.0, 3.5, 1002, 1003 and so on, and frame 4 holds 4.0, 4.5,
    // 1002, 1003: only the first two values move.
    for (std::size_t i = 0; i < frame.v.size(); ++i)
      frame.v[i] = i < *changed ? static_cast<double>(n) + 0.5 * static_cast<double>(i)
                                : 1000.0 + static_cast<double>(i);
    const auto payload = wire::encode_telemetry_frame(encoder, frame);
    const auto framed = wire::encode_link_message(wire::LinkKind::Telemetry, payload);
    // The keyframe flag is read straight from byte 20 of the payload, before framing, so a change
    // of the header layout must be followed here and in read_messages of the dial command.
    const bool keyframe = payload[20] == 1;
    // Counts the framed message, not the bare payload.
    total += framed.size();
    keyframes += keyframe ? 1 : 0;
    json::Value line = json::Value::object();
    line["bytes"] = framed.size();
    line["keyframe"] = keyframe;
    line["n"] = n;
    print_line(json::dump(line));
  }
  json::Value totals = json::Value::object();
  totals["bytes"] = total;
  totals["keyframes"] = keyframes;
  totals["messages"] = *frames;
  print_line(json::dump(totals));
  return 0;
}

}  // namespace

// Takes the first argument as the subcommand and hands the rest on, so each handler sees its own
// arguments from index 0. The handler's result is returned unchanged.
int run_remote(Args args) {
  if (args.empty()) return usage_error(kRemoteUsage, "");
  const std::string_view what = args[0];
  const Args rest = args.subspan(1);
  if (what == "code") return run_remote_code(rest);
  if (what == "decode") return run_remote_decode(rest);
  // With anything after it, hash matches none of the later names either and ends in the usage
  // error.
  if (what == "hash" && rest.empty()) {
    print_line(wire::registry_hash());
    return 0;
  }
  if (what == "telemetry") return run_remote_telemetry(rest);
  if (what == "fanout") return run_remote_fanout(rest);
  if (what == "listen") return run_remote_listen(rest);
  if (what == "dial") return run_remote_dial(rest);
  return usage_error(kRemoteUsage, "");
}

}  // namespace varnell_devtools
