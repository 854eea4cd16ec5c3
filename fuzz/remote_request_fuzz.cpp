// Any request of a page through the link's entry in each of its modes: off, sharing with one
// engineer, and following a driver whose script answers each forwarded request from the
// input (a result, an error, or its call dropped as a lost connection does). Byte 0 picks the
// mode (its value mod 3), whether the row is allowed while following (bit 2) and how the
// driver answers (bits 3 and 4); the rest is {"method":M,"params":P} as a JSON text (a text
// that does not parse, or has no text method, is the method name with {} as params). The
// link's own rows (remote_status, remote_driver_state, remote_sync_source,
// copy_synced_session) run their handlers, every other name route_while_following. Every
// answer is a value, an error with its text, not handled, or pending and then ended; a
// forwarded request is framed as its method and params; a driver state goes to the engineer
// as the event of the params; nothing is written outside the data directory.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "async/blocking_select.h"
#include "fuzz_data_dir.h"
#include "json/json.h"
#include "log/log.h"
#include "remote/entry/remote_methods.h"
#include "remote/entry/route_while_following.h"
#include "remote/remote_link.h"

namespace core = varnell_core;
namespace json = core::json;
namespace remote = core::remote;
namespace entry = core::remote::entry;
using Kind = entry::RemoteAnswer::Kind;

namespace {

varnell_fuzz::FreshDataDir g_dir;

class QuietConnection final : public remote::EngineerConnection {
 public:
  void close(std::uint64_t, std::string_view) override {}
  std::string path() const override { return "direct"; }
};

std::shared_ptr<remote::RemoteLink> new_link() {
  const auto dir = g_dir.path() / "data";
  std::filesystem::create_directories(dir);
  return remote::new_remote_link(
      dir, [](std::string) {}, std::make_shared<core::normalized::LatestFrameSlot>(), true);
}

struct Rig {
  std::shared_ptr<remote::RemoteLink> off = new_link();
  std::shared_ptr<remote::RemoteLink> sharing = new_link();
  std::shared_ptr<remote::RemoteLink> following = new_link();
  std::optional<core::async::QueueReceiver<remote::LinkBuffer>> engineer;
  std::optional<core::async::QueueReceiver<remote::LinkBuffer>> driver;
  std::shared_ptr<remote::PendingCalls> calls = std::make_shared<remote::PendingCalls>();

  Rig() {
    auto [entry, ends] =
        remote::make_engineer_entry(*sharing, "Desk", std::make_shared<QuietConnection>());
    engineer.emplace(std::move(ends.events));
    remote::SharingSession session;
    session.code = "gt7eng";
    session.engineers->entries.push_back(std::move(entry));
    {
      std::lock_guard lock(sharing->mode_mutex);
      sharing->mode = std::move(session);
    }
    auto [tx, rx] = core::async::make_unbounded_queue<remote::LinkBuffer>();
    driver.emplace(std::move(rx));
    remote::FollowState follow;
    follow.driver_id = std::string(64, 'a');
    follow.generation = "g1";
    follow.request_sender->sender.emplace(std::move(tx));
    follow.pending_calls = calls;
    follow.cancel_flag = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(following->mode_mutex);
    following->mode = std::move(follow);
    following->following = true;
  }
};

std::string payload_of(const remote::LinkBuffer& frame) {
  if (frame.size() < 5) std::abort();
  return std::string(frame.begin() + 5, frame.end());
}

// The driver's side of one forwarded request: its frame read back and its call answered.
void answer_as_driver(Rig& rig, std::string_view method, const json::Value& params, unsigned how) {
  auto frame = rig.driver->try_receive();
  if (!frame || (*frame)[4] != 6) std::abort();  // queued at once, as a request
  auto request = json::parse(payload_of(*frame));
  if (!request || !request->is_object() || (*request)["method"] != method ||
      json::dump((*request)["params"]) != json::dump(params))
    std::abort();
  const std::uint64_t id = (*request)["id"].get<std::uint64_t>();
  std::lock_guard lock(rig.calls->mutex);
  auto it = rig.calls->calls.find(id);
  if (it == rig.calls->calls.end()) std::abort();  // entered before it was queued
  if (how == 0) it->second.send(entry::ForwardedAnswer(std::string("[1]")));
  if (how == 1) it->second.send(core::fail(std::string("the driver's refusal")));
  rig.calls->calls.erase(it);  // how 2 and 3: dropped without an answer
}

void check_answer(Rig& rig, entry::RemoteAnswer answer, std::string_view method,
                  const json::Value& params, unsigned how) {
  if (answer.kind == Kind::Error && answer.error.empty()) std::abort();
  if (answer.kind != Kind::Pending) return;
  answer_as_driver(rig, method, params, how);
  core::async::Deadline deadline(std::chrono::steady_clock::now() + std::chrono::seconds(10));
  core::async::select_blocking(*answer.pending, deadline);
  auto got = answer.pending->try_receive();
  if (!got) std::abort();  // every pending answer ends
  if (how == 0 && (!*got || **got != "[1]")) std::abort();
  if (how != 0 && *got) std::abort();
}

void check_nothing_outside() {
  for (const auto& item : std::filesystem::directory_iterator(g_dir.path()))
    if (item.path().filename() != "data") std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  core::log::set_sink([](const core::log::Record&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Rig rig;
  if (size == 0) return 0;
  remote::RemoteLink& link = data[0] % 3 == 0   ? *rig.off
                             : data[0] % 3 == 1 ? *rig.sharing
                                                : *rig.following;
  const bool allowed = (data[0] & 4) == 0;
  const unsigned how = (data[0] >> 3) & 3;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string method(text);
  json::Value params = json::Value::object();
  if (auto parsed = json::parse(text); parsed && parsed->is_object() &&
                                       parsed->contains("method") &&
                                       parsed->at("method").is_string()) {
    method = parsed->at("method").get<std::string>();
    if (parsed->contains("params")) params = parsed->at("params");
  }
  if (method == "remote_status") {
    remote::remote_status_answer(link);
  } else if (method == "remote_driver_state") {
    if (entry::remote_driver_state(link, params) != nullptr) std::abort();
    if (&link == rig.sharing.get()) {
      auto frame = rig.engineer->try_receive();
      if (!frame || (*frame)[4] != 4 || payload_of(*frame) != entry::driver_state_text(params))
        std::abort();
    }
  } else if (method == "remote_sync_source") {
    const json::Value source = entry::remote_sync_source(link);
    if ((&link == rig.following.get()) != source.is_object()) std::abort();
  } else if (method == "copy_synced_session") {
    const auto copied = entry::copy_synced_session(link, params);
    if (!copied && copied.error().empty()) std::abort();
  } else {
    check_answer(rig, entry::route_while_following(link, method, allowed, params), method, params,
                 how);
  }
  check_nothing_outside();
  return 0;
}
