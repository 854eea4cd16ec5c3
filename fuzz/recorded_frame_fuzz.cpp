// Any bytes as a `Sample` record: a frame or the decoder's error; never a crash. A frame
// that decodes encodes to a record that decodes to an equal frame (NaN equal to NaN), and
// that record is the one the second frame encodes to.
#include <cstdint>
#include <string_view>

#include "recorder/frame/recorded_frame.h"
#include "support/full_game_frame.h"

namespace frame = varnell_core::recorder::frame;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto decoded = frame::decode_recorded_frame(text);
  if (!decoded) return 0;
  const auto written = frame::encode_recorded_frame(*decoded);
  if (!written) __builtin_trap();
  const auto again = frame::decode_recorded_frame(*written);
  if (!again || !varnell_test::same_game_frame(*decoded, *again)) __builtin_trap();
  const auto rewritten = frame::encode_recorded_frame(*again);
  if (!rewritten || *rewritten != *written) __builtin_trap();
  return 0;
}
