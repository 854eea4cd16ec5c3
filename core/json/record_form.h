#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "json/record.h"

// A record type read through one table of its fields: key, member and reader side by side,
// so that the key list, the reads and the required fields cannot drift apart by position.
namespace varnell_core::json {

enum class Presence : std::uint8_t {
  Optional,  // a missing field leaves the member as the default record has it
  Required,  // "missing field `key`", checked once every present field has been read
};

// One field: its JSON key, the member it fills and the reader of its value. A member that is
// a std::optional takes null as none (unless the reader itself gives the optional).
template <class T, class M, class F>
struct Field {
  std::string_view key;
  M T::*member;
  F read;
  Presence presence = Presence::Optional;
};

template <class T, class M, class F>
constexpr Field<T, M, F> field(std::string_view key, M T::*member, F read) {
  return {key, member, read, Presence::Optional};
}

template <class T, class M, class F>
constexpr Field<T, M, F> required(std::string_view key, M T::*member, F read) {
  return {key, member, read, Presence::Required};
}

namespace detail {
template <class M>
inline constexpr bool kIsOptional = false;
template <class V>
inline constexpr bool kIsOptional<std::optional<V>> = true;
}  // namespace detail

// The reading rules of a Record (its name in type errors, the array and unknown-key rules)
// with the fields in declaration order. Reads a default-constructed T, field by field in
// that order, then refuses the first required field that is missing. Throws ReadError like
// the kit's other readers; usable itself as a reader (`json::read_value(v, kForm)`).
template <class T, class... Fs>
class RecordForm {
 public:
  static_assert(sizeof...(Fs) <= 64, "a Record holds at most 64 fields");

  constexpr RecordForm(std::string_view expected, ArrayLength array_length, UnknownKeys unknown,
                       Fs... fields)
      : expected_(expected),
        array_length_(array_length),
        unknown_(unknown),
        names_{fields.key...},
        fields_(fields...) {}

  T operator()(const Node& node) const {
    const RecordShape shape{expected_, names_, array_length_, unknown_};
    const Record record(node, shape);
    T out;
    read_all(record, out, std::index_sequence_for<Fs...>{});
    return out;
  }

 private:
  template <std::size_t... I>
  void read_all(const Record& record, T& out, std::index_sequence<I...>) const {
    (read_one(record, I, out, std::get<I>(fields_)), ...);
    (require_one(record, I, std::get<I>(fields_)), ...);
  }

  template <class M, class F>
  static void read_one(const Record& record, std::size_t index, T& out, const Field<T, M, F>& f) {
    using Read = decltype(f.read(std::declval<const Node&>()));
    if constexpr (detail::kIsOptional<M> && !std::is_same_v<Read, M>)
      record.read_optional(index, out.*f.member, f.read);
    else
      record.read(index, out.*f.member, f.read);
  }

  template <class M, class F>
  static void require_one(const Record& record, std::size_t index, const Field<T, M, F>& f) {
    if (f.presence == Presence::Required) record.require({index});
  }

  std::string_view expected_;
  ArrayLength array_length_;
  UnknownKeys unknown_;
  std::array<std::string_view, sizeof...(Fs)> names_;
  std::tuple<Fs...> fields_;
};

template <class T, class M, class F, class... Fs>
RecordForm(std::string_view, ArrayLength, UnknownKeys, Field<T, M, F>, Fs...)
    -> RecordForm<T, Field<T, M, F>, Fs...>;

}  // namespace varnell_core::json
