#include "log/file_logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "base/poisoned_lock.h"
#include "varnell_core.h"

namespace varnell_core::log {
namespace {

#if defined(_WIN32)
constexpr std::string_view kOsName = "windows";
#elif defined(__APPLE__)
constexpr std::string_view kOsName = "macos";
#elif defined(__linux__)
constexpr std::string_view kOsName = "linux";
#else
constexpr std::string_view kOsName = "unknown";
#endif

#if defined(__x86_64__) || defined(_M_X64)
constexpr std::string_view kArchName = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
constexpr std::string_view kArchName = "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
constexpr std::string_view kArchName = "x86";
#elif defined(__arm__)
constexpr std::string_view kArchName = "arm";
#elif defined(__riscv) && __riscv_xlen == 64
constexpr std::string_view kArchName = "riscv64";
#else
constexpr std::string_view kArchName = "unknown";
#endif

// The rotated names, newest first; ".3" is the oldest kept.
constexpr const char* kRotated[] = {"gt7.log.1", "gt7.log.2", "gt7.log.3"};

constexpr int kLogFileFlags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

// The logs folder itself, never through a link; -1 otherwise.
int open_folder(const std::filesystem::path& logs_dir) {
  return ::open(logs_dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

void put_digits(char* out, unsigned value, int width) {
  for (int i = width - 1; i >= 0; --i, value /= 10) out[i] = static_cast<char>('0' + value % 10);
}

// "2026-01-05T14:03:07.123Z", no terminating zero.
constexpr std::size_t kTimestampSize = 24;

void write_timestamp(char* out, std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto ms = std::max(floor<milliseconds>(time.time_since_epoch()), milliseconds{0});
  const auto day = floor<days>(ms);
  const year_month_day date{sys_days{day}};
  const hh_mm_ss clock{ms - day};
  std::memcpy(out, "0000-00-00T00:00:00.000Z", kTimestampSize);
  put_digits(out, static_cast<unsigned>(static_cast<int>(date.year())), 4);
  put_digits(out + 5, static_cast<unsigned>(date.month()), 2);
  put_digits(out + 8, static_cast<unsigned>(date.day()), 2);
  put_digits(out + 11, static_cast<unsigned>(clock.hours().count()), 2);
  put_digits(out + 14, static_cast<unsigned>(clock.minutes().count()), 2);
  put_digits(out + 17, static_cast<unsigned>(clock.seconds().count()), 2);
  put_digits(out + 20, static_cast<unsigned>(clock.subseconds().count()), 3);
}

// The whole line, repeating a write that a signal stopped and going on after a short one;
// an error or a write that takes nothing loses the rest. The bytes written.
std::size_t write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

// The size of the open file, or -1 when it cannot be asked.
std::int64_t file_size(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

// How many bytes of `text` at `at` are a character that must not reach the file raw (0 for
// none): C0 controls but the tab, DEL, the C1 controls (U+0080 to U+009F, NEL among them) and
// the line and paragraph separators U+2028 and U+2029. `code` gets its code point.
std::size_t control_at(std::string_view text, std::size_t at, unsigned& code) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned c = byte(at);
  if ((c < 0x20 && c != '\t') || c == 0x7F) {
    code = c;
    return 1;
  }
  if (c == 0xC2 && at + 1 < text.size() && byte(at + 1) >= 0x80 && byte(at + 1) <= 0x9F) {
    code = byte(at + 1);
    return 2;
  }
  if (c == 0xE2 && at + 2 < text.size() && byte(at + 1) == 0x80 &&
      (byte(at + 2) == 0xA8 || byte(at + 2) == 0xA9)) {
    code = 0x2000 + (byte(at + 2) - 0x80);
    return 3;
  }
  return 0;
}

// The message with line feed and carriage return as "\n" and "\r" and every other control
// character as "\u" and four hex digits ("\u001b"), so that no message can forge a line or
// drive the terminal of whoever reads the file.
void append_escaped(std::string& line, std::string_view message) {
  std::size_t run = 0;
  for (std::size_t at = 0; at < message.size();) {
    unsigned code = 0;
    const std::size_t width = control_at(message, at, code);
    if (width == 0) {
      ++at;
      continue;
    }
    line += message.substr(run, at - run);
    if (code == '\n') {
      line += "\\n";
    } else if (code == '\r') {
      line += "\\r";
    } else {
      char escape[7];
      std::snprintf(escape, sizeof escape, "\\u%04x", code);
      line.append(escape, 6);
    }
    at += width;
    run = at;
  }
  line += message.substr(run);
}

}  // namespace

std::filesystem::path logs_dir(const std::filesystem::path& data_dir) {
  return data_dir / kLogsFolder;
}

std::string format_log_timestamp(std::chrono::system_clock::time_point time) {
  char out[kTimestampSize];
  write_timestamp(out, time);
  return std::string(out, sizeof out);
}

std::string format_log_line(Level level, std::string_view target, std::string_view message,
                            std::chrono::system_clock::time_point time) {
  const std::string_view name = level_name(level);
  char timestamp[kTimestampSize];
  write_timestamp(timestamp, time);
  std::string line;
  line.reserve(sizeof timestamp + 7 + target.size() + 2 + message.size() + 1);
  line.append(timestamp, sizeof timestamp);
  line += ' ';
  line += name;
  line.append(name.size() < 5 ? 5 - name.size() : 0, ' ');
  line += ' ';
  line += target;
  line += ": ";
  append_escaped(line, message);
  line += '\n';
  return line;
}

std::string_view platform_name() { return kOsName; }

std::string startup_message() {
  std::string text = "Varnell ";
  text += version();
  text += " started (";
  text += kOsName;
  text += ' ';
  text += kArchName;
  text += ')';
  return text;
}

void rotate_logs(const std::filesystem::path& logs_dir) {
  const int dir = open_folder(logs_dir);
  if (dir < 0) return;
  (void)::unlinkat(dir, kRotated[2], 0);
  (void)::renameat(dir, kRotated[1], dir, kRotated[2]);
  (void)::renameat(dir, kRotated[0], dir, kRotated[1]);
  (void)::renameat(dir, kLogFileName, dir, kRotated[0]);
  ::close(dir);
}

namespace {

// A regular file with no other name: another name (a hard link planted at "gt7.log") would
// carry every line to a file outside the logs folder.
enum class Opened { ok, refused, linked };

Opened check_opened(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return Opened::refused;
  return st.st_nlink > 1 ? Opened::linked : Opened::ok;
}

// Moves a linked "gt7.log" aside as "gt7.log.linked-<ms since 1970>", leaving the other name's
// file as it was.
void move_linked_aside(int dir) {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  char name[64];
  std::snprintf(name, sizeof name, "%s.linked-%lld", kLogFileName, static_cast<long long>(ms));
  (void)::renameat(dir, kLogFileName, dir, name);
}

}  // namespace

int open_log_file(const std::filesystem::path& logs_dir) {
  const int dir = open_folder(logs_dir);
  if (dir < 0) return -1;
  // Non-blocking so that a pipe planted at the name cannot hold the logger's lock; a
  // regular file ignores the flag.
  int fd = ::openat(dir, kLogFileName, kLogFileFlags, S_IRUSR | S_IWUSR);
  Opened opened = fd < 0 ? Opened::refused : check_opened(fd);
  if (opened == Opened::linked) {
    ::close(fd);
    move_linked_aside(dir);
    // A new file of our own: O_EXCL so that a name planted again meanwhile is not taken.
    fd = ::openat(dir, kLogFileName, kLogFileFlags | O_EXCL, S_IRUSR | S_IWUSR);
    opened = fd < 0 ? Opened::refused : check_opened(fd);
  }
  ::close(dir);
  if (opened != Opened::ok) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

FileLogger::FileLogger(std::filesystem::path logs_dir) : logs_dir_(std::move(logs_dir)) {}

FileLogger::~FileLogger() {
  if (fd_ >= 0) ::close(fd_);
}

Result<std::shared_ptr<FileLogger>> FileLogger::start(const std::filesystem::path& logs_dir) {
  std::error_code ec;
  std::filesystem::create_directories(logs_dir, ec);
  if (ec) return fail(ec.message());
  if (const int dir = open_folder(logs_dir); dir >= 0) {
    struct stat st {};
    const bool oversized = ::fstatat(dir, kLogFileName, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISREG(st.st_mode) && st.st_size > kRotateAboveBytes;
    ::close(dir);
    if (oversized) rotate_logs(logs_dir);
  }
  auto logger = std::make_shared<FileLogger>(logs_dir);
  logger->fd_ = open_log_file(logs_dir);
  if (logger->fd_ >= 0) logger->size_ = file_size(logger->fd_);
  return logger;
}

bool FileLogger::enabled(Level level, std::string_view target) {
  switch (level) {
    case Level::Error:
    case Level::Warn:
    case Level::Info: return true;
    case Level::Debug: return target.starts_with("gt7");
    case Level::Trace: return false;
  }
  return false;
}

void FileLogger::log(Level level, std::string_view target, std::string_view message) noexcept {
  if (!enabled(level, target)) return;
  try {
    write_line(format_log_line(level, target, message, std::chrono::system_clock::now()));
  } catch (...) {
    // Logging never fails its caller; a holder that threw has marked the logger.
  }
}

void FileLogger::flush() { std::lock_guard lock(mutex_); }

void FileLogger::write_line(std::string_view line) {
  std::lock_guard lock(mutex_);
  const base::PoisonOnUnwind mark(poisoned_);
  if (poisoned_.load()) return;
  if (fd_ >= 0 && (size_ > kRotateAboveBytes || ++records_since_size_check_ >= kSizeCheckEvery)) {
    records_since_size_check_ = 0;
    size_ = file_size(fd_);
    if (size_ > kRotateAboveBytes) {
      ::close(fd_);
      fd_ = -1;
      rotate_logs(logs_dir_);
    }
  }
  if (fd_ < 0) {
    fd_ = open_log_file(logs_dir_);
    if (fd_ >= 0) size_ = file_size(fd_);
    records_since_size_check_ = 0;
  }
  if (fd_ >= 0) size_ += static_cast<std::int64_t>(write_all(fd_, line));
}

namespace detail {

void hold_file_logger(FileLogger& logger, const std::function<void()>& inside) {
  base::run_holding(logger.mutex_, logger.poisoned_, inside);
}

}  // namespace detail

Sink file_logger_sink(std::shared_ptr<FileLogger> logger) {
  return Sink(
      [logger = std::move(logger)](const Record& r) { logger->log(r.level, r.target, r.message); },
      &FileLogger::enabled);
}

Result<std::filesystem::path> init_logging(const std::filesystem::path& logs_dir) {
  VARNELL_ASSIGN_OR_RETURN(auto logger, FileLogger::start(logs_dir));
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return logs_dir;
  set_sink(file_logger_sink(std::move(logger)));
  set_max_level(Level::Debug);
  info(kLoggingTarget, startup_message());
  return logs_dir;
}

}  // namespace varnell_core::log
