#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/result.h"
#include "log/log.h"

// The log file: every record the program writes becomes one line of "gt7.log" in the data
// directory's "logs" folder, kept with three older files by numbered rotation ("gt7.log.1"
// newest .. "gt7.log.3" oldest). The settings page exports its end (diagnostic_log).
//
// Line: "<timestamp> <level padded to 5> <target>: <message>\n", for example
//   2026-01-05T14:03:07.123Z INFO  varnell_core::logging: Varnell 0.7.0 started (linux x86_64)
// A line feed in a message is written as the two characters "\n" and a carriage return as
// "\r", every other control character (C0 but the tab, DEL, C1, U+2028 and U+2029) as "\u"
// and four hex digits ("\u001b"), so that no message can forge a line of its own or drive
// the terminal that shows the file.
namespace varnell_core::log {

inline constexpr std::string_view kLogsFolder = "logs";
inline constexpr const char* kLogFileName = "gt7.log";
// A file larger than this is rotated (so one line may take it past the size).
inline constexpr std::int64_t kRotateAboveBytes = 1'048'576;
// How often the logger asks the file for its size rather than counting what it wrote.
inline constexpr unsigned kSizeCheckEvery = 64;
inline constexpr std::string_view kLoggingTarget = "varnell_core::logging";

// The data directory's "logs" folder.
std::filesystem::path logs_dir(const std::filesystem::path& data_dir);

// UTC with milliseconds, "2026-01-05T14:03:07.123Z" (proleptic Gregorian calendar); a time
// before 1970 is written as the Unix epoch.
std::string format_log_timestamp(std::chrono::system_clock::time_point time);

// One whole line of the file, line feed included.
std::string format_log_line(Level level, std::string_view target, std::string_view message,
                            std::chrono::system_clock::time_point time);

// "Varnell <version> started (<operating system> <architecture>)", naming the system the
// program was built for ("linux x86_64").
std::string startup_message();
// The operating system's name that the header line gives ("linux" here).
std::string_view platform_name();

// Drops "gt7.log.3" and moves ".2" to ".3", ".1" to ".2" and "gt7.log" to ".1"; each step's
// failure (a missing file) is ignored. Works inside the folder only when it is no link.
// Allocates nothing. The caller has closed its handle of "gt7.log".
void rotate_logs(const std::filesystem::path& logs_dir);

// "gt7.log" opened for appending (created 0600 when missing): a descriptor, or -1 when the
// folder is a link or missing, or the name is a link or no regular file. A file with another
// name too (a hard link) is moved aside as "gt7.log.linked-<ms since 1970>" and a new one
// started. Allocates nothing.
int open_log_file(const std::filesystem::path& logs_dir);

class FileLogger;
namespace detail {
// Runs `inside` holding the logger's lock as a record does; an exception from it marks the
// logger failed for good (tests).
void hold_file_logger(FileLogger& logger, const std::function<void()>& inside);
}  // namespace detail

// The appender of one logs folder. Any thread may log at any time: the line is formatted
// first, then under the logger's one lock come a rotation when the file has grown too large
// (its size counted, and asked of the file every kSizeCheckEvery records and before any
// rotation), a reopen when no file is open, and one unbuffered write; nothing is
// allocated, flushed or queued under it. A record is never reported as failed: a file that
// cannot be opened loses the line and is tried again at the next record. A holder that an
// exception unwinds out of marks the logger failed, and then nothing more is written.
class FileLogger {
 public:
  explicit FileLogger(std::filesystem::path logs_dir);
  ~FileLogger();
  FileLogger(const FileLogger&) = delete;
  FileLogger& operator=(const FileLogger&) = delete;

  // Creates the folder with its parents (the operating system's text on failure), rotates
  // a "gt7.log" larger than kRotateAboveBytes and opens it. A file that cannot be opened is
  // no failure: the logger starts without one.
  static Result<std::shared_ptr<FileLogger>> start(const std::filesystem::path& logs_dir);

  // The level filter: errors, warnings and information always; debug records only of
  // targets starting with "gt7" ("gt7::ui", "gt7::remote"), never of module paths; trace
  // records never.
  static bool enabled(Level level, std::string_view target);

  void log(Level level, std::string_view target, std::string_view message) noexcept;
  // Nothing is buffered: only waits for a write in progress.
  void flush();

  bool poisoned() const { return poisoned_.load(); }
  const std::filesystem::path& folder() const { return logs_dir_; }

 private:
  friend void detail::hold_file_logger(FileLogger&, const std::function<void()>&);
  void write_line(std::string_view line);

  const std::filesystem::path logs_dir_;
  std::mutex mutex_;
  int fd_ = -1;  // guarded by mutex_, as are the two below
  // The open file's size as this logger knows it: taken from the file when it is opened
  // and every kSizeCheckEvery records (another writer may append too), counted between.
  std::int64_t size_ = 0;
  unsigned records_since_size_check_ = 0;
  std::atomic<bool> poisoned_{false};
};

// The facade's sink over a logger, with the logger's filter.
Sink file_logger_sink(std::shared_ptr<FileLogger> logger);

// What the program does once at start-up: FileLogger::start on the folder, then, only at
// the process's first call, installs the logger as the facade's sink with the maximum level
// debug and logs the start-up line at information level with the target
// "varnell_core::logging". A later call does the folder, rotation and open steps and
// discards its logger. The folder, or the operating system's text when it cannot be made
// (nothing is installed then).
Result<std::filesystem::path> init_logging(const std::filesystem::path& logs_dir);

}  // namespace varnell_core::log
