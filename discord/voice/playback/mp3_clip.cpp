/*
 * Decodes a complete mp3 held in memory into mono float samples at the clip's own rate. All the
 * bytes are fed to mpg123 in one go, then read back block by block until it has nothing more to
 * give. The rate comes from the format report in the read loop, and the length limit is derived
 * from it. An error at any step discards what was decoded so far.
 */
#include "discord/voice/playback/mp3_clip.h"

#include <mpg123.h>

#include <array>
#include <memory>
#include <string>

namespace varnell_discord::voice::playback {
namespace {

struct HandleClose {
  void operator()(mpg123_handle* handle) const { mpg123_delete(handle); }
};
using Handle = std::unique_ptr<mpg123_handle, HandleClose>;

varnell_core::Result<Handle> open_feed() {
  int error = MPG123_OK;
  Handle handle(mpg123_new(nullptr, &error));
  // With no handle to ask, the text has to come from the error code alone.
  if (!handle) return varnell_core::fail(std::string(mpg123_plain_strerror(error)));
  // Mono float samples whatever the clip holds; no messages on the program's stderr.
  const long flags = MPG123_FORCE_MONO | MPG123_FORCE_FLOAT | MPG123_QUIET;
  if (mpg123_param(handle.get(), MPG123_FLAGS, flags, 0) != MPG123_OK ||
      mpg123_open_feed(handle.get()) != MPG123_OK)
    return varnell_core::fail(std::string(mpg123_strerror(handle.get())));
  return handle;
}

}  // namespace

varnell_core::Result<MonoClip> decode_mp3_clip(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return varnell_core::fail("the clip is empty");
  if (bytes.size() > kMaxClipBytes) return varnell_core::fail("the clip is too large");
  VARNELL_ASSIGN_OR_RETURN(Handle handle, open_feed());
  if (mpg123_feed(handle.get(), bytes.data(), bytes.size()) != MPG123_OK)
    return varnell_core::fail(std::string(mpg123_strerror(handle.get())));

  MonoClip clip;
  // Stays 0 until a format is reported, since the limit in samples depends on the rate.
  std::size_t limit = 0;
  std::array<float, 4096> block{};
  for (;;) {
    std::size_t done = 0;
    const int read = mpg123_read(handle.get(), block.data(), sizeof block, &done);
    if (read == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0;
      int encoding = 0;
      mpg123_getformat(handle.get(), &rate, &channels, &encoding);
      if (channels != 1 || encoding != MPG123_ENC_FLOAT_32 || rate <= 0)
        return varnell_core::fail("no mp3 audio in the clip");
      // A repeated report with the same rate is accepted; a different one would leave samples of
      // two rates in one clip.
      if (clip.rate != 0 && clip.rate != rate)
        return varnell_core::fail("the clip changes its format");
      clip.rate = rate;
      // At 44,100 Hz this allows 44,100 * 60 = 2,646,000 samples.
      limit = static_cast<std::size_t>(rate) * kMaxClipSeconds;
      continue;
    }
    // mpg123 counts bytes: a full block of 16,384 bytes is 4,096 samples.
    const std::size_t count = done / sizeof(float);
    // Samples are kept before the result code is judged, because the read that reports the end may
    // also deliver the last of them.
    if (count > 0) {
      if (clip.rate == 0) return varnell_core::fail("no mp3 audio in the clip");
      // Checked before the insert, so the vector does not grow past the limit. A clip over it is
      // refused, not cut short.
      if (clip.samples.size() + count > limit) return varnell_core::fail("the clip is too long");
      clip.samples.insert(clip.samples.end(), block.begin(), block.begin() + count);
    }
    // Everything was fed at once, so needing more is the end of the clip.
    if (read == MPG123_NEED_MORE || read == MPG123_DONE) break;
    if (read != MPG123_OK) return varnell_core::fail(std::string(mpg123_strerror(handle.get())));
  }
  if (clip.samples.empty()) return varnell_core::fail("no mp3 audio in the clip");
  return clip;
}

}  // namespace varnell_discord::voice::playback
