#include "log/log.h"

#include <cstdio>
#include <memory>
#include <mutex>

namespace varnell_core::log {
namespace {

std::mutex& sink_mutex() {
  static std::mutex m;
  return m;
}

void default_sink(const Record& r) {
  if (r.level != Level::Error && r.level != Level::Warn) return;
  std::fprintf(stderr, "%s %s: %s\n", std::string(level_name(r.level)).c_str(), r.target.c_str(),
               r.message.c_str());
}

Sink& current_sink() {
  static Sink sink = default_sink;
  return sink;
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
  std::lock_guard lock(sink_mutex());
  Sink previous = std::move(current_sink());
  current_sink() = sink ? std::move(sink) : Sink(default_sink);
  return previous;
}

void write(Level level, std::string_view target, std::string_view message) {
  Record record{level, std::string(target), std::string(message)};
  std::lock_guard lock(sink_mutex());
  current_sink()(record);
}

struct Capture::Store {
  mutable std::mutex mutex;
  std::vector<Record> records;
};

Capture::Capture() : store_(new Store) {
  Store* store = store_;
  previous_ = set_sink([store](const Record& r) {
    std::lock_guard lock(store->mutex);
    store->records.push_back(r);
  });
}

Capture::~Capture() {
  set_sink(std::move(previous_));
  delete store_;
}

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
