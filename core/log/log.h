#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The process-wide log facade. Every module logs through it with its namespace as the
// target ("varnell_core::track::pack"); the file logger plugs in as the sink at start-up.
// Thread-safe: records may be written from any thread.
namespace varnell_core::log {

enum class Level { Error, Warn, Info, Debug, Trace };

std::string_view level_name(Level level);

struct Record {
  Level level;
  std::string target;
  std::string message;
};

using Sink = std::function<void(const Record&)>;

// Replaces the sink; an empty sink restores the default (errors and warnings to stderr).
// Returns the previous sink.
Sink set_sink(Sink sink);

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
  Store* store_;
};

}  // namespace varnell_core::log
