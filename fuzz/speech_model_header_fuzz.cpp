// The speech model's layout check (app/ears/model_header.h), which stands between a
// downloaded file and whisper.cpp. Every input is walked without reading past it and without
// allocating for a count it holds (the options' malloc limit keeps that so); read in pieces
// of any size, the same bytes give the same verdict.
//
// Seeds: the smallest model of the tiny model's layout (scripts/make_tiny_whisper_model.py
// OUT --width 1 --tokens 0), three crafted headers cut after their first tensor record (five
// dimensions, a negative name length, a vocabulary count of 0x7ffffff0) and an HTML page.
#include <algorithm>
#include <cstdint>
#include <span>

#include "app/ears/model_header.h"

namespace {

// The same bytes, each read or skip handed over in pieces no longer than `piece`.
class PiecewiseBytes final : public varnell_app::ears::ModelBytes {
 public:
  PiecewiseBytes(std::span<const std::uint8_t> bytes, std::size_t piece)
      : bytes_(bytes), piece_(piece) {}
  std::uint64_t left() const override { return bytes_.size() - at_; }
  bool read(std::span<std::uint8_t> out) override {
    if (out.size() > left()) return false;
    for (std::size_t done = 0; done < out.size();) {
      const std::size_t n = std::min(piece_, out.size() - done);
      std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), n, out.begin() + done);
      at_ += n;
      done += n;
    }
    return true;
  }
  bool skip(std::uint64_t count) override {
    if (count > left()) return false;
    at_ += static_cast<std::size_t>(count);
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t piece_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto whole = varnell_app::ears::check_model_header(bytes);
  PiecewiseBytes pieces(bytes, 1 + size % 7);
  const auto piecewise = varnell_app::ears::check_model_header(pieces);
  if (whole.ok() != piecewise.ok()) __builtin_trap();
  if (!whole && whole.error() != piecewise.error()) __builtin_trap();
  // Nothing passes without the magic.
  if (whole && (size < 4 || data[0] != 'l' || data[1] != 'm' || data[2] != 'g' || data[3] != 'g'))
    __builtin_trap();
  return 0;
}
