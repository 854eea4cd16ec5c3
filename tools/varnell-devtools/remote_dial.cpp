// varnell-devtools remote dial CODE --name N [--hello JSON] [--send FILE] [--stay MS]
//   Connects to the code's driver from an endpoint of its own and sends the hello (with
//   --hello, that JSON text as it is instead of the program's hello).
//   Without --hello, --send and --stay: {"answer":{…},"ms":T,"path":"direct"} or
//   {"error":TEXT,"ms":T} and exit code 1.
//   With any of them: the driver's answer as it came (the accept, or a reject such as
//   {"reason":"badCode"}), then for --stay MS (after a reject until the driver closes, 2 s at
//   most) every event and reply as it came and {"telemetry":{"bytes":B,"keyframe":K,"seq":S}}
//   for each telemetry message; the request lines of FILE (JSON objects, blank lines skipped)
//   are sent as they are, less their `at_ms`, each at its `at_ms` after the accept (else
//   right after the one before). Last:
//   {"closed":{"code":C,"reason":T}|null,"keyframes":K,"perSecond":R,"telemetry":N}, closed
//   telling how the driver closed the connection, the rate counted over the stay.
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "async/runtime.h"
#include "commands.h"
#include "input_text.h"
#include "json/json.h"
#include "number_option.h"
#include "output.h"
#include "remote/driver_connect.h"
#include "remote/quic/quic_endpoint.h"
#include "remote/wire/engineer_code.h"
#include "remote/wire/link_message.h"
#include "remote/wire/link_payloads.h"
#include "remote/wire/registry_hash.h"

