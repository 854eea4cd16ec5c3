#pragma once

// The broadcasting protocol's wire format: little-endian numbers and strings as a u16 byte
// count followed by that many UTF-8 bytes. The writer builds outgoing and demo messages;
// the reader walks an incoming one field by field and never reads past it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gt7/protocol/raw/byte_order.h"
#include "util/unicode.h"

namespace varnell_core::games::acc_broadcast {

class MessageWriter {
 public:
  explicit MessageWriter(std::uint8_t type) { bytes_.push_back(type); }

  template <class T>
  MessageWriter& put(T value) {
    const std::size_t at = bytes_.size();
    bytes_.resize(at + sizeof(T));
    gt7::protocol::raw::store_le<T>(bytes_.data() + at, value);
    return *this;
  }
  // A text longer than 65,535 bytes is cut to what the count can say.
  MessageWriter& text(std::string_view text) {
    const std::size_t n =
        std::min<std::size_t>(text.size(), std::numeric_limits<std::uint16_t>::max());
    put(static_cast<std::uint16_t>(n));
    bytes_.insert(bytes_.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
    return *this;
  }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Reads the fields after the type byte in order. A field the message does not hold in full
// reads as none and ends the message: every later field reads as none too. A string whose
// byte count runs past the end reads as none and is skipped by its count alone.
class MessageReader {
 public:
  explicit MessageReader(std::span<const std::uint8_t> message)
      : bytes_(message), at_(message.empty() ? 0 : 1) {}

  template <class T>
  std::optional<T> read() {
    if (bytes_.size() - at_ < sizeof(T)) {
      at_ = bytes_.size();
      return std::nullopt;
    }
    const T value = gt7::protocol::raw::load_le<T>(bytes_.data() + at_);
    at_ += sizeof(T);
    return value;
  }
  void skip(std::size_t n) { at_ = bytes_.size() - at_ < n ? bytes_.size() : at_ + n; }
  std::optional<std::string> text() {
    const auto count = read<std::uint16_t>();
    if (!count || bytes_.size() - at_ < *count) return std::nullopt;
    const std::string_view raw(reinterpret_cast<const char*>(bytes_.data() + at_), *count);
    at_ += *count;
    return util::utf8_lossy(raw);
  }
  bool at_end() const { return at_ == bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_;  // starts after the type byte
};

}  // namespace varnell_core::games::acc_broadcast
