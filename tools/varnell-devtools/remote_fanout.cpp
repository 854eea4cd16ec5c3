// varnell-devtools remote fanout --engineers N --stuck K --events E --frames F
//   A link set to sharing over N engineer doubles, the first K of which never read their
//   queue while the others drain theirs on the link's runtime; E events of 2 KB and F frames
//   go through the shell's engine host as the engine's would. Prints one line per engineer
//   {"closed":{"code":C,"reason":T}|null,"engineer":I,"events":N,"frameChanges":V,
//   "lastSeq":S} (N: the events it read, or holds queued when stuck), then
//   {"frameCopies":X,"remoteEvents":R} (X: the distinct shared frames the engineers' cells
//   held, R: the "remote" events the windows got).
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/lib/host/app_engine_host.h"
#include "async/await.h"
#include "commands.h"
#include "engine/events/notice.h"
#include "json/json.h"
#include "number_option.h"
#include "output.h"
#include "remote/remote_link.h"

namespace varnell_devtools {

namespace {

namespace core = varnell_core;
namespace remote = varnell_core::remote;
namespace async = varnell_core::async;
namespace json = varnell_core::json;
namespace host = varnell_app::lib::host;
namespace state = varnell_app::lib::state;
using namespace std::chrono_literals;

constexpr std::string_view kFanoutUsage =
    "usage: varnell-devtools remote fanout --engineers N --stuck K --events E --frames F\n";
constexpr std::uint64_t kMaxEngineers = 64;
constexpr std::uint64_t kMaxItems = 1'000'000;
// A draining engineer is let catch up before it is this far behind: on a loaded machine a
// drainer must not be closed for the tool's own speed.
constexpr std::uint64_t kDrainSlack = remote::kEngineerQueueCapacity / 2;

// An engineer's connection that notes its first close.
class ToolConnection final : public remote::EngineerConnection {
 public:
  void close(std::uint64_t code, std::string_view reason) override {
    std::lock_guard lock(mutex_);
    if (closed_.is_null()) {
      closed_ = json::Value::object();
      closed_["code"] = code;
      closed_["reason"] = std::string(reason);
    }
  }
  std::string path() const override { return "direct"; }
  json::Value closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
  }

 private:
  mutable std::mutex mutex_;
  json::Value closed_;
};

// What a draining engineer has read.
struct Drained {
  std::atomic<std::uint64_t> events{0};
  std::atomic<bool> done{false};
};

async::Task<void> drain(async::QueueReceiver<remote::LinkBuffer> queue,
                        std::shared_ptr<Drained> drained) {
  while (auto buffer = co_await async::receive(queue))
    if (buffer->size() >= 5 && (*buffer)[4] == 4) drained->events.fetch_add(1);
  drained->done.store(true);
}

struct Engineer {
  std::shared_ptr<ToolConnection> connection = std::make_shared<ToolConnection>();
  std::optional<async::QueueReceiver<remote::LinkBuffer>> stuck_queue;  // never read
  std::shared_ptr<Drained> drained;                                     // while it drains
  std::optional<async::WatchReceiver<remote::SharedFrame>> cell;
};

core::normalized::Frame tool_frame(std::uint64_t seq) {
  core::normalized::Frame frame;
  frame.seq = seq;
  frame.t = 1000.0 / 60.0 * static_cast<double>(seq);
  frame.cap = 4;
  frame.source = 1;
  for (std::size_t i = 0; i < frame.v.size(); ++i)
    frame.v[i] = static_cast<double>(seq) + 0.25 * static_cast<double>(i);
  return frame;
}

// Waits (up to 5 s) until every open drainer is within `slack` of `sent` events.
void let_drainers_catch_up(const std::vector<Engineer>& engineers, std::uint64_t sent,
                           std::uint64_t slack) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  for (const Engineer& engineer : engineers) {
    if (!engineer.drained) continue;
    while (engineer.drained->events.load() + slack < sent &&
           engineer.connection->closed().is_null() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(100us);
  }
}

}  // namespace

