/*
 * Checks for a release, downloads its package, installs it and restarts the program. check and
 * download collect the body in memory through https_get, with sinks that stop the transfer at a
 * size limit; download and install both go through verify before they hand a package on. Failures
 * of check, download and verify carry a flag, true for signature trouble and false otherwise,
 * while install passes on only the text. Transfer state lives in locals that the callbacks capture
 * by reference, which works because https_get blocks.
 */
#include "app/updater/backend/update_backend.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <limits>

#include "app/updater/backend/https_get.h"
#include "app/updater/backend/minisign.h"
#include "util/atomic_file.h"
#include "util/os_error.h"
#include "util/regular_file.h"

extern char** environ;

namespace varnell_app::updater::backend {

using varnell_core::fail;

namespace {

UpdateFailure network(std::string detail) { return {false, std::move(detail)}; }
UpdateFailure signature(std::string detail) { return {true, std::move(detail)}; }

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

// The whole regular file at `path`, bounded by `limit` bytes.
varnell_core::Result<std::vector<std::uint8_t>> read_back(const std::filesystem::path& path,
                                                          std::uint64_t limit) {
  VARNELL_ASSIGN_OR_RETURN(const int fd, varnell_core::util::open_regular_file(path));
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[1 << 16];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close may change errno.
      const int error = errno;
      ::close(fd);
      return fail(varnell_core::util::os_error_text(error));
    }
    if (n == 0) break;
    // Tested before the insert, so no more than `limit` bytes are held; a file of exactly that
    // size passes.
    if (bytes.size() + static_cast<std::size_t>(n) > limit) {
      ::close(fd);
      return fail(std::string(kPackageTooLarge));
    }
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  ::close(fd);
  return bytes;
}

}  // namespace

