#include "shell_windows.h"

#include <cstdio>
#include <utility>

#include "json/check.h"
#include "json/json.h"

namespace varnell_devtools {

namespace state = varnell_app_lib::state;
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

Acker::Acker(state::FrameAck& ack, WindowStats& stats, std::chrono::milliseconds delay)
    : ack_(ack), stats_(stats), delay_(delay), thread_([this] { run(); }) {}

Acker::~Acker() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  ready_.notify_one();
  thread_.join();
}

void Acker::frame_arrived() {
  {
    std::lock_guard lock(mutex_);
    due_.push_back(ShellClock::now() + delay_);
  }
  ready_.notify_one();
}

void Acker::run() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    if (due_.empty()) {
      ready_.wait(lock);
      continue;
    }
    const auto at = due_.front();
    if (ShellClock::now() < at) {
      ready_.wait_until(lock, at);
      continue;
    }
    due_.pop_front();
    lock.unlock();
    state::acknowledge_frame(ack_);  // what the router does for a frame_ack request
    ++stats_.acks;
    lock.lock();
  }
}

ToolWindow::ToolWindow(std::string label, ShellStep::Ack ack, std::shared_ptr<WindowStats> stats,
                       state::FrameAck& frame_ack, LineOut& out, ShellClock::time_point start)
    : label_(std::move(label)),
      label_json_(varnell_core::json::Writer().string(label_).take()),
      stats_(std::move(stats)),
      out_(out),
      start_(start) {
  if (ack.mode != ShellStep::Ack::Mode::None)
    acker_ = std::make_unique<Acker>(frame_ack, *stats_, std::chrono::milliseconds(ack.ms));
}

bool ToolWindow::send(std::string_view text) noexcept {
  if (gone_) return false;
  const std::string_view kind = event_kind_of(text);
  if (kind == "frame") {
    ++stats_->frames;
    if (acker_) acker_->frame_arrived();
    return true;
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
  if (stop_.exchange(true)) return;
  client_->wake.notify_all();
  thread_.join();
}

void ToolOverlayClient::run() {
  while (!stop_) {
    {
      std::unique_lock lock(client_->mutex);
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
  if (!text.starts_with(kOpen)) return {};
  text.remove_prefix(kOpen.size());
  return text.substr(0, text.find('"'));
}

}  // namespace varnell_devtools