int run_remote_fanout(Args args) {
  std::optional<std::uint64_t> engineers_n, stuck_n, events_n, frames_n;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    std::optional<std::uint64_t>* target = arg == "--engineers" ? &engineers_n
                                           : arg == "--stuck"   ? &stuck_n
                                           : arg == "--events"  ? &events_n
                                           : arg == "--frames"  ? &frames_n
                                                                : nullptr;
    const std::uint64_t max = arg == "--engineers" || arg == "--stuck" ? kMaxEngineers : kMaxItems;
    std::uint64_t value = 0;
    if (target == nullptr || i + 1 == args.size() ||
        !read_number_option(args[++i], value, std::uint64_t{0}, max))
      return usage_error(kFanoutUsage,
                         "--engineers and --stuck take 0 to 64, --events and "
                         "--frames 0 to 1000000\n");
    *target = value;
  }
  if (!engineers_n || !stuck_n || !events_n || !frames_n || *stuck_n > *engineers_n)
    return usage_error(kFanoutUsage, "");

  auto remote_events = std::make_shared<std::atomic<std::uint64_t>>(0);
  auto subscribers = std::make_shared<state::Subscribers>();
  auto slot = std::make_shared<core::normalized::LatestFrameSlot>();
  auto link = remote::new_remote_link(
      "/nonexistent",
      [remote_events, subscribers](std::string text) {
        remote_events->fetch_add(1);
        state::shell_broadcast(*subscribers, text);
      },
      slot, true);
  host::AppEngineHost engine_host(
      host::HostParts{core::overlay::new_overlay_server(nullptr, nullptr, [] {}), nullptr,
                      subscribers, slot, link});

  // Sharing starts with no engineers; each admission is published as the driver's is.
  remote::SharingSession session{"gt7engfanout", nullptr};
  const auto list = session.engineers;
  {
    std::lock_guard lock(link->mode_mutex);
    link->mode = std::move(session);
  }
  remote::refresh_sharing_status(*link);
  std::vector<Engineer> engineers(*engineers_n);
  for (std::uint64_t i = 0; i < *engineers_n; ++i) {
    Engineer& engineer = engineers[i];
    auto [entry, ends] = remote::make_engineer_entry(*link, "engineer " + std::to_string(i + 1),
                                                     engineer.connection);
    engineer.cell.emplace(std::move(ends.newest_frame));
    if (i < *stuck_n) {
      engineer.stuck_queue.emplace(std::move(ends.events));
    } else {
      engineer.drained = std::make_shared<Drained>();
      async::spawn(remote::remote_runtime(*link), drain(std::move(ends.events), engineer.drained),
                   "varnell_devtools");
    }
    {
      std::lock_guard mode_lock(link->mode_mutex);
      std::lock_guard list_lock(list->mutex);
      list->entries.push_back(std::move(entry));
    }
    remote::refresh_sharing_status(*link);
  }

  // 2 KB events, as the engine's notices reach the host.
  const core::engine::events::Notice notice{
      core::engine::events::Notice::Error{"error.gameOpen", std::string(2000, 'x')}};
  for (std::uint64_t n = 1; n <= *events_n; ++n) {
    engine_host.notice(notice);
    if (n % 64 == 0) let_drainers_catch_up(engineers, n, kDrainSlack);
  }
  let_drainers_catch_up(engineers, *events_n, 0);

  // Frames; every shared frame a cell holds is kept, so a freed copy's address cannot come
  // back as a "new" one.
  std::set<remote::SharedFrame> copies;
  for (std::uint64_t n = 1; n <= *frames_n; ++n) {
    engine_host.frame(tool_frame(n));
    for (Engineer& engineer : engineers)
      if (auto held = engineer.cell->take()) copies.insert(std::move(held));
  }

  for (std::uint64_t i = 0; i < *engineers_n; ++i) {
    Engineer& engineer = engineers[i];
    const remote::SharedFrame newest = engineer.cell->take();
    json::Value line = json::Value::object();
    line["closed"] = engineer.connection->closed();
    line["engineer"] = i + 1;
    line["events"] = engineer.drained ? engineer.drained->events.load()
                                      : static_cast<std::uint64_t>(engineer.stuck_queue->size());
    line["frameChanges"] = engineer.cell->version();
    line["lastSeq"] = newest ? newest->seq : 0;
    print_line(json::dump(line));
  }
  json::Value totals = json::Value::object();
  totals["frameCopies"] = copies.size();
  totals["remoteEvents"] = remote_events->load();
  print_line(json::dump(totals));

  // Sharing ends: the entries go, their queues close and the drainers end.
  std::vector<remote::EngineerEntry> ended;
  {
    std::lock_guard mode_lock(link->mode_mutex);
    std::lock_guard list_lock(list->mutex);
    ended.swap(list->entries);
    link->mode = remote::LinkOff{};
  }
  ended.clear();
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  for (const Engineer& engineer : engineers)
    while (engineer.drained && !engineer.drained->done.load() &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(1ms);
  return 0;
}

}  // namespace varnell_devtools
