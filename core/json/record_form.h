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
#include <vector>

#include "json/record.h"

// A record type read and written through one table of its fields: key, member, reader and
// writer side by side, so that the key list, the reads, the required fields and the keys the
// writer gives cannot drift apart by position.
namespace varnell_core::json {

enum class Presence : std::uint8_t {
  Optional,  // a missing field leaves the member as the default record has it
  Required,  // "missing field `key`", checked once every present field has been read
};

// Whether a member's key is written when the member is an unset optional.
enum class Written : std::uint8_t {
  Always,   // null for an unset optional
  WhenSet,  // no key at all for an unset optional
};

namespace detail {
template <class M>
inline constexpr bool kIsOptional = false;
template <class V>
inline constexpr bool kIsOptional<std::optional<V>> = true;
template <class M>
inline constexpr bool kIsList = false;
template <class V>
inline constexpr bool kIsList<std::vector<V>> = true;
template <class V, std::size_t N>
inline constexpr bool kIsList<std::array<V, N>> = true;
}  // namespace detail

// The writer of a member by its type: texts, booleans, doubles (f64), floats (f32), signed and
// unsigned integers, null for an unset optional, and vectors and arrays of these as arrays.
// Members of other types name their own writer.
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
    } else if constexpr (std::is_same_v<V, float>) {
      out.f32(v);
    } else if constexpr (detail::kIsList<V>) {
      out.array(v, *this);
    } else if constexpr (std::is_integral_v<V> && std::is_signed_v<V>) {
      out.integer(v);
    } else if constexpr (std::is_integral_v<V>) {
      out.uinteger(v);
    } else {
      static_assert(sizeof(V) == 0, "this member names its writer");
    }
  }
};

namespace detail {
// A writer of the value an optional holds writes an unset one as null.
template <class M, class W>
void write_member(Writer& out, std::string_view key, const M& value, const W& write,
                  Written written) {
  if constexpr (kIsOptional<M>)
    if (written == Written::WhenSet && !value) return;
  if constexpr (kIsOptional<M> && !std::is_invocable_v<const W&, Writer&, const M&>) {
    if (value)
      write(out.key(key), *value);
    else
      out.key(key).null();
  } else {
    write(out.key(key), value);
  }
}
}  // namespace detail

// One field: its JSON key, the member it fills, the reader of its value and its writer. A
// member that is a std::optional takes null as none (unless the reader itself gives the
// optional), and is written null while unset (unless the writer itself takes the optional).
template <class T, class M, class F, class W = WriteByType>
struct Field {
  std::string_view key;
  M T::*member;
  F read;
  Presence presence = Presence::Optional;
  W write{};
  Written written = Written::Always;
};

template <class T, class M, class F, class W = WriteByType>
constexpr Field<T, M, F, W> field(std::string_view key, M T::*member, F read, W write = {}) {
  return {key, member, read, Presence::Optional, write};
}

template <class T, class M, class F, class W = WriteByType>
constexpr Field<T, M, F, W> required(std::string_view key, M T::*member, F read, W write = {}) {
  return {key, member, read, Presence::Required, write};
}

// An optional field whose key is left out of the object form while the member is unset.
template <class T, class M, class F, class W = WriteByType>
constexpr Field<T, M, F, W> when_set(std::string_view key, M T::*member, F read, W write = {}) {
  static_assert(detail::kIsOptional<M>, "only an optional member can be unset");
  return {key, member, read, Presence::Optional, write, Written::WhenSet};
}

// A list member read and written item by item: `read` and `write` take one item.
template <class R, class W>
struct ListOf {
  R read;
  W write;
  auto operator()(const Node& node) const { return as_array(node, read); }
  template <class Items>
  void operator()(Writer& out, const Items& items) const {
    out.array(items, write);
  }
};

template <class R, class W = WriteByType>
constexpr ListOf<R, W> list_of(R read, W write = {}) {
  return {read, write};
}

// A list member written item by item with `write`, for items of a type WriteByType does not
// know.
template <class W>
struct ArrayOf {
  W write;
  template <class Items>
  void operator()(Writer& out, const Items& items) const {
    out.array(items, write);
  }
};

template <class W>
constexpr ArrayOf<W> array_of(W write) {
  return {write};
}

// A member written as the text `name` gives for it (an enum's name).
template <class F>
struct TextOf {
  F name;
  template <class V>
  auto operator()(Writer& out, const V& v) const -> decltype(void(name(v))) {
    out.string(name(v));
  }
};

template <class F>
constexpr TextOf<F> text_of(F name) {
  return {name};
}

// One member of a record that is only ever written (answers, events, notices): its key, the
// member and its writer.
template <class T, class M, class W = WriteByType>
struct Put {
  std::string_view key;
  M T::*member;
  W write{};
  Written written = Written::Always;
};

template <class T, class M, class W = WriteByType>
constexpr Put<T, M, W> put(std::string_view key, M T::*member, W write = {}) {
  return {key, member, write, Written::Always};
}

// An optional member whose key is left out while it is unset.
template <class T, class M, class W = WriteByType>
constexpr Put<T, M, W> put_when_set(std::string_view key, M T::*member, W write = {}) {
  static_assert(detail::kIsOptional<M>, "only an optional member can be unset");
  return {key, member, write, Written::WhenSet};
}

// The object form of a record: every member in declaration order under its key, through its
// writer. A record that is only written has this alone; a RecordForm adds the reading. Usable
// itself as a member's writer.
template <class T, class... Ps>
class WriteForm {
 public:
  constexpr explicit WriteForm(Ps... members) : members_(members...) {}

  void write(Writer& out, const T& record) const {
    out.begin_object();
    std::apply(
        [&](const auto&... p) {
          (detail::write_member(out, p.key, record.*p.member, p.write, p.written), ...);
        },
        members_);
    out.end_object();
  }

  std::string write(const T& record) const {
    Writer out;
    write(out, record);
    return out.take();
  }

  void operator()(Writer& out, const T& record) const { write(out, record); }

 protected:
  std::tuple<Ps...> members_;
};

template <class T, class M, class W, class... Ps>
WriteForm(Put<T, M, W>, Ps...) -> WriteForm<T, Put<T, M, W>, Ps...>;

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
// (`json::read_value(v, kForm)`) and, as its WriteForm, as a writer.
template <class T, class... Fs>
class RecordForm : public WriteForm<T, Fs...> {
 public:
  static_assert(sizeof...(Fs) <= 64, "a Record holds at most 64 fields");

  constexpr RecordForm(std::string_view expected, RecordRules rules, Fs... fields)
      : WriteForm<T, Fs...>(fields...), expected_(expected), rules_(rules), names_{fields.key...} {}

  T operator()(const Node& node) const {
    const RecordShape shape{expected_, names_, rules_.array_length, rules_.unknown};
    const Record record(node, shape);
    T out;
    read_all(record, out, std::index_sequence_for<Fs...>{});
    return out;
  }
  using WriteForm<T, Fs...>::operator();

 private:
  template <std::size_t... I>
  void read_all(const Record& record, T& out, std::index_sequence<I...>) const {
    (read_one(record, I, out, std::get<I>(this->members_)), ...);
    (require_one(record, I, std::get<I>(this->members_)), ...);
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
};

template <class T, class M, class F, class W, class... Fs>
RecordForm(std::string_view, RecordRules, Field<T, M, F, W>, Fs...)
    -> RecordForm<T, Field<T, M, F, W>, Fs...>;

}  // namespace varnell_core::json
