#include "backup/zip/zip_writer.h"

#include <unistd.h>
#include <zip.h>

#include <cerrno>

#include "util/os_error.h"

namespace varnell_core::backup::zip {

// What minizip's file callbacks work on: the caller's descriptor and the last system error,
// which minizip itself only reports as ZIP_ERRNO.
struct ZipWriter::State {
  int fd = -1;
  int error = 0;
  bool abandoned = false;  // every write refused: the archive is being dropped
};

namespace {

using State = ZipWriter::State;

State* state_of(voidpf stream) { return static_cast<State*>(stream); }

voidpf open_callback(voidpf opaque, const void*, int) { return opaque; }

uLong read_callback(voidpf, voidpf stream, void* buffer, uLong size) {
  State* state = state_of(stream);
  for (;;) {
    const ssize_t got = ::read(state->fd, buffer, size);
    if (got >= 0) return static_cast<uLong>(got);
    if (errno != EINTR) {
      state->error = errno;
      return 0;
    }
  }
}

// After the first failure, and once the archive is abandoned, writes are dropped but reported
// as done: minizip's own failure paths leave memory behind (a failed local header keeps its
// directory record), so it is kept on its normal path while every call of ours fails on the
// recorded error.
uLong write_callback(voidpf, voidpf stream, const void* buffer, uLong size) {
  State* state = state_of(stream);
  if (state->abandoned || state->error != 0) return size;
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  uLong done = 0;
  while (done < size) {
    const ssize_t put = ::write(state->fd, bytes + done, size - done);
    if (put > 0) {
      done += static_cast<uLong>(put);
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else {
      state->error = put < 0 ? errno : EIO;
      break;
    }
  }
  return size;
}

ZPOS64_T tell_callback(voidpf, voidpf stream) {
  State* state = state_of(stream);
  const off_t at = ::lseek(state->fd, 0, SEEK_CUR);
  if (at < 0) {
    state->error = errno;
    return static_cast<ZPOS64_T>(-1);
  }
  return static_cast<ZPOS64_T>(at);
}

long seek_callback(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  State* state = state_of(stream);
  int whence = SEEK_SET;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) whence = SEEK_CUR;
  if (origin == ZLIB_FILEFUNC_SEEK_END) whence = SEEK_END;
  if (::lseek(state->fd, static_cast<off_t>(offset), whence) < 0) {
    state->error = errno;
    return -1;
  }
  return 0;
}

int close_callback(voidpf, voidpf) { return 0; }  // the descriptor is the caller's

int error_callback(voidpf, voidpf) { return 0; }  // failures are read from State::error

}  // namespace

std::string zip_error_text(int code) {
  switch (code) {
    case ZIP_ERRNO: return "i/o error";
    case ZIP_PARAMERROR: return "unsupported Zip archive: invalid parameter";
    case ZIP_BADZIPFILE: return "invalid Zip archive: bad zip file";
    default: return "invalid Zip archive: internal error " + std::to_string(code);
  }
}

ZipWriter::ZipWriter(std::unique_ptr<State> state, void* handle)
    : state_(std::move(state)), handle_(handle) {}

Result<std::unique_ptr<ZipWriter>> ZipWriter::open(int fd) {
  auto state = std::make_unique<State>();
  state->fd = fd;
  zlib_filefunc64_def calls{};
  calls.zopen64_file = open_callback;
  calls.zread_file = read_callback;
  calls.zwrite_file = write_callback;
  calls.ztell64_file = tell_callback;
  calls.zseek64_file = seek_callback;
  calls.zclose_file = close_callback;
  calls.zerror_file = error_callback;
  calls.opaque = state.get();
  // minizip hands the name to the open callback only, which ignores it.
  zipFile handle = zipOpen2_64("archive", APPEND_STATUS_CREATE, nullptr, &calls);
  if (handle == nullptr) return fail(zip_error_text(ZIP_ERRNO));
  return std::unique_ptr<ZipWriter>(new ZipWriter(std::move(state), handle));
}

ZipWriter::~ZipWriter() {
  if (handle_ == nullptr) return;
  // minizip has no abort: its close frees what it holds, and every write it tries fails.
  state_->abandoned = true;
  zipClose(handle_, nullptr);
}

Status<> ZipWriter::close_entry() {
  if (!entry_open_) return ok_status();
  entry_open_ = false;
  const int code = zipCloseFileInZip(handle_);
  if (code != ZIP_OK || state_->error != 0) {
    failed_ = true;
    return fail(zip_error_text(code != ZIP_OK ? code : ZIP_ERRNO));
  }
  return ok_status();
}

Status<> ZipWriter::begin_entry(std::string_view name) {
  if (handle_ == nullptr) return fail(zip_error_text(ZIP_PARAMERROR));
  if (failed_) return fail(zip_error_text(ZIP_ERRNO));
  if (auto closed = close_entry(); !closed) return closed;
  const std::string entry_name(name);
  zip_fileinfo info{};
  info.dosDate = 0x00210000;  // 1980-01-01 00:00:00
  constexpr uLong kHostMsDos = 0;
  constexpr uLong kNoFlags = 0;
  constexpr int kLargeFile = 1;
  const int code = zipOpenNewFileInZip4_64(
      handle_, entry_name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0,
      -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, kHostMsDos, kNoFlags, kLargeFile);
  if (code == ZIP_OK) entry_open_ = true;  // also when the write failed: closed on abandon
  if (code != ZIP_OK || state_->error != 0) {
    failed_ = true;
    return fail(zip_error_text(code != ZIP_OK ? code : ZIP_ERRNO));
  }
  return ok_status();
}

Status<> ZipWriter::write(std::span<const std::uint8_t> bytes) {
  if (!entry_open_) return fail(zip_error_text(ZIP_PARAMERROR));
  if (failed_) return fail(zip_error_text(ZIP_ERRNO));
  constexpr std::size_t kPiece = 1u << 20;
  while (!bytes.empty()) {
    const auto piece = bytes.first(std::min(bytes.size(), kPiece));
    const int code =
        zipWriteInFileInZip(handle_, piece.data(), static_cast<unsigned>(piece.size()));
    if (code != ZIP_OK || state_->error != 0) {
      failed_ = true;
      if (state_->error != 0) return fail(util::os_error_text(state_->error));
      return fail(zip_error_text(code));
    }
    bytes = bytes.subspan(piece.size());
  }
  return ok_status();
}

Status<> ZipWriter::finish() {
  if (handle_ == nullptr) return fail(zip_error_text(ZIP_PARAMERROR));
  auto closed = failed_ ? Status<>(fail(zip_error_text(ZIP_ERRNO))) : close_entry();
  zipFile handle = handle_;
  handle_ = nullptr;
  if (!closed) {
    state_->abandoned = true;
    zipClose(handle, nullptr);
    return closed;
  }
  const int code = zipClose(handle, nullptr);
  if (code != ZIP_OK || state_->error != 0)
    return fail(zip_error_text(code != ZIP_OK ? code : ZIP_ERRNO));
  return ok_status();
}

}  // namespace varnell_core::backup::zip
