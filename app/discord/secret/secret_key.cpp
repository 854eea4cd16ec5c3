/*
 * Reads the user's 32-byte secret key from its folder and, through one of the two entry points,
 * makes it on first use. Both check the folder before the file and end in the same read, so a key
 * just made is judged by the same rules as an old one. Refusals are returned as text that carries
 * no key bytes.
 */
#include "app/discord/secret/secret_key.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "util/atomic_file.h"
#include "util/os_error.h"
#include "util/write_all.h"

namespace varnell_app::discord::secret {

namespace {

namespace util = varnell_core::util;
using varnell_core::fail;
using varnell_core::Result;

// The folder is tested for write bits only, since whoever can write there can replace the key; the
// key file must give others nothing. A folder of mode 0755 passes and 0775 does not; a key of 0600
// passes and 0640 does not.
constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;
constexpr mode_t kOthersAny = S_IRWXG | S_IRWXO;

varnell_core::Status<> check_folder(const std::filesystem::path& folder) {
  struct stat st {};
  // lstat does not follow a link, so a link that leads to a folder fails the folder test below.
  if (::lstat(folder.c_str(), &st) != 0)
    return fail("no key folder: " + util::os_error_text(errno));
  if (!S_ISDIR(st.st_mode)) return fail("the key folder is not a folder");
  if (st.st_uid != ::geteuid()) return fail("the key folder is not the user's own");
  if ((st.st_mode & kOthersWrite) != 0) return fail("the key folder is open to others");
  return varnell_core::ok_status();
}

Result<SecretKey> read_key_file(const std::filesystem::path& path) {
  // O_NOFOLLOW refuses a link in the key's place, and O_NONBLOCK keeps the open from waiting on a
  // pipe without a writer, which the regular-file test then refuses.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail("no secret key: " + util::os_error_text(errno));
  struct stat st {};
  // The checks look at the open descriptor, so they concern the very file that is read, even if
  // the path is replaced meanwhile.
  const bool stated = ::fstat(fd, &st) == 0;
  SecretKey key{};
  // Refusals are collected, not returned at once, so that each path closes the descriptor and
  // wipes the buffer.
  std::string refusal;
  if (!stated) {
    refusal = "the secret key cannot be read: " + util::os_error_text(errno);
  } else if (!S_ISREG(st.st_mode)) {
    refusal = "the secret key is not a file";
  } else if (st.st_uid != ::geteuid()) {
    refusal = "the secret key is not the user's own";
  } else if ((st.st_mode & kOthersAny) != 0) {
    refusal = "the secret key is open to others";
  } else if (st.st_size != static_cast<off_t>(kSecretKeyBytes) ||
             ::read(fd, key.data(), key.size()) != static_cast<ssize_t>(key.size())) {
    // A short or failed read ends here too, not only a wrong file size.
    refusal = "the secret key is not 32 bytes";
  }
  ::close(fd);
  if (!refusal.empty()) {
    sodium_memzero(key.data(), key.size());
    return fail(refusal);
  }
  return key;
}

varnell_core::Status<> make_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  // The error is left unread: if a parent is missing, the mkdir below fails and reports it.
  if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), ec);
  // An existing folder is no failure here; check_folder decides whether it will do.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return fail("the key folder cannot be made: " + util::os_error_text(errno));
  return check_folder(folder);
}

// A fresh key written whole beside its place, then linked there: link(2) never replaces, so
// of two programs making the key at once one links and both read the same key.
varnell_core::Status<> place_new_key(const std::filesystem::path& path) {
  // Must come before the random bytes are drawn. It returns 1 when the library is already set up,
  // so only a negative value is a failure.
  if (sodium_init() < 0) return fail("the system's random generator is not available");
  SecretKey key{};
  randombytes_buf(key.data(), key.size());
  std::filesystem::path tmp;
  // The temporary file has to share the key's file system, as link(2) cannot cross to another.
  const int fd = util::create_temporary_file(path, "key.tmp", tmp);
  if (fd < 0) return fail("the secret key cannot be made: " + util::os_error_text(errno));
  const bool written =
      util::write_all(fd, std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
  sodium_memzero(key.data(), key.size());
  // Synced before the link, so that after a crash the key's name does not lead to content that
  // never reached the disk.
  const bool synced = written && ::fsync(fd) == 0;
  // Kept before close, which can overwrite errno; `link_error` is kept before unlink for the same
  // reason.
  const int write_error = errno;
  ::close(fd);
  if (!synced) {
    ::unlink(tmp.c_str());
    return fail("the secret key cannot be written: " + util::os_error_text(write_error));
  }
  const bool linked = ::link(tmp.c_str(), path.c_str()) == 0 || errno == EEXIST;
  const int link_error = errno;
  ::unlink(tmp.c_str());
  if (!linked) return fail("the secret key cannot be placed: " + util::os_error_text(link_error));
  return varnell_core::ok_status();
}

}  // namespace

Result<SecretKey> read_secret_key(const std::filesystem::path& folder) {
  if (folder.empty()) return fail("no configuration folder");
  if (auto checked = check_folder(folder); !checked) return fail(checked.error());
  return read_key_file(folder / kSecretKeyName);
}

Result<SecretKey> read_or_make_secret_key(const std::filesystem::path& folder) {
  if (folder.empty()) return fail("no configuration folder");
  if (auto made = make_folder(folder); !made) return fail(made.error());
  const auto path = folder / kSecretKeyName;
  struct stat st {};
  // Only a missing file leads to a new key. A link that leads nowhere still counts as present and
  // is refused by the read below.
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT)
      return fail("the secret key cannot be read: " + util::os_error_text(errno));
    if (auto placed = place_new_key(path); !placed) return fail(placed.error());
  }
  // Read from disk even after making one, since the key in place may be the one another program
  // linked first.
  return read_key_file(path);
}

}  // namespace varnell_app::discord::secret
