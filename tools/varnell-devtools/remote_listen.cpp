// varnell-devtools remote listen --name N [--max-ms MS] [--no-relays] [--all-addresses]
//   Binds a share endpoint as the program does (relays on: the 6 s wait), on 127.0.0.1, or
//   on 0.0.0.0 with --all-addresses, and prints {"bindMs":T,"code":C,"port":P}. Each
//   connection then prints {"hello":"ok"|"bad","incoming":I,"path":P}: its handler answers
//   by the secret alone (accept with the name, else reject "badCode"). Ends after --max-ms
//   (60000).
// varnell-devtools remote dial …: see remote_dial.cpp.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "async/runtime.h"
#include "commands.h"
#include "json/json.h"
#include "number_option.h"
#include "output.h"
#include "remote/driver_connect.h"
#include "remote/share_endpoint.h"
#include "remote/wire/link_message.h"
#include "remote/wire/link_payloads.h"

namespace varnell_devtools {
namespace {

namespace remote = varnell_core::remote;
namespace wire = varnell_core::remote::wire;
namespace quic = varnell_core::remote::quic;
namespace json = varnell_core::json;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kLinkTestUsage =
    "usage: varnell-devtools remote listen --name N [--max-ms MS] [--no-relays] "
    "[--all-addresses]\n";

// Whole milliseconds, cut off rather than rounded: 6.9 ms reports 6. The steady clock keeps a
// change of the system time out of the figure.
long long bind_elapsed_ms(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Borrows the text's storage without a copy, so the string behind it must outlive the span.
std::span<const std::uint8_t> text_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Whether a hello carries the share's secret: the secret alone, no other check.
bool hello_has_secret(const wire::LinkMessage& hello, const wire::ShareSecret& secret) {
  if (hello.kind != static_cast<std::uint8_t>(wire::LinkKind::Hello)) return false;
  const auto members = wire::read_engineer_hello(hello.payload);
  // Tested before the secret is dereferenced: a payload that does not read as a hello, or one with
  // no secret member, counts as no match.
  if (!members || !members->secret) return false;
  const auto given = wire::decode_share_secret(*members->secret);
  return given.ok() && wire::secret_matches(*given, secret);
}

// Held over both the print and the flush, so lines printed from different threads cannot mix.
std::mutex json_line_mutex;

void print_listener_line(const json::Value& line) {
  std::lock_guard lock(json_line_mutex);
  print_line(json::dump(line));
  std::fflush(stdout);
}

}  // namespace

// Prints the bind line before accepting starts, so a reader has the code and port ahead of any
// connection's line. Returns 0 once the time is up, whatever the hellos were.
int run_remote_listen(Args args) {
  std::string name;
  std::uint64_t max_ms = 60'000;
  bool relays = true;
  bool all_addresses = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const bool has_value = i + 1 < args.size();
    if (arg == "--name" && has_value) {
      name = args[++i];
    } else if (arg == "--max-ms" && has_value) {
      if (!read_number_option<std::uint64_t>(args[++i], max_ms, 1, 86'400'000))
        return usage_error(kLinkTestUsage, "--max-ms needs a whole number\n");
    } else if (arg == "--no-relays") {
      relays = false;
    } else if (arg == "--all-addresses") {
      all_addresses = true;
    } else {
      // Also reached by --name or --max-ms as the last argument, since has_value is then false.
      return usage_error(kLinkTestUsage, "");
    }
  }
  // Declared ahead of the endpoint and the accept loop, so it is destroyed after them.
  auto runtime = varnell_core::async::Runtime::start({.thread_name = "gt7-remote"});
  if (!runtime) return print_error(runtime.error());
  // Taken once the runtime runs, so bindMs covers the bind alone. The end is counted from here
  // too: with 60000 ms and a bind of 6000 ms, 54000 ms are left for connections.
  const auto start = Clock::now();
  auto bound = remote::bind_share_endpoint(
      **runtime,
      {.bind_address = all_addresses ? "0.0.0.0" : "127.0.0.1", .relay_enabled = relays});
  if (!bound) return print_error(bound.error());
  json::Value first = json::Value::object();
  first["bindMs"] = bind_elapsed_ms(start);
  first["code"] = bound->code;
  first["port"] = bound->endpoint->port();
  print_listener_line(first);

  const wire::ShareSecret secret = bound->secret;
  // Shared ownership lets every copy of the handler count on the same number, and the atomic keeps
  // numbers distinct if handlers overlap.
  auto counter = std::make_shared<std::atomic<int>>(0);
  auto loop = remote::accept_engineers(
      bound->endpoint, varnell_core::async::CountingSemaphore::create(remote::kConnectionPermits),
      [secret, name, counter](quic::Incoming incoming, varnell_core::async::Permit) {
        // Numbered on arrival, before anything can fail. If the second connection never completes
        // its handshake or opens no stream, it prints nothing and the output goes from 1 to 3.
        const int number = ++*counter;
        auto connection = incoming.accept(std::chrono::seconds(10));
        if (!connection) return;
        auto stream = (*connection)->accept_bi(std::chrono::seconds(10));
        if (!stream) return;
        stream->recv->set_deadline(Clock::now() + std::chrono::seconds(10));
        auto hello = wire::read_link_message(*stream->recv, wire::kHandshakeLimit);
        // A failed or timed-out read is "bad" as well, and ok() is tested first so that no missing
        // message is dereferenced.
        const bool ok = hello.ok() && hello_has_secret(*hello, secret);
        json::Value line = json::Value::object();
        line["hello"] = ok ? "ok" : "bad";
        line["incoming"] = number;
        line["path"] = remote::connection_path_text(**connection);
        // Printed before the answer is written, so the verdict shows even when that write fails.
        print_listener_line(line);
        const std::string answer = ok ? wire::write_hello_accept(name)
                                      : wire::write_hello_reject(wire::RejectReason::BadCode);
        (void)wire::write_link_message(
            *stream->send,
            wire::encode_link_message(ok ? wire::LinkKind::Accept : wire::LinkKind::Reject,
                                      text_bytes(answer)));
        // Long enough for the answer to arrive before the close.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        (*connection)->close(0, "");
      });
  std::this_thread::sleep_until(start + std::chrono::milliseconds(max_ms));
  bound->endpoint->close();
  loop.reset();
  return 0;
}

}  // namespace varnell_devtools
