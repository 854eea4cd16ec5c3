#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// The process-wide log facade. Every module logs through it with its namespace as the
// target ("varnell_core::track::pack"); the file logger (log/file_logger.h) plugs in as the
// sink at start-up. Thread-safe: records may be written from any thread, and the sink is
// called on the writing thread with no lock of the facade held, so sinks serialise
// themselves.
namespace varnell_core::log {

enum class Level { Error, Warn, Info, Debug, Trace };

std::string_view level_name(Level level);

struct Record {
  Level level;
  std::string target;
  std::string message;
};

// Which records a sink wants, asked before a record is built: a record it refuses costs
// no allocation. Null accepts every record.
using Filter = bool (*)(Level level, std::string_view target);

class Sink;
// A callable that takes a record (a lambda, a function, a std::function), other than a sink.
template <class F>
concept RecordWriter =
    std::is_invocable_v<F&, const Record&> && !std::is_same_v<std::remove_cvref_t<F>, Sink>;

// Where the records go: a callable taking the record, with its filter. Any callable of
// `void(const Record&)` converts to a sink that takes every record.
class Sink {
 public:
  Sink() = default;
  template <RecordWriter F>
  Sink(F write, Filter filter = nullptr)  // NOLINT(google-explicit-constructor): on purpose
      : write_(std::move(write)), filter_(filter) {}

  explicit operator bool() const { return static_cast<bool>(write_); }
  Filter filter() const { return filter_; }
  void operator()(const Record& record) const { write_(record); }

 private:
  std::function<void(const Record&)> write_;
  Filter filter_ = nullptr;
};

// Replaces the sink; an empty sink restores the default (errors and warnings to stderr).
// Returns the previous sink. A record being written on another thread meanwhile may still
// reach the previous sink.
Sink set_sink(Sink sink);

// The most verbose level that reaches any sink (Trace, all of them, until set). Records
// above it are dropped before the sink's filter is asked.
void set_max_level(Level level);

void write(Level level, std::string_view target, std::string_view message);

inline void error(std::string_view target, std::string_view message) {
  write(Level::Error, target, message);
}
inline void warn(std::string_view target, std::string_view message) {
  write(Level::Warn, target, message);
}
inline void info(std::string_view target, std::string_view message) {
  write(Level::Info, target, message);
}
inline void debug(std::string_view target, std::string_view message) {
  write(Level::Debug, target, message);
}

// Collects every record written while it lives (tests). Not nestable across threads:
// one capture at a time per process.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::vector<Record> records() const;
  // Records of one target and level, in order.
  std::vector<std::string> messages(std::string_view target, Level level) const;

 private:
  Sink previous_;
  struct Store;
  // Shared with the installed sink, so a record still being written on another thread
  // when the capture ends never reaches a freed store.
  std::shared_ptr<Store> store_;
};

}  // namespace varnell_core::log
