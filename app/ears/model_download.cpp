/*
 * Fetches the speech model over HTTP into a part file, checks it there and renames it to the
 * model's path. prepare_speech_model moves the shared status to "downloading" and starts a thread
 * on download_speech_model, which turns the outcome of fetch_model into "ready" or "error". During
 * the transfer libcurl calls on_header and on_body, which share one Transfer with fetch_model and
 * report progress through the Ears status. The rename comes last, after the size, checksum and
 * layout checks, so a refused download does not reach the model's path.
 */
#include "app/ears/model_download.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string>
#include <system_error>

#include "app/curl/curl_library.h"
#include "app/ears/model_header.h"
#include "app/ears/whisper_recognizer.h"
#include "codec/sha256.h"
#include "log/log.h"
#include "util/os_error.h"
#include "util/unicode.h"
#include "util/words.h"

namespace varnell_app::ears {
namespace {

using varnell_core::fail;
using varnell_core::Status;

// One transfer's state, seen by libcurl's callbacks on the download thread.
struct Transfer {
  Transfer(Ears& e, std::filesystem::path p) : ears(e), part(std::move(p)) {}
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  Ears& ears;
  std::filesystem::path part;
  // Stays -1 until the first block of body arrives, and is -1 again after close_part.
  int fd = -1;
  // Bytes written to the part file; never above max_bytes, which the subtraction in on_body relies
  // on.
  std::uint64_t count = 0;
  std::optional<std::string> write_error;  // our own failure inside a callback
  bool too_large = false;                  // announced or sent more than the source's max_bytes
  bool final_response = true;              // the response being read is no redirect or error
  // Fed block by block in writing order, so the checksum needs no second pass over the file.
  varnell_core::codec::Sha256 hash;

  // Closes the file when an exception leaves fetch_model before close_part has run.
  ~Transfer() {
    if (fd >= 0) ::close(fd);
  }
  bool open_part() {
    // Created or truncated; never written through a link planted at the name.
    fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) write_error = varnell_core::util::os_error_text(errno);
    return fd >= 0;
  }
  // Forgets the descriptor before closing it, so the destructor cannot close the same number again
  // even if close fails. A failure counts, because the system may report a late write error here.
  // With no file open it succeeds.
  Status<> close_part() {
    const int closing = fd;
    fd = -1;
    if (closing >= 0 && ::close(closing) != 0)
      return fail(varnell_core::util::os_error_text(errno));
    return varnell_core::ok_status();
  }
};

// libcurl hands over one header line per call, not null-terminated, and expects its full length
// back to go on.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  // A new response (after a redirect) starts over without a length.
  if (line.starts_with("HTTP/")) {
    // The status code's first digit follows the first space: in "HTTP/1.1 200 OK" the space is at
    // 8 and line[9] is '2', while "HTTP/2 302" gives '3' and clears final_response.
    const std::size_t space = line.find(' ');
    transfer.final_response =
        space != std::string_view::npos && line.size() > space + 1 && line[space + 1] == '2';
    transfer.ears.update_status([](SpeechModelStatus& s) { s.total = 0; });
    return line.size();
  }
  const std::size_t colon = line.find(':');
  if (colon != std::string_view::npos &&
      varnell_core::util::equal_ignoring_ascii_case(line.substr(0, colon), "content-length")) {
    // An unreadable length becomes 0, which stands for "not known" here and in the check after the
    // transfer. A redirect's own length cannot refuse the download, since final_response is false
    // for it.
    const std::uint64_t total = read_content_length(line.substr(colon + 1)).value_or(0);
    // Refused before a byte of the body is written (returning less ends the transfer).
    if (transfer.final_response && total > transfer.ears.source().max_bytes) {
      transfer.too_large = true;
      return 0;
    }
    transfer.ears.update_status([total](SpeechModelStatus& s) { s.total = total; });
  }
  return line.size();
}

// Takes one block of the body: bound check, write, hash, then progress. The bound is compared with
// the room left rather than with a sum, so nothing can overflow: with a maximum of 100 and 90
// written, 10 more bytes pass and 11 end the transfer before any of that block is written.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  // A body without a length is cut where it passes the bound.
  if (bytes > transfer.ears.source().max_bytes - transfer.count) {
    transfer.too_large = true;
    return CURL_WRITEFUNC_ERROR;
  }
  // The file is opened at the first block, so a transfer refused in its headers creates none.
  if (transfer.fd < 0 && !transfer.open_part()) return CURL_WRITEFUNC_ERROR;
  std::size_t written = 0;
  // write may take fewer bytes than asked, so the loop goes on from where it stopped.
  while (written < bytes) {
    const ssize_t n = ::write(transfer.fd, data + written, bytes - written);
    if (n < 0) {
      // A signal came before anything was written; the same piece is tried again.
      if (errno == EINTR) continue;
      transfer.write_error = varnell_core::util::os_error_text(errno);
      return CURL_WRITEFUNC_ERROR;
    }
    written += static_cast<std::size_t>(n);
  }
  transfer.hash.update(std::string_view(data, bytes));
  transfer.count += bytes;
  const std::uint64_t got = transfer.count;
  transfer.ears.update_status([got](SpeechModelStatus& s) { s.got = got; });
  return bytes;
}

// Errors are dropped because the caller already has a failure to report; a missing file is no
// error either.
void remove_part(const std::filesystem::path& part) {
  std::error_code ignored;
  std::filesystem::remove(part, ignored);
}

