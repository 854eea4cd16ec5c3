/*
 * Plays the windows and overlay clients inside the process, with threads for what must not hold up
 * a sender. ToolWindow::send counts frames and makes other events into lines for LineOut, whose
 * thread writes them; acknowledgements and flush answers go to WindowJobs, whose thread runs them
 * when due. ToolOverlayClient empties its client's outbox on a third kind of thread. On
 * destruction LineOut still writes what is queued, while WindowJobs drops jobs not yet started.
 */
#include "shell_windows.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "json/check.h"
#include "json/json.h"

namespace varnell_devtools {

namespace state = varnell_app::lib::state;
namespace overlay = varnell_core::overlay;

LineOut::LineOut() : writer_([this] { run(); }) {}

LineOut::~LineOut() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  ready_.notify_one();
  writer_.join();
}

void LineOut::push(std::string line) {
  {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  ready_.notify_one();
}

void LineOut::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ready_.wait(lock, [&] { return stop_ || !lines_.empty(); });
    std::deque<std::string> batch;
    batch.swap(lines_);
    // Read under the same lock as the batch. If stop_ is set during the writing below, last is
    // still false, so the loop goes round once more and takes the lines pushed meanwhile.
    const bool last = stop_;
    lock.unlock();
    for (const std::string& line : batch) {
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fputc('\n', stdout);
    }
    std::fflush(stdout);
    lock.lock();
    if (last && lines_.empty()) return;
  }
}

WindowJobs::WindowJobs() : thread_([this] { run(); }) {}

WindowJobs::~WindowJobs() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  ready_.notify_one();
  thread_.join();
}

void WindowJobs::add(ShellClock::time_point at, std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.emplace(at, std::move(job));
  }
  // Wakes run even when it is waiting for a later job: if it sleeps until 100 ms and a job for 40
  // ms arrives, it starts over and waits for 40.
  ready_.notify_one();
}

void WindowJobs::run() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    if (jobs_.empty()) {
      ready_.wait(lock);
      continue;
    }
    const auto at = jobs_.begin()->first;
    if (ShellClock::now() < at) {
      ready_.wait_until(lock, at);
      continue;
    }
    // The job leaves the map before the lock is released, as add may change the map meanwhile.
    // Running it unlocked also lets a job call add itself.
    std::function<void()> job = std::move(jobs_.begin()->second);
    jobs_.erase(jobs_.begin());
    lock.unlock();
    job();
    lock.lock();
  }
}

ToolWindow::ToolWindow(std::string label, ShellStep::Ack ack, std::shared_ptr<WindowStats> stats,
                       state::FrameAck& frame_ack, LineOut& out, ShellClock::time_point start,
                       FlushedRequest flushed)
    : label_(std::move(label)),
      label_json_(varnell_core::json::Writer().string(label_).take()),
      stats_(std::move(stats)),
      out_(out),
      start_(start),
      ack_(ack),
      frame_ack_(frame_ack),
      flushed_(std::move(flushed)) {}

bool ToolWindow::send(std::string_view text) noexcept {
  if (gone_) return false;
  const std::string_view kind = event_kind_of(text);
  if (kind == "frame") {
    ++stats_->frames;
    if (ack_.mode != ShellStep::Ack::Mode::None) {
      jobs_.add(ShellClock::now() + std::chrono::milliseconds(ack_.ms), [this] {
        state::acknowledge_frame(frame_ack_);  // what the router does for a frame_ack request
        ++stats_->acks;
      });
    }
    return true;
  }
  // An answered flush is not finished here: it goes on to be counted and printed like other
  // events.
  if (kind == "flush") {
    // {"t":"flush","d":{"requestId":N}}: answered as the script said, with a `flushed`.
    constexpr std::string_view kId = R"("requestId":)";
    const auto at = text.find(kId);
    const auto answer = stats_->flush_answer.load();
    if (at != std::string_view::npos && answer != ShellStep::Flush::Answer::Never) {
      // Twenty characters hold the largest 64-bit number. The copy gives strtoull a terminated
      // text, and it stops at the first non-digit, so "7}}" reads as 7.
      const std::uint64_t id =
          std::strtoull(std::string(text.substr(at + kId.size(), 20)).c_str(), nullptr, 10);
      const bool ok = answer == ShellStep::Flush::Answer::Ok;
      jobs_.add(ShellClock::now() + std::chrono::milliseconds(stats_->flush_after_ms.load()),
                [this, id, ok] { flushed_(id, ok); });
    }
  }
  {
    std::lock_guard lock(stats_->mutex);
    ++stats_->events[std::string(kind)];
  }
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(ShellClock::now() - start_).count();
  std::string line;
  line.reserve(text.size() + label_json_.size() + 32);
  line.append(R"({"window":)").append(label_json_).append(R"(,"ms":)").append(std::to_string(ms));
  // A raw text handed to the fan-out need not be JSON: then it is printed as a JSON text.
  if (varnell_core::json::check(text))
    line.append(R"(,"event":)").append(text).append("}");
  else
    line.append(R"(,"event":)")
        .append(varnell_core::json::Writer().string(text).take())
        .append("}");
  out_.push(std::move(line));
  return true;
}

ToolOverlayClient::ToolOverlayClient()
    : client_(std::make_shared<overlay::OverlayClient>()), thread_([this] { run(); }) {}

ToolOverlayClient::~ToolOverlayClient() { stop(); }

void ToolOverlayClient::stop() {
  // Lets stop be called by hand and again by the destructor; only the first call joins the thread.
  if (stop_.exchange(true)) return;
  client_->wake.notify_all();
  thread_.join();
}

void ToolOverlayClient::run() {
  while (!stop_) {
    {
      std::unique_lock lock(client_->mutex);
      // stop sets its flag without this mutex, so its wake-up can slip in just before the wait
      // begins; the 50 ms limit bounds that delay.
      client_->wake.wait_for(lock, std::chrono::milliseconds(50), [&] {
        return stop_ || client_->latest_frame || !client_->events.empty() || client_->closed;
      });
    }
    const overlay::ClientOutput out = overlay::overlay_client_take(*client_);
    if (out.frame) ++frames_;
    events_ += out.events.size();
  }
}

std::string_view event_kind_of(std::string_view text) {
  constexpr std::string_view kOpen = R"({"t":")";
  // Matches the exact opening, without spaces. Other texts give an empty kind, which send counts
  // under "".
  if (!text.starts_with(kOpen)) return {};
  text.remove_prefix(kOpen.size());
  return text.substr(0, text.find('"'));
}

}  // namespace varnell_devtools