namespace varnell_devtools {
namespace {

namespace remote = varnell_core::remote;
namespace wire = varnell_core::remote::wire;
namespace quic = varnell_core::remote::quic;
namespace json = varnell_core::json;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kDialUsage =
    "usage: varnell-devtools remote dial CODE --name N [--hello JSON] [--send FILE] "
    "[--stay MS]\n";
constexpr std::chrono::milliseconds kConnectLimit{20'000};
constexpr std::chrono::milliseconds kAnswerLimit{10'000};
constexpr std::chrono::milliseconds kRejectCloseWait{2'000};
constexpr std::size_t kMaxSendFile = 16u << 20;

struct DialOptions {
  std::string code;
  std::string name;
  std::optional<std::string> hello;
  std::optional<std::string> send_file;
  std::optional<std::uint64_t> stay_ms;
  bool conversation() const { return hello || send_file || stay_ms; }
};

struct TimedRequest {
  std::optional<std::uint64_t> at_ms;
  std::string payload;
};

long long dial_elapsed_ms(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::span<const std::uint8_t> dial_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string dial_text(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

varnell_core::Result<std::vector<TimedRequest>> read_requests(const std::string& path) {
  VARNELL_ASSIGN_OR_RETURN(const std::string text, read_file_text(path, kMaxSendFile));
  std::vector<TimedRequest> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = std::string_view(text).substr(start, end - start);
    start = end + 1;
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    auto value = json::parse(line);
    if (!value || !value->is_object())
      return varnell_core::fail("a request line is no JSON object: " + std::string(line));
    TimedRequest request;
    if (auto it = value->find("at_ms"); it != value->end()) {
      if (!it->is_number_unsigned()) return varnell_core::fail("at_ms is a whole number");
      request.at_ms = it->get<std::uint64_t>();
      value->erase("at_ms");
    }
    request.payload = json::dump(*value);
    out.push_back(std::move(request));
  }
  return out;
}

std::mutex dial_print_mutex;

void print_dial_line(std::string_view line) {
  std::lock_guard lock(dial_print_mutex);
  print_line(line);
  std::fflush(stdout);
}

// A payload printed as the JSON it is, or as a JSON string when it is none.
void print_payload(const std::vector<std::uint8_t>& payload) {
  const std::string text = dial_text(payload);
  print_dial_line(json::parse(text) ? text : json::dump(json::Value(text)));
}

int run_simple_dial(const DialOptions& options, const wire::EngineerCode& code,
                    quic::Endpoint& endpoint, Clock::time_point start) {
  json::Value out = json::Value::object();
  auto connected = remote::connect_to_driver(endpoint, code.address, code.secret, options.name);
  if (!connected) {
    out["error"] = connected.error();
    out["ms"] = dial_elapsed_ms(start);
    print_line(json::dump(out));
    return 1;
  }
  auto answer = json::parse(dial_text(connected->answer));
  out["answer"] = answer ? std::move(answer).value() : json::Value();
  out["ms"] = dial_elapsed_ms(start);
  out["path"] = remote::connection_path_text(*connected->connection);
  print_line(json::dump(out));
  return 0;
}

struct Counts {
  std::uint64_t telemetry = 0;
  std::uint64_t keyframes = 0;
};

// Prints what the driver sends until the read fails or `until`.
Counts read_messages(quic::RecvHalf& receive, Clock::time_point until) {
  Counts counts;
  receive.set_deadline(until);
  for (;;) {
    auto message = wire::read_link_message(receive, wire::kAdmittedLimit);
    if (!message) break;
    if (message->kind == static_cast<std::uint8_t>(wire::LinkKind::Telemetry)) {
      const auto& p = message->payload;
      const bool keyframe = p.size() > wire::kTelemetryHeaderSize - 1 && p[20] == 1;
      std::uint64_t seq = 0;
      for (std::size_t i = 0; i < 8 && i < p.size(); ++i) seq |= std::uint64_t{p[i]} << (8 * i);
      ++counts.telemetry;
      counts.keyframes += keyframe ? 1 : 0;
      json::Value inner = json::Value::object();
      inner["bytes"] = p.size() + 5;
      inner["keyframe"] = keyframe;
      inner["seq"] = seq;
      json::Value line = json::Value::object();
      line["telemetry"] = std::move(inner);
      print_dial_line(json::dump(line));
    } else {
      print_payload(message->payload);
    }
  }
  return counts;
}

int run_conversation(const DialOptions& options, const wire::EngineerCode& code,
                     quic::Endpoint& endpoint, Clock::time_point start) {
  std::vector<TimedRequest> requests;
  if (options.send_file) {
    auto read = read_requests(*options.send_file);
    if (!read) return print_error(read.error());
    requests = std::move(*read);
  }
  auto fail_line = [&](const std::string& text) {
    json::Value out = json::Value::object();
    out["error"] = text;
    out["ms"] = dial_elapsed_ms(start);
    print_dial_line(json::dump(out));
    return 1;
  };
  auto connected = endpoint.connect(code.address, quic::kLinkAlpn, kConnectLimit);
  if (!connected) return fail_line(connected.error());
  std::shared_ptr<quic::Connection> connection = *connected;
  auto stream = connection->open_bi();
  if (!stream) return fail_line(stream.error());
  const std::string hello = options.hello.value_or(
      wire::write_engineer_hello({.name = options.name,
                                  .registry = wire::registry_hash(),
                                  .secret = wire::secret_text(code.secret)}));
  if (auto written = wire::write_link_message(
          *stream->send, wire::encode_link_message(wire::LinkKind::Hello, dial_bytes(hello)));
      !written)
    return fail_line(written.error());
  stream->recv->set_deadline(Clock::now() + kAnswerLimit);
  auto answer = wire::read_link_message(*stream->recv, wire::kHandshakeLimit);
  if (!answer) return fail_line(stream->recv->timed_out() ? "timeout" : answer.error());
  print_payload(answer->payload);
  const bool accepted = answer->kind == static_cast<std::uint8_t>(wire::LinkKind::Accept);

  const auto accepted_at = Clock::now();
  const auto until =
      accepted_at +
      (accepted ? std::chrono::milliseconds(options.stay_ms.value_or(0)) : kRejectCloseWait);
  Counts counts;
  std::thread reader([&] { counts = read_messages(*stream->recv, until); });
  if (accepted) {
    for (const TimedRequest& request : requests) {
      if (request.at_ms)
        std::this_thread::sleep_until(accepted_at + std::chrono::milliseconds(*request.at_ms));
      if (!wire::write_link_message(
              *stream->send,
              wire::encode_link_message(wire::LinkKind::Request, dial_bytes(request.payload))))
        break;
    }
  }
  reader.join();
  // After a reject or the driver's close, the close reason may come a moment after the read.
  std::optional<std::pair<std::uint64_t, std::string>> closed =
      connection->peer_application_close();
  while (!closed && Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    closed = connection->peer_application_close();
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - accepted_at).count();
  json::Value out = json::Value::object();
  if (closed) {
    json::Value close = json::Value::object();
    close["code"] = closed->first;
    close["reason"] = closed->second;
    out["closed"] = std::move(close);
  } else {
    out["closed"] = json::Value();
  }
  out["keyframes"] = counts.keyframes;
  out["perSecond"] = json::number(
      seconds > 0 ? std::round(10.0 * static_cast<double>(counts.telemetry) / seconds) / 10.0
                  : 0.0);
  out["telemetry"] = counts.telemetry;
  print_dial_line(json::dump(out));
  connection->close(0, "");
  return 0;
}

}  // namespace

int run_remote_dial(Args args) {
  DialOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const bool has_value = i + 1 < args.size();
    if (arg == "--name" && has_value) {
      options.name = args[++i];
    } else if (arg == "--hello" && has_value) {
      options.hello = args[++i];
    } else if (arg == "--send" && has_value) {
      options.send_file = args[++i];
    } else if (arg == "--stay" && has_value) {
      std::uint64_t stay = 0;
      if (!read_number_option<std::uint64_t>(args[++i], stay, 0, 86'400'000))
        return usage_error(kDialUsage, "--stay needs a whole number of milliseconds\n");
      options.stay_ms = stay;
    } else if (options.code.empty() && !arg.starts_with("--")) {
      options.code = arg;
    } else {
      return usage_error(kDialUsage, "");
    }
  }
  if (options.code.empty()) return usage_error(kDialUsage, "");
  const auto start = Clock::now();
  const auto code = wire::parse_engineer_code(options.code);
  if (!code) {
    json::Value out = json::Value::object();
    out["error"] = code.error();
    out["ms"] = dial_elapsed_ms(start);
    print_line(json::dump(out));
    return 1;
  }
  auto runtime = varnell_core::async::Runtime::start({.thread_name = "gt7-remote"});
  if (!runtime) return print_error(runtime.error());
  // The engineer's endpoint, bound the same way as a share's: a fresh key, no server role.
  quic::EndpointOptions endpoint_options;
  endpoint_options.bind_address = "0.0.0.0";
  auto endpoint = quic::Endpoint::bind(**runtime, std::move(endpoint_options));
  if (!endpoint) return print_error("cannot open the connection: " + endpoint.error());
  const int status = options.conversation() ? run_conversation(options, *code, **endpoint, start)
                                            : run_simple_dial(options, *code, **endpoint, start);
  (*endpoint)->close();
  return status;
}

}  // namespace varnell_devtools
