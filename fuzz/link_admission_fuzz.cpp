// Any bytes as what an engineer sends the driver: a first message and then requests, through
// the driver's session with that engineer and the relay of each request. Every input ends in
// a reject, replies or a close, never a crash; an accept comes only for a hello that carries
// the seeded secret and this program's registry hash, and every reply is one JSON object with
// the request's id and a boolean ok.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "json/json.h"
#include "remote/remote_link.h"
#include "remote/share/engineer_admission.h"
#include "remote/share/request_relay.h"
#include "remote/wire/engineer_code.h"
#include "remote/wire/link_message.h"
#include "remote/wire/link_payloads.h"
#include "remote/wire/memory_stream.h"
#include "remote/wire/registry_hash.h"

namespace {

namespace remote = varnell_core::remote;
namespace share = varnell_core::remote::share;
namespace wire = varnell_core::remote::wire;
namespace json = varnell_core::json;

// The secret the seeds' good hellos carry ("aebagbafaydqqcikbmga2dqpca"), with the registry hash
// of the catalogue when they were made: a catalogue change turns them into version rejects.
constexpr wire::ShareSecret kSecret = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

void require(bool holds) {
  if (!holds) std::abort();
}

class RecordingConnection final : public remote::EngineerConnection {
 public:
  void close(std::uint64_t code, std::string_view reason) override {
    std::lock_guard lock(mutex_);
    if (!first_) first_.emplace(code, std::string(reason));
  }
  std::string path() const override { return "direct"; }
  std::optional<std::pair<std::uint64_t, std::string>> first() {
    std::lock_guard lock(mutex_);
    return first_;
  }

 private:
  std::mutex mutex_;
  std::optional<std::pair<std::uint64_t, std::string>> first_;
};

share::RelayServices fake_core() {
  share::RelayServices services;
  services.bridge = [](std::string_view method, const json::Value& params,
                       const std::filesystem::path&, const varnell_core::bridge::CommandSink&) {
    if (params.is_object() && params.contains("fails"))
      return varnell_core::bridge::BridgeOutcome::failure("refused");
    return varnell_core::bridge::BridgeOutcome::answer(std::string(method));
  };
  return services;
}

std::shared_ptr<remote::RemoteLink>& the_link() {
  static std::shared_ptr<remote::RemoteLink> link =
      remote::new_remote_link("/nonexistent/varnell-fuzz", nullptr, nullptr, false);
  return link;
}

// Whether a first message is a hello with the seeded secret and this program's registry,
// read independently of the session's checks.
bool carries_secret_and_registry(const wire::LinkMessage& first) {
  if (first.kind != static_cast<std::uint8_t>(wire::LinkKind::Hello)) return false;
  auto value = json::parse(
      std::string_view(reinterpret_cast<const char*>(first.payload.data()), first.payload.size()));
  if (!value || !value->is_object()) return false;
  auto secret = value->find("secret");
  auto registry = value->find("registry");
  if (secret == value->end() || !secret->is_string() || registry == value->end() ||
      !registry->is_string() || registry->get<std::string>() != wire::registry_hash())
    return false;
  auto bytes = wire::decode_share_secret(secret->get<std::string>());
  return bytes.ok() && bytes->size() == kSecret.size() &&
         std::equal(bytes->begin(), bytes->end(), kSecret.begin());
}

void check_reply(const std::vector<std::uint8_t>& framed, const json::Value& id) {
  require(framed.size() >= 5 && framed[4] == static_cast<std::uint8_t>(wire::LinkKind::Reply));
  require(framed.size() - 4 <= wire::kAdmittedLimit);
  auto reply = json::parse(
      std::string_view(reinterpret_cast<const char*>(framed.data() + 5), framed.size() - 5));
  require(reply.ok() && reply->is_object());
  require((*reply)["ok"].is_boolean());
  require((*reply)["id"] == id);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  auto& link = the_link();

  // The session, as an engineer's connection would run it.
  share::AdmissionContext context;
  context.link = link;
  context.driver_name = "Car 7";
  context.secret = kSecret;
  context.engineers = std::make_shared<remote::EngineerList>();
  context.last_driver_state = std::make_shared<remote::LastDriverState>();
  context.last_driver_state->text = R"({"d":{},"t":"driverState"})";
  context.relay = fake_core();
  context.limits.reject_pause = std::chrono::milliseconds(0);
  auto send = std::make_shared<wire::MemorySendStream>();
  auto connection = std::make_shared<RecordingConnection>();
  share::EngineerStreams streams{std::make_shared<wire::MemoryReceiveStream>(bytes), send,
                                 connection, nullptr};
  share::driver_engineer_session(context, std::move(streams), std::nullopt,
                                 std::chrono::steady_clock::now());
  require(context.engineers->entries.empty() && context.engineers->reserved == 0);

  wire::MemoryReceiveStream again(bytes);
  auto first = wire::read_link_message(again, wire::kHandshakeLimit);
  wire::MemoryReceiveStream answers(send->written());
  auto answer = wire::read_link_message(answers, wire::kHandshakeLimit);
  if (!first) {
    require(!answer.ok());
    require(connection->first() == std::make_pair(share::kCloseAdmission, std::string("no hello")));
    return 0;
  }
  require(answer.ok());
  const bool accepted = answer->kind == static_cast<std::uint8_t>(wire::LinkKind::Accept);
  require(accepted == carries_secret_and_registry(*first));
  if (!accepted) {
    require(answer->kind == static_cast<std::uint8_t>(wire::LinkKind::Reject));
    require(send->finished());
    require(!wire::read_link_message(answers, wire::kAdmittedLimit).ok());  // nothing more
    return 0;
  }

  // The requests that followed, each answered directly.
  auto [queue, replies] = varnell_core::async::make_bounded_queue<remote::LinkBuffer>(4);
  for (;;) {
    auto message = wire::read_link_message(again, wire::kAdmittedLimit);
    if (!message) break;
    if (message->kind != static_cast<std::uint8_t>(wire::LinkKind::Request)) continue;
    share::serve_engineer_request(*link, context.relay, message->payload, queue, nullptr);
    auto reply = replies.try_receive();
    require(reply.has_value());
    check_reply(*reply, wire::read_engineer_request(message->payload).id);
  }
  return 0;
}
