// The driver's fan-out to engineers, each beside the bare work it wraps: a 2 KB event to 4
// engineers (target 2 us) against framing it once and copying it into 4 locked queues; a
// frame to 4 engineers (1 us) against one shared copy handed to 4 holders; a frame with no
// engineer (two lock turns, nothing allocated) against two lock turns. Heap use is counted
// by the program's own operator new (allocation_count.h). The 1-minute load average is
// printed beside each.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "allocation_count.h"
#include "remote/remote_link.h"
#include "remote/wire/link_message.h"

namespace {

namespace remote = varnell_core::remote;
namespace normalized = varnell_core::normalized;

constexpr int kEngineers = 4;
// The engineers' senders take their queues on their own threads; here they are drained
// outside the timed part every so many events, well before a queue fills.
constexpr int kDrainEvery = 256;

double fanout_load_average() {
  double load[1] = {0};
  return getloadavg(load, 1) == 1 ? load[0] : -1;
}

class BenchConnection final : public remote::EngineerConnection {
 public:
  void close(std::uint64_t, std::string_view) override {}
  std::string path() const override { return "direct"; }
};

// A notice event of about 2 KB as the shell renders it.
std::string event_text() {
  return R"({"d":{"detail":")" + std::string(1960, 'x') +
         R"(","key":"error.gameOpen","kind":"error"},"t":"notice"})";
}

normalized::Frame full_frame() {
  normalized::Frame frame;
  frame.seq = 1;
  frame.t = 123456.789;
  frame.cap = 4;
  frame.source = 1;
  for (std::size_t i = 0; i < frame.v.size(); ++i) frame.v[i] = 1000.0 / (1.0 + i);
  return frame;
}

struct SharingLink {
  std::shared_ptr<remote::RemoteLink> link = remote::new_remote_link(
      "/nonexistent", nullptr, std::make_shared<normalized::LatestFrameSlot>(), true);
  std::vector<remote::EngineerEnds> ends;

  explicit SharingLink(int engineers) {
    remote::SharingSession session{"gt7engbench", nullptr};
    for (int i = 0; i < engineers; ++i) {
      auto [entry, engineer_ends] =
          remote::make_engineer_entry(*link, "e", std::make_shared<BenchConnection>());
      session.engineers->entries.push_back(std::move(entry));
      ends.push_back(std::move(engineer_ends));
    }
    std::lock_guard lock(link->mode_mutex);
    link->mode = std::move(session);
  }
  void drain() {
    for (auto& engineer : ends)
      while (engineer.events.try_receive()) {
      }
  }
};

void BM_BroadcastEventToFourEngineers(benchmark::State& state) {
  SharingLink sharing(kEngineers);
  const std::string text = event_text();
  int sent = 0;
  for (auto _ : state) {
    remote::broadcast_to_engineers(*sharing.link, text);
    if (++sent % kDrainEvery == 0) {
      state.PauseTiming();
      sharing.drain();
      state.ResumeTiming();
    }
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["load_avg_1m"] = fanout_load_average();
}
BENCHMARK(BM_BroadcastEventToFourEngineers);

// The anchor: the text framed once and a copy pushed into each of 4 locked queues.
void BM_BroadcastAnchorFrameAndFourCopies(benchmark::State& state) {
  const std::string text = event_text();
  struct LockedQueue {
    std::mutex mutex;
    std::deque<std::vector<std::uint8_t>> items;
  } queues[kEngineers];
  int sent = 0;
  for (auto _ : state) {
    const auto framed = varnell_core::remote::wire::encode_link_message(
        varnell_core::remote::wire::LinkKind::Event,
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    for (auto& queue : queues) {
      std::lock_guard lock(queue.mutex);
      queue.items.push_back(framed);
    }
    if (++sent % kDrainEvery == 0) {
      state.PauseTiming();
      for (auto& queue : queues) queue.items.clear();
      state.ResumeTiming();
    }
  }
  state.counters["load_avg_1m"] = fanout_load_average();
}
BENCHMARK(BM_BroadcastAnchorFrameAndFourCopies);

void BM_PublishFrameToFourEngineers(benchmark::State& state) {
  SharingLink sharing(kEngineers);
  const normalized::Frame frame = full_frame();
  for (auto _ : state) remote::publish_frame_to_engineers(*sharing.link, frame);
  state.counters["load_avg_1m"] = fanout_load_average();
}
BENCHMARK(BM_PublishFrameToFourEngineers);

// The anchor: one shared copy of the frame handed to 4 holders, each replacing the last.
void BM_PublishAnchorOneSharedCopy(benchmark::State& state) {
  const normalized::Frame frame = full_frame();
  remote::SharedFrame holders[kEngineers];
  for (auto _ : state) {
    const auto shared = std::make_shared<const normalized::Frame>(frame);
    for (auto& holder : holders) holder = shared;
  }
  state.counters["load_avg_1m"] = fanout_load_average();
}
BENCHMARK(BM_PublishAnchorOneSharedCopy);

void BM_PublishFrameWithNoEngineer(benchmark::State& state) {
  SharingLink sharing(0);
  const normalized::Frame frame = full_frame();
  varnell_bench::HeapCount& heap = varnell_bench::thread_heap_count();
  const std::uint64_t before = heap.allocations;
  varnell_bench::set_heap_counting(true);
  for (auto _ : state) remote::publish_frame_to_engineers(*sharing.link, frame);
  varnell_bench::set_heap_counting(false);
  state.counters["allocations"] = static_cast<double>(heap.allocations - before);
  state.counters["load_avg_1m"] = fanout_load_average();
}
BENCHMARK(BM_PublishFrameWithNoEngineer);

// The anchor: two lock turns.
void BM_PublishAnchorTwoLockTurns(benchmark::State& state) {
  std::mutex first, second;
  for (auto _ : state) {
    std::lock_guard a(first);
    std::lock_guard b(second);
    benchmark::ClobberMemory();
  }
  state.counters["load_avg_1m"] = fanout_load_average();
}
BENCHMARK(BM_PublishAnchorTwoLockTurns);

}  // namespace
