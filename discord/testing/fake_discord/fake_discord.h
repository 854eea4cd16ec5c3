#pragma once

// A fake of Discord's REST half on 127.0.0.1 (a port the system picks), for tests and the
// developer tools only: it shares our reading of the protocol, so it proves the client
// against that reading, not against Discord. TLS with a certificate for IP 127.0.0.1 signed
// by a certificate authority made at start (the client trusts `ca_pem()`); each request is
// answered as its path's reply says (404 with Discord's error object for any other path) and
// observed. The token itself is never printed or kept in an observation. Stops (closing every
// connection, a stalled one too) when destroyed.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace varnell_discord::testing::fake_discord {

struct FakeReply {
  unsigned status = 200;
  std::string body;                         // sent as it is
  std::chrono::milliseconds head_delay{0};  // before the answer's head
  bool stall_body = false;                  // the head announces the body, which never comes
  bool close = false;                       // the connection is closed without an answer
};

// The paths' replies: {"rest":{PATH:{"status":N,"body":JSON,"bodyText":TEXT,
// "headDelayMs":N,"stallBody":true,"close":true}}}; "body" is sent as its JSON text,
// "bodyText" as it is.
using FakeScenario = std::map<std::string, FakeReply>;
varnell_core::Result<FakeScenario> read_fake_scenario(std::string_view text);

// The gateway half, under "gateway" in the same file:
//   {"helloIntervalMs":N, "userId":ID, "identifyClose":C, "voiceAnswer":"both"|"none"|
//    "state"|"server", "voiceWithheldJoins":N, "voiceDelayMs":N, "withholdAck":N,
//    "voiceEndpoint":HOST:PORT,
//    "events":[{"atMs":N | "afterJoinMs":N, "t":KIND, "d":DATA}],
//    "actions":[{"atMs":N, "close":C | "drop":true | "op":7 | "op":9 (,"resumable":B)}]}
// Times count from the first Identify ("atMs") or from the first op 4 with a channel
// ("afterJoinMs"). Dispatches are numbered across connections; a Resume gets those after
// its sequence again, then RESUMED.
struct FakeGatewayEvent {
  std::chrono::milliseconds at{0};
  bool after_join = false;
  std::string type;
  std::string data;  // the JSON text of "d"
};
struct FakeGatewayAction {
  enum class Kind : unsigned char { Close, Drop, Reconnect, InvalidSession };
  std::chrono::milliseconds at{0};
  Kind kind = Kind::Drop;
  std::uint16_t code = 4000;
  bool resumable = false;
};
enum class FakeVoiceAnswer : unsigned char { Both, None, StateOnly, ServerOnly };
struct FakeGatewayScenario {
  std::chrono::milliseconds hello_interval{41'250};
  std::uint64_t user_id = 99;
  std::uint16_t identify_close = 0;  // 0: none; else the close right after Identify
  FakeVoiceAnswer voice_answer = FakeVoiceAnswer::Both;
  unsigned voice_withheld_joins = 0;  // the first N joins get no answer at all
  std::chrono::milliseconds voice_delay{0};
  unsigned withhold_ack = 0;   // 0: none; else the ack of that heartbeat (1-based) is not sent
  std::string voice_endpoint;  // empty: the fake's own address
  std::vector<FakeGatewayEvent> events;
  std::vector<FakeGatewayAction> actions;
};
// The "gateway" part of a scenario file; the defaults above when it has none.
varnell_core::Result<FakeGatewayScenario> read_fake_gateway_scenario(std::string_view text);

struct FakeObservation {
  std::string method;
  std::string path;           // without the query
  std::string authorization;  // "ok" ("Bot " + the expected token), "wrong" or "none"
};

class FakeDiscord {
 public:
  using Observer = std::function<void(const FakeObservation&)>;

  // Makes the certificates, binds 127.0.0.1:0 and serves on a thread of its own. `token` is
  // the one expected after "Bot " (trimmed of white space); `observe` is called for each
  // request as it arrives, on the fake's thread.
  // Each line the gateway half prints (one sorted-key JSON object: identify, op4, resume,
  // close), on the fake's thread.
  using LineObserver = std::function<void(const std::string&)>;

  static varnell_core::Result<std::unique_ptr<FakeDiscord>> start(FakeScenario scenario,
                                                                  std::string token,
                                                                  Observer observe = {},
                                                                  FakeGatewayScenario gateway = {},
                                                                  LineObserver lines = {});
  ~FakeDiscord();
  FakeDiscord(const FakeDiscord&) = delete;
  FakeDiscord& operator=(const FakeDiscord&) = delete;

  std::uint16_t port() const;
  // "https://127.0.0.1:PORT/api/v10"
  std::string rest_base() const;
  // "wss://127.0.0.1:PORT/?v=10&encoding=json", served on the same port
  std::string gateway() const;
  // The gateway's lines so far, and the heartbeats it received.
  std::vector<std::string> gateway_lines() const;
  std::uint64_t gateway_heartbeats() const;
  // When each heartbeat arrived (the fake's clock), in order.
  std::vector<std::chrono::steady_clock::time_point> gateway_heartbeat_times() const;
  // Sends a dispatch of kind `type` with the JSON text `data` now (on the fake's thread), as
  // a scripted event would be; for benchmarks that time what follows.
  void dispatch(std::string type, std::string data);
  // The certificate authority's certificate (PEM).
  const std::string& ca_pem() const;
  // Every request so far, in order.
  std::vector<FakeObservation> observations() const;

  struct State;

 private:
  explicit FakeDiscord(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

// A certificate authority and a certificate for IP 127.0.0.1 it signed (EC P-256, valid from
// an hour ago for two days), all as PEM.
struct FakeCertificates {
  std::string ca_pem;
  std::string certificate_pem;
  std::string key_pem;
};
varnell_core::Result<FakeCertificates> make_fake_certificates();

}  // namespace varnell_discord::testing::fake_discord
