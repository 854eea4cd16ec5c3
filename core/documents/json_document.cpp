#include "documents/json_document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

#include "json/check.h"
#include "json/json.h"
#include "util/file_names.h"

namespace varnell_core::documents {

namespace {
// Copies the atomic write keeps of a dashboard; settings keep one, all five are tried.
constexpr unsigned kCopiesTried = 5;
}  // namespace

Status<> check_json_document(std::string_view text) {
  auto checked = json::check(text);
  if (!checked) return fail(json::json_error_text(checked.error()));
  return Unit{};
}

std::optional<std::string> read_limited_file(const std::filesystem::path& path, std::size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) > limit) {
    ::close(fd);
    return std::nullopt;
  }
  // The size may change under us: read one byte past the limit to tell.
  std::string out(static_cast<std::size_t>(st.st_size) + 1, '\0');
  std::size_t done = 0;
  bool failed = false;
  for (;;) {
    if (done == out.size()) {
      if (out.size() > limit) break;
      out.resize(std::min(limit + 1, out.size() * 2));
    }
    const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (failed || done > limit) return std::nullopt;
  out.resize(done);
  return out;
}

std::optional<std::string> read_json_document(const std::filesystem::path& folder,
                                              std::string_view name) {
  const std::filesystem::path path = folder / name;
  auto valid = [](std::optional<std::string> text) -> std::optional<std::string> {
    if (text && check_json_document(*text)) return text;
    return std::nullopt;
  };
  if (auto text = valid(read_limited_file(path, kMaxDocumentBytes))) return text;
  for (unsigned copy = 1; copy <= kCopiesTried; ++copy) {
    const auto copy_path = util::with_extension(path, "bak" + std::to_string(copy));
    if (auto text = valid(read_limited_file(copy_path, kMaxDocumentBytes))) return text;
  }
  return std::nullopt;
}

}  // namespace varnell_core::documents
