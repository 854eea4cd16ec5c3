// The log file and its export on any bytes. Input: two bytes of the export's limit (1 to
// 8,192, so that short inputs reach the cut), two bytes each of the lengths of "gt7.log.1"
// and "gt7.log", those files' bytes, and the rest as one message. The message logged through
// a FileLogger adds exactly one line to "gt7.log"; the export's tail then starts where its
// definition says (after the first line feed of the kept bytes when bytes were cut) and its
// text, as diagnostic_log makes it, is valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz_data_dir.h"
#include "log/file_logger.h"
#include "log/log_tail.h"
#include "util/unicode.h"

namespace {

namespace log = varnell_core::log;

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::size_t take_u16(std::string_view& input) {
  if (input.size() < 2) {
    input = {};
    return 0;
  }
  const std::size_t value = static_cast<unsigned char>(input[0]) |
                            (static_cast<std::size_t>(static_cast<unsigned char>(input[1])) << 8);
  input.remove_prefix(2);
  return value;
}

std::string_view take(std::string_view& input, std::size_t size) {
  const std::string_view part = input.substr(0, size);
  input.remove_prefix(part.size());
  return part;
}

// Well-formed UTF-8: shortest forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t c = 0;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
      c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      c = b & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    if ((length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
        (length == 4 && (c < 0x10000 || c > 0x10FFFF)))
      return false;
    i += length;
  }
  return true;
}

// The message as the log writes it: line feed and carriage return as "\n" and "\r", every
// other control (C0 but the tab, DEL, C1 as U+0080..U+009F, U+2028 and U+2029) as "\u" and
// four lower-case hex digits; every other byte as it came.
std::string escaped(std::string_view message) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(message[i]); };
  for (std::size_t i = 0; i < message.size();) {
    unsigned code = 0x10000;  // none
    std::size_t width = 1;
    const unsigned c = byte(i);
    if ((c < 0x20 && c != '\t') || c == 0x7F) {
      code = c;
    } else if (c == 0xC2 && i + 1 < message.size() && byte(i + 1) >= 0x80 && byte(i + 1) <= 0x9F) {
      code = byte(i + 1);
      width = 2;
    } else if (c == 0xE2 && i + 2 < message.size() && byte(i + 1) == 0x80 &&
               (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9)) {
      code = 0x2000 + byte(i + 2) - 0x80;
      width = 3;
    }
    if (code == 0x10000) {
      out += message[i];
    } else if (code == '\n') {
      out += "\\n";
    } else if (code == '\r') {
      out += "\\r";
    } else {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xF];
    }
    i += width;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Nothing of the target's own logging reaches stderr.
  log::set_sink(log::Sink([](const log::Record&) {}));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t limit = 1 + take_u16(input) % 8'192;
  const std::size_t previous_size = take_u16(input);
  const std::size_t current_size = take_u16(input);
  const std::string_view previous = take(input, previous_size);
  const std::string_view current = take(input, current_size);
  const std::string_view message = input;

  varnell_fuzz::FreshDataDir dir;
  const auto logs = log::logs_dir(dir.path());
  if (!previous.empty()) dir.write("logs/gt7.log.1", previous);
  if (!current.empty()) dir.write("logs/gt7.log", current);

  auto logger = log::FileLogger::start(logs);
  if (!logger) std::abort();
  (*logger)->log(log::Level::Warn, "gt7::ui", message);
  const std::string after = read_all(logs / "gt7.log");
  // Exactly one more line: the old bytes, then the timestamp and the record's one line.
  if (!after.starts_with(current)) std::abort();
  const std::string_view added = std::string_view(after).substr(current.size());
  if (added.size() < 25 || added.substr(24) != " WARN  gt7::ui: " + escaped(message) + "\n")
    std::abort();
  if (added.find('\n') != added.size() - 1) std::abort();

  const std::string all = std::string(previous) + after;
  const std::string raw = log::read_log_tail(logs, limit);
  if (raw.size() > limit || !all.ends_with(raw)) std::abort();
  if (all.size() > limit) {
    // Cut: of the last `limit` bytes, everything up to and including the first line feed
    // is dropped; without one nothing is.
    const std::string_view tail = std::string_view(all).substr(all.size() - limit);
    const std::size_t line_feed = tail.find('\n');
    const std::size_t kept = line_feed == std::string_view::npos ? limit : limit - line_feed - 1;
    if (raw.size() != kept) std::abort();
  }
  if (all.size() <= limit && raw != all) std::abort();

  // What diagnostic_log answers of these bytes (there with a limit of 2 MiB).
  const std::string text = varnell_core::util::utf8_lossy(raw);
  if (!valid_utf8(text)) std::abort();
  return 0;
}