// Starts argv[0] in a session of its own and returns without waiting, so success means started,
// not finished. `argv` must not be empty, and its first entry has to be a path, since posix_spawn
// does not search PATH.
varnell_core::Status<> spawn_detached(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  // posix_spawn returns the error number instead of setting errno.
  const int error = posix_spawn(&pid, args[0], nullptr, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (error != 0)
    return fail("could not start the installer " + argv[0] + ": " +
                varnell_core::util::os_error_text(error));
  return varnell_core::ok_status();
}

UpdateBackend::UpdateBackend(UpdateSettings settings, varnell_core::platform::MonotonicClock& clock,
                             Spawner spawner)
    : settings_(std::move(settings)), clock_(clock), spawner_(std::move(spawner)) {}

varnell_core::Result<std::optional<Release>, UpdateFailure> UpdateBackend::check(
    std::string_view current_version) const {
  std::string body;
  bool too_long = false;
  const ChunkSink sink = [&](std::string_view chunk, std::optional<std::uint64_t>) {
    if (body.size() + chunk.size() > kMaxReleaseBytes) {
      too_long = true;
      return false;
    }
    body.append(chunk);
    return true;
  };
  auto answer = https_get(
      {release_check_url(settings_, current_version), settings_.caFile, kCheckTimeout}, sink);
  if (!answer) return fail(network(std::move(answer).error()));
  // Has to precede read_release: a stopped transfer has status 0, which would be reported as an
  // HTTP status.
  if (too_long) return fail(network("release document exceeds 1 MiB"));
  auto release = read_release(answer->status, body);
  if (!release) return fail(network(std::move(release).error()));
  if (*release) {
    // There is no package to check yet, so this tests only the signature's form and refuses a
    // malformed one before the release is offered.
    auto decoded = read_minisign_signature((*release)->signature);
    if (!decoded) return fail(signature(std::move(decoded).error()));
  }
  return std::move(*release);
}

varnell_core::Result<Package, UpdateFailure> UpdateBackend::download(
    const Release& release, const DownloadProgress& progress) const {
  auto bytes = std::make_shared<std::vector<std::uint8_t>>();
  std::uint64_t received = 0;
  std::optional<std::string> stop;
  const auto start = clock_.now();
  // This measures with the backend's clock, while libcurl gets the same limit. If libcurl's runs
  // out first, the caller sees its text and not this one.
  const Ticker ticker = [&] {
    if (clock_.now() - start > kDownloadTimeout) {
      stop = "update download timed out after 900 s";
      return false;
    }
    return true;
  };
  // The buffer never grows past maxBytes, so the subtraction cannot wrap: with a maximum of 100
  // and 90 bytes held, a chunk of 10 fits and one of 11 stops the transfer.
  const ChunkSink sink = [&](std::string_view chunk, std::optional<std::uint64_t> total) {
    // Bounded before anything is allocated for it.
    if ((total && *total > settings_.maxBytes) ||
        chunk.size() > settings_.maxBytes - bytes->size()) {
      stop = std::string(kPackageTooLarge);
      return false;
    }
    if (bytes->empty() && total) bytes->reserve(static_cast<std::size_t>(*total));
    bytes->insert(bytes->end(), chunk.begin(), chunk.end());
    received = saturating_add(received, chunk.size());
    if (progress) progress(received, total);
    return true;
  };
  auto answer = https_get({release.url, settings_.caFile, kDownloadTimeout}, sink, ticker);
  if (!answer) return fail(network(std::move(answer).error()));
  if (answer->stopped) return fail(network(stop.value_or("update download stopped")));
  // The body of an error page has been collected like a package by now; this drops it before
  // verify could blame the signature.
  if (answer->status != 200)
    return fail(network("update download failed: HTTP " + std::to_string(answer->status)));
  VARNELL_TRY(verify(release, *bytes));
  return Package(std::move(bytes));
}

varnell_core::Status<UpdateFailure> UpdateBackend::verify(
    const Release& release, std::span<const std::uint8_t> package) const {
  // The key is parsed from the settings on each call, so a malformed one shows up here as a
  // signature failure and not at construction.
  auto key = read_minisign_key(settings_.publicKey);
  if (!key) return fail(signature(std::move(key).error()));
  auto sig = read_minisign_signature(release.signature);
  if (!sig) return fail(signature(std::move(sig).error()));
  auto verified = verify_minisign(*key, *sig, package, release.version);
  if (!verified) return fail(signature(std::move(verified).error()));
  return varnell_core::Unit{};
}

varnell_core::Result<std::filesystem::path> UpdateBackend::install(
    const Release& release, const Package& package, const std::filesystem::path& data_dir) const {
  if (!package) return fail("no update package");
  // Checked against the release passed in, which need not be the one the package was downloaded
  // for.
  if (auto verified = verify(release, *package); !verified)
    return fail(std::move(verified).error().detail);
  const std::string name = installer_file_name(release.url);
  // The name holds no slash, so with these refused the path is a direct entry of "updates"; ".."
  // would lead to data_dir itself.
  if (name.empty() || name == "." || name == "..")
    return fail("the installer's address names no file");
  const std::filesystem::path path = data_dir / "updates" / name;
  const std::string_view bytes(reinterpret_cast<const char*>(package->data()), package->size());
  VARNELL_TRY(varnell_core::util::write_file_atomic(path, bytes, 0));
  // The installer is given the file, not the memory, so the written bytes are read back and
  // verified as well before it starts.
  VARNELL_ASSIGN_OR_RETURN(const auto written, read_back(path, settings_.maxBytes));
  if (auto again = verify(release, written); !again) return fail(std::move(again).error().detail);
  VARNELL_TRY(spawner_({settings_.installer, path.string()}));
  return path;
}

// Replaces the process image with the same program and arguments, so it returns only on failure,
// with the reason as text.
std::string restart_process() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < line.size()) {
    const std::size_t end = line.find('\0', start);
    // Each argument ends in a zero byte, so "app\0--x\0" gives two parts, and an empty argument
    // stays as an empty part. Without a last zero byte `end` is npos, and substr clamps the large
    // count to the rest.
    parts.push_back(line.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (parts.empty()) return "cannot read the program's arguments";
  std::vector<char*> args;
  // These pointers lead into `parts`, which must not change until execv has run.
  for (std::string& p : parts) args.push_back(p.data());
  args.push_back(nullptr);
  ::execv("/proc/self/exe", args.data());
  return "cannot restart the program: " + varnell_core::util::os_error_text(errno);
}

}  // namespace varnell_app::updater::backend
