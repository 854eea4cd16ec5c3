#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "json/record.h"

// A record type read and written through one table of its fields: key, member, reader and
// writer side by side, so that the key list, the reads, the required fields and the keys the
// writer gives cannot drift apart by position.
namespace varnell_core::json {

enum class Presence : std::uint8_t {
  Optional,  // a missing field leaves the member as the default record has it
  Required,  // "missing field `key`", checked once every present field has been read
};

namespace detail {
template <class M>
inline constexpr bool kIsOptional = false;
template <class V>
inline constexpr bool kIsOptional<std::optional<V>> = true;
}  // namespace detail

// The writer of a member by its type: texts, booleans, doubles (f64), signed and unsigned
// integers, and null for an unset optional. Members of other types name their own writer.
struct WriteByType {
  template <class V>
  void operator()(Writer& out, const V& v) const {
    if constexpr (detail::kIsOptional<V>) {
      if (v)
        (*this)(out, *v);
      else
        out.null();
    } else if constexpr (std::is_same_v<V, std::string>) {
      out.string(v);
    } else if constexpr (std::is_same_v<V, bool>) {
      out.boolean(v);
    } else if constexpr (std::is_same_v<V, double>) {
      out.f64(v);
    } else if constexpr (std::is_integral_v<V> && std::is_signed_v<V>) {
      out.integer(v);
    } else if constexpr (std::is_integral_v<V>) {
      out.uinteger(v);
    } else {
      static_assert(sizeof(V) == 0, "this member names its writer");
    }
  }
};

// One field: its JSON key, the member it fills, the reader of its value and its writer. A
// member that is a std::optional takes null as none (unless the reader itself gives the
// optional).
template <class T, class M, class F, class W = WriteByType>
struct Field {
  std::string_view key;
  M T::*member;
  F read;
  Presence presence = Presence::Optional;
  W write{};
};

template <class T, class M, class F, class W = WriteByType>
constexpr Field<T, M, F, W> field(std::string_view key, M T::*member, F read, W write = {}) {
  return {key, member, read, Presence::Optional, write};
}

template <class T, class M, class F, class W = WriteByType>
constexpr Field<T, M, F, W> required(std::string_view key, M T::*member, F read, W write = {}) {
  return {key, member, read, Presence::Required, write};
}

// The array and unknown-key rules of a record's reading.
struct RecordRules {
  ArrayLength array_length = ArrayLength::Open;
  UnknownKeys unknown = UnknownKeys::Skip;
};
// Every value in its place and no key that is no field: stored records, edits.
inline constexpr RecordRules kStrictRecord{ArrayLength::Exact, UnknownKeys::Refuse};
// Values may be left out and unknown keys are skipped: request filters and patches.
inline constexpr RecordRules kOpenRecord{ArrayLength::Open, UnknownKeys::Skip};

// A Record's name in type errors and its rules, with the fields in declaration order. Reads a
// default-constructed T, field by field in that order, then refuses the first required field that
// is missing. Throws ReadError like the kit's other readers; usable itself as a reader
// (`json::read_value(v, kForm)`). `write` gives the object form, every field in declaration order.
template <class T, class... Fs>
class RecordForm {
 public:
  static_assert(sizeof...(Fs) <= 64, "a Record holds at most 64 fields");

  constexpr RecordForm(std::string_view expected, RecordRules rules, Fs... fields)
      : expected_(expected), rules_(rules), names_{fields.key...}, fields_(fields...) {}

  T operator()(const Node& node) const {
    const RecordShape shape{expected_, names_, rules_.array_length, rules_.unknown};
    const Record record(node, shape);
    T out;
    read_all(record, out, std::index_sequence_for<Fs...>{});
    return out;
  }

  void write(Writer& out, const T& record) const {
    out.begin_object();
    std::apply([&](const auto&... f) { (f.write(out.key(f.key), record.*f.member), ...); },
               fields_);
    out.end_object();
  }

  std::string write(const T& record) const {
    Writer out;
    write(out, record);
    return out.take();
  }

 private:
  template <std::size_t... I>
  void read_all(const Record& record, T& out, std::index_sequence<I...>) const {
    (read_one(record, I, out, std::get<I>(fields_)), ...);
    (require_one(record, I, std::get<I>(fields_)), ...);
  }

  template <class M, class F, class W>
  static void read_one(const Record& record, std::size_t index, T& out,
                       const Field<T, M, F, W>& f) {
    using Read = decltype(f.read(std::declval<const Node&>()));
    if constexpr (detail::kIsOptional<M> && !std::is_same_v<Read, M>)
      record.read_optional(index, out.*f.member, f.read);
    else
      record.read(index, out.*f.member, f.read);
  }

  template <class M, class F, class W>
  static void require_one(const Record& record, std::size_t index, const Field<T, M, F, W>& f) {
    if (f.presence == Presence::Required) record.require({index});
  }

  std::string_view expected_;
  RecordRules rules_;
  std::array<std::string_view, sizeof...(Fs)> names_;
  std::tuple<Fs...> fields_;
};

template <class T, class M, class F, class W, class... Fs>
RecordForm(std::string_view, RecordRules, Field<T, M, F, W>, Fs...)
    -> RecordForm<T, Field<T, M, F, W>, Fs...>;

}  // namespace varnell_core::json
