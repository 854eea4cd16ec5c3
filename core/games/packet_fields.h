#pragma once

// Shared pieces of the game parsers that read fixed-layout datagrams and pages: a reader
// whose every read checks that the field's bytes lie inside the buffer, a writer of channel
// values, and the catalogue position of a per-wheel channel group.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

#include "gt7/protocol/raw/byte_order.h"
#include "normalized/channel_ids.h"
#include "normalized/frame.h"

namespace varnell_core::games {

// Little-endian reads of one datagram; a field with any byte past the end is absent.
class PacketFields {
 public:
  explicit PacketFields(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  template <class T>
  std::optional<T> get(std::size_t offset) const {
    if (offset > bytes_.size() || bytes_.size() - offset < sizeof(T)) return std::nullopt;
    return gt7::protocol::raw::load_le<T>(bytes_.data() + offset);
  }
  // The value, or `fallback` when the field lies outside.
  template <class T>
  T get_or(std::size_t offset, T fallback) const {
    return get<T>(offset).value_or(fallback);
  }
  // A float widened to double; NaN when outside or not finite.
  double f32(std::size_t offset) const {
    const auto v = get<float>(offset);
    return v && std::isfinite(*v) ? *v : std::numeric_limits<double>::quiet_NaN();
  }

  std::size_t size() const { return bytes_.size(); }
  std::span<const std::uint8_t> bytes() const { return bytes_; }

 private:
  std::span<const std::uint8_t> bytes_;
};

// Writes a frame's channel values; a value that is not finite leaves its channel absent.
class ValueWriter {
 public:
  explicit ValueWriter(normalized::Values& values) : values_(values) {}
  void set(std::size_t index, double value) {
    values_[index] = std::isfinite(value) ? value : normalized::kAbsent;
  }
  // None leaves the channel as it is.
  void set(std::size_t index, std::optional<double> value) {
    if (value) set(index, *value);
  }
  // One value per wheel FL FR RL RR, times `scale`, into the four channels from `fl` on.
  void wheels(std::size_t fl, const std::array<double, 4>& values, double scale = 1) {
    for (std::size_t w = 0; w < 4; ++w) set(fl + w, values[w] * scale);
  }
  double get(std::size_t index) const { return values_[index]; }

 private:
  normalized::Values& values_;
};

// The catalogue position of the FL channel of a wheel group whose four channels FL FR RL
// RR follow each other; a compile error when they do not.
consteval std::size_t wheel_channels(std::string_view fl, std::string_view rr) {
  const std::size_t first = normalized::channel_index(fl);
  if (normalized::channel_index(rr) != first + 3) throw "wheel channels are not consecutive";
  return first;
}

// The FL channels of the wheel groups several games fill; FR, RL and RR follow each.
inline constexpr std::size_t kTyrePressure =
    wheel_channels("tyres.fl.pressure", "tyres.rr.pressure");
inline constexpr std::size_t kTyreTemp =
    wheel_channels("tyres.fl.temperature", "tyres.rr.temperature");
inline constexpr std::size_t kTyreWear = wheel_channels("tyres.fl.wear", "tyres.rr.wear");
inline constexpr std::size_t kBrakeTemp =
    wheel_channels("brakes.fl.temperature", "brakes.rr.temperature");
inline constexpr std::size_t kWheelSpin =
    wheel_channels("wheels.fl.angularVelocity", "wheels.rr.angularVelocity");

// The catalogue position of the x channel of a vector whose x, y and z channels follow each
// other; a compile error when they do not.
consteval std::size_t axis_channels(std::string_view x, std::string_view z) {
  const std::size_t first = normalized::channel_index(x);
  if (normalized::channel_index(z) != first + 2) throw "axis channels are not consecutive";
  return first;
}

// The catalogue position of the channel `group`.`wheel`.`leaf`, the wheel counted FL, FR, RL,
// RR from 0: ("tyres", 1, "tempInner") is "tyres.fr.tempInner"; a compile error for an id the
// catalogue does not hold.
consteval std::size_t wheel_channel(std::string_view group, std::size_t wheel,
                                    std::string_view leaf) {
  constexpr std::string_view kWheelCodes[] = {"fl", "fr", "rl", "rr"};
  char id[64] = {};
  std::size_t n = 0;
  for (std::string_view part :
       {group, std::string_view("."), kWheelCodes[wheel], std::string_view("."), leaf})
    for (char c : part) id[n++] = c;
  return normalized::channel_index(std::string_view(id, n));
}

}  // namespace varnell_core::games
