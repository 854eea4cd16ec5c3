#include "log/log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace varnell_core::log {
namespace {

bool default_filter(Level level, std::string_view) {
  return level == Level::Error || level == Level::Warn;
}

void default_write(const Record& r) {
  if (!default_filter(r.level, r.target)) return;
  std::fprintf(stderr, "%s %s: %s\n", std::string(level_name(r.level)).c_str(), r.target.c_str(),
               r.message.c_str());
}

// The installed sink and a copy of its filter, read by every record without a lock: the
// filter alone turns a record away, the sink is loaded only for a record that passes.
// Replacements are serialised; around a swap a record may meet the filter of one sink and
// the other sink, which is harmless because every sink also checks what it writes (the
// default sink its levels, the file logger its own filter). Never destroyed: threads may
// log while the process exits.
struct Facade {
  std::mutex replace;
  std::atomic<std::shared_ptr<const Sink>> sink{
      std::make_shared<const Sink>(default_write, default_filter)};
  std::atomic<Filter> filter{default_filter};
  std::atomic<int> max_level{static_cast<int>(Level::Trace)};
};

Facade& facade() {
  static Facade* const kFacade = new Facade();
  return *kFacade;
}

}  // namespace

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
  }
  return "INFO";
}

Sink set_sink(Sink sink) {
  auto next = sink ? std::make_shared<const Sink>(std::move(sink))
                   : std::make_shared<const Sink>(default_write, default_filter);
  Facade& f = facade();
  std::lock_guard lock(f.replace);
  f.filter.store(next->filter(), std::memory_order_release);
  auto previous = f.sink.exchange(std::move(next), std::memory_order_acq_rel);
  return *previous;
}

void set_max_level(Level level) {
  facade().max_level.store(static_cast<int>(level), std::memory_order_relaxed);
}

void write(Level level, std::string_view target, std::string_view message) {
  Facade& f = facade();
  if (static_cast<int>(level) > f.max_level.load(std::memory_order_relaxed)) return;
  if (const Filter filter = f.filter.load(std::memory_order_acquire);
      filter != nullptr && !filter(level, target))
    return;
  // Logging never fails its caller: a record that cannot be built or written is lost.
  try {
    const std::shared_ptr<const Sink> sink = f.sink.load(std::memory_order_acquire);
    (*sink)(Record{level, std::string(target), std::string(message)});
  } catch (...) {
  }
}

struct Capture::Store {
  mutable std::mutex mutex;
  std::vector<Record> records;
};

Capture::Capture() : store_(std::make_shared<Store>()) {
  previous_ = set_sink([store = store_](const Record& r) {
    std::lock_guard lock(store->mutex);
    store->records.push_back(r);
  });
}

Capture::~Capture() { set_sink(std::move(previous_)); }

std::vector<Record> Capture::records() const {
  std::lock_guard lock(store_->mutex);
  return store_->records;
}

std::vector<std::string> Capture::messages(std::string_view target, Level level) const {
  std::vector<std::string> out;
  for (const auto& r : records())
    if (r.target == target && r.level == level) out.push_back(r.message);
  return out;
}

}  // namespace varnell_core::log