// Runs the whole download on the calling thread and returns the first failure that matters. The
// order of the checks after the transfer decides which text the user gets.
Status<> fetch_model(Ears& ears) {
  std::error_code error;
  std::filesystem::create_directories(ears.models_dir(), error);
  if (error) return fail(varnell_core::util::os_error_text(error));
  const std::string& url = ears.source().url;
  if (url.empty()) return fail("no speech model address in this build");

  const varnell_app::curl::EasyHandle handle;
  if (!handle.curl) return fail("the HTTP client could not be started");
  const varnell_app::curl::Functions& c = *handle.api;
  Transfer transfer(ears, ears.part_path());
  char error_text[CURL_ERROR_SIZE] = {};
  CURL* curl = handle.curl;
  c.easy_setopt(curl, CURLOPT_URL, url.c_str());
  c.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // The first address may be plain http, but a redirect is followed to https alone.
  c.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  c.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  c.easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  // Makes a status of 400 or above a failed transfer, so the server's error page is not stored as
  // a body.
  c.easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  // Keeps libcurl from using signals for its timeouts, which does not suit a program with several
  // threads.
  c.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  c.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
  // A stalled transfer ends instead of holding "downloading" for ever.
  c.easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  c.easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
  c.easy_setopt(curl, CURLOPT_BUFFERSIZE, static_cast<long>(kDownloadChunkBytes));
  c.easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  c.easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  c.easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  c.easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  c.easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  const CURLcode result = c.easy_perform(curl);

  // on_body is not called for an empty body, so the file is made here and the size check below
  // then refuses it. A failed open_part has set write_error, so the dereference holds.
  if (result == CURLE_OK && transfer.fd < 0 && !transfer.open_part())  // an empty body
    return fail(*transfer.write_error);
  // Closed before the file is read back or renamed. The result waits until the transfer's own
  // failures, which explain more, have been ruled out.
  const Status<> closed = transfer.close_part();
  // Tested before the result code, since libcurl reports a callback's refusal merely as its own
  // generic error.
  if (transfer.too_large) {
    remove_part(transfer.part);
    return fail(std::string(kDownloadTooLarge));
  }
  if (result == CURLE_PARTIAL_FILE) {
    remove_part(transfer.part);
    return fail(std::string(kIncompleteDownload));
  }
  if (result != CURLE_OK) {
    // Our own file error comes first, because libcurl knows just that the callback gave up.
    if (transfer.write_error) return fail(*transfer.write_error);
    return fail(error_text[0] != '\0' ? std::string(error_text)
                                      : std::string(c.easy_strerror(result)));
  }
  if (!closed) return closed;
  // A total of 0 means no length was announced, and then the minimum size alone decides. With
  // 50,000,000 announced, 49,999,999 received is incomplete.
  const std::uint64_t total = ears.status().total;
  if (transfer.count < kMinModelBytes || (total != 0 && total != transfer.count)) {
    remove_part(transfer.part);
    return fail(std::string(kIncompleteDownload));
  }
  // With no checksum given the comparison is skipped; otherwise upper and lower case digits match
  // alike.
  const std::string& want = ears.source().sha256;
  if (!want.empty() &&
      !varnell_core::util::equal_ignoring_ascii_case(transfer.hash.finish_hex(), want)) {
    remove_part(transfer.part);
    return fail(std::string(kChecksumMismatch));
  }
  // An error page or any other file is no model: never "ready" for it.
  if (auto checked = check_model_file(transfer.part); !checked) {
    remove_part(transfer.part);
    varnell_core::log::warn(kEarsLogTarget, "speech model refused: " + checked.error());
    return fail(std::string(kModelNotLoaded));
  }
  // Replaces a model already at that path in one step, so a reader does not meet a half-written
  // file.
  std::filesystem::rename(transfer.part, ears.model_path(), error);
  if (error) return fail(varnell_core::util::os_error_text(error));
  return varnell_core::ok_status();
}

}  // namespace

std::optional<std::uint64_t> read_content_length(std::string_view value) {
  value = varnell_core::util::trim_white_space(value);
  // from_chars accepts no plus sign, so it is taken off first; a lone "+" then counts as empty.
  if (value.starts_with('+')) value.remove_prefix(1);
  if (value.empty()) return std::nullopt;
  std::uint64_t n = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
  // The whole text must be digits that fit 64 bits: "12" gives 12, while "12abc", "-5" and an
  // overflowing number give none.
  if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  return n;
}

SpeechModelStatus prepare_speech_model(Ears& ears) {
  bool start = false;
  // Test and change share one update, and `start` records whether this call made the change, so a
  // call that finds a download running starts no second one.
  ears.update_status([&start](SpeechModelStatus& s) {
    if (s.model == "downloading" || s.model == "ready") return;
    s.model = "downloading";
    s.got = 0;
    s.total = 0;
    s.error.reset();
    start = true;
  });
  // The thread keeps a reference to `ears`, which must outlive it.
  if (start) ears.start_download([&ears] { download_speech_model(ears); });
  return ears.status();
}

// Standard exceptions are caught here, as one leaving a thread's body would end the process. They
// become an "error" status, from which prepare_speech_model can start again; a status left at
// "downloading" would block every later try.
void download_speech_model(Ears& ears) {
  Status<> done = fail("speech model download stopped");
  try {
    done = fetch_model(ears);
  } catch (const std::exception& e) {
    done = fail(std::string(e.what()));
  }
  if (!done) {
    varnell_core::log::warn(kEarsLogTarget, "speech model download: " + done.error());
  }
  ears.update_status([&done](SpeechModelStatus& s) {
    if (done) {
      s.model = "ready";
      s.error.reset();
    } else {
      s.model = "error";
      s.error = done.error();
    }
  });
}

}  // namespace varnell_app::ears
