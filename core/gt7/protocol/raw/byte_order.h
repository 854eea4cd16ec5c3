#pragma once

// Little-endian loads and stores of the GT7 wire format (independent of the host order).

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace varnell_core::gt7::protocol::raw {

namespace detail {
// The unsigned integer of T's size.
template <class T>
using UnsignedOf = std::conditional_t<
    sizeof(T) == 1, std::uint8_t,
    std::conditional_t<sizeof(T) == 2, std::uint16_t,
                       std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
}  // namespace detail

// On a little-endian host one copy (a single load or store once compiled); elsewhere byte
// by byte.
template <class T>
T load_le(const std::uint8_t* p) {
  static_assert(std::is_arithmetic_v<T>);
  using U = detail::UnsignedOf<T>;
  U v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p, sizeof v);
  } else {
    for (std::size_t i = 0; i < sizeof(T); ++i)
      v |= static_cast<U>(static_cast<U>(p[i]) << (8 * i));
  }
  return std::bit_cast<T>(v);
}

template <class T>
void store_le(std::uint8_t* p, T value) {
  static_assert(std::is_arithmetic_v<T>);
  const auto v = std::bit_cast<detail::UnsignedOf<T>>(value);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, sizeof v);
  } else {
    for (std::size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
}

}  // namespace varnell_core::gt7::protocol::raw
