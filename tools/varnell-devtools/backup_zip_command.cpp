// varnell-devtools backup zip FILE
// varnell-devtools backup entry FILE INDEX --expect N | --limit N
//
// Reads an archive as a backup's opening does: its ZIP structure straight from the file, then
// our reader over the directory it validated. `zip` prints
// {"count":N,"entries":[{"compressed":C,"name":…,"size":S},…],"offset":O}; `entry` hashes one
// entry against N bytes ({"sha256":…}) or reads it whole within N bytes
// ({"bytes":B,"sha256":…}). A refusal is "error: TEXT" (exit 1); bad arguments exit 2.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "backup/zip/entry_reading.h"
#include "backup/zip/zip_reader.h"
#include "backup/zip/zip_structure.h"
#include "codec/sha256.h"
#include "commands.h"
#include "json/json.h"
#include "output.h"
#include "util/os_error.h"

namespace varnell_devtools {
namespace {

using namespace varnell_core;
namespace zip = backup::zip;

constexpr std::string_view kZipUsage = "usage: varnell-devtools backup zip FILE\n";
constexpr std::string_view kEntryUsage =
    "usage: varnell-devtools backup entry FILE INDEX --expect N | --limit N\n";

// Opens the file, checks its ZIP structure and builds a reader on the directory found. Until
// validation succeeds, this function closes the descriptor on failure; after that the descriptor
// is passed to ZipReader::open and no longer closed here.
Result<zip::ZipReader> open_reader(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(util::os_error_text(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // close() may change errno, so the value from fstat is kept first.
    const int error = errno;
    ::close(fd);
    return fail(util::os_error_text(error));
  }
  // The size comes from the same descriptor that is then read, not from a second look at the path,
  // so both concern one file even if the path is replaced meanwhile.
  auto directory = zip::validate_zip_structure(fd, static_cast<std::uint64_t>(info.st_size));
  if (!directory) {
    ::close(fd);
    return fail(std::move(directory).error());
  }
  return zip::ZipReader::open(fd, *directory);
}

// Accepts decimal digits alone: from_chars skips no blanks and takes no plus sign, and it reports
// an error for empty text or a value beyond 64 bits.
std::optional<std::uint64_t> parse_count(std::string_view text) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars succeeds on a leading number, so "12x" gives 12 with end at the x; comparing end
  // with the end of the text refuses it.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

int run_backup_zip(Args args) {
  if (args.size() != 1 || std::string_view(args[0]).starts_with("--"))
    return usage_error(kZipUsage, "");
  auto reader = open_reader(std::string(args[0]));
  if (!reader) return print_error(reader.error());
  json::Writer out;
  out.begin_object();
  out.key("count").uinteger(reader->count());
  out.key("entries").begin_array();
  for (std::uint64_t i = 0; i < reader->count(); ++i) {
    const zip::ZipEntryInfo& entry = reader->entry(i);
    out.begin_object();
    out.key("compressed").uinteger(entry.compressed);
    out.key("name").string(entry.name);
    out.key("size").uinteger(entry.size);
    out.end_object();
  }
  out.end_array();
  out.key("offset").uinteger(reader->directory_offset());
  out.end_object();
  print_line(out.text());
  return 0;
}

// The four arguments have fixed places: "a.zip 2 --limit 100" reads the entry with index 2 within
// 100 bytes, and the flag cannot come first.
int run_backup_entry(Args args) {
  if (args.size() != 4) return usage_error(kEntryUsage, "");
  const auto index = parse_count(args[1]);
  const auto count = parse_count(args[3]);
  const std::string_view flag = args[2];
  const bool expect = flag == "--expect";
  if (!index || !count || (!expect && flag != "--limit"))
    return usage_error(kEntryUsage, "INDEX and N must be whole numbers\n");
  auto reader = open_reader(std::string(args[0]));
  if (!reader) return print_error(reader.error());
  // The object is begun before the entry is read but printed at the end, so a failed read leaves
  // no partial JSON on the output.
  json::Writer out;
  out.begin_object();
  if (expect) {
    auto digest = zip::hash_archive_entry(*reader, *index, *count);
    if (!digest) return print_error(digest.error());
    out.key("sha256").string(*digest);
  } else {
    // Unlike the --expect branch, this one gets the content itself, and both the length and the
    // digest are taken from it.
    auto bytes = zip::read_archive_entry(*reader, *index, *count);
    if (!bytes) return print_error(bytes.error());
    out.key("bytes").uinteger(bytes->size());
    out.key("sha256").string(codec::sha256_hex(*bytes));
  }
  out.end_object();
  print_line(out.text());
  return 0;
}

}  // namespace varnell_devtools
