#pragma once

// A JSON form described as data, for the forms that leave the program for the web interface:
// `varnell-devtools gen-events` renders the same tables as TypeScript types and as the page's
// payload check, and `shape_mismatch` checks a written value against them, so a writer and
// the page's reading of it cannot drift apart unseen.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace varnell_core::json {

class Value;

enum class ShapeBase : std::uint8_t {
  Integer,  // a whole number
  Float,    // a number, or null where it was not finite (the writers' f64 and f32)
  String,
  Boolean,
  NumberPair,  // [x, z]: two floats
  TextMap,     // an object of texts by key
  Unknown,     // any value: passed on as it came
  Named,       // a record, union or enum of the book, by name
};

// The type of a value: its base, and whether it may be null and is a list of such values.
struct ShapeType {
  ShapeBase base = ShapeBase::Unknown;
  std::string_view name;   // of a Named base
  bool array = false;      // a list of the base
  bool item_null = false;  // list items may be null
  bool null = false;       // the value itself may be null

  constexpr ShapeType list() const {
    ShapeType t = *this;
    t.array = true;
    return t;
  }
  // A list whose items may be null.
  constexpr ShapeType list_of_nullable() const {
    ShapeType t = *this;
    t.array = true;
    t.item_null = true;
    return t;
  }
  constexpr ShapeType or_null() const {
    ShapeType t = *this;
    t.null = true;
    return t;
  }
};

constexpr ShapeType base_shape(ShapeBase base, std::string_view name = {}) {
  ShapeType t;
  t.base = base;
  t.name = name;
  return t;
}
constexpr ShapeType integer_shape() { return base_shape(ShapeBase::Integer); }
constexpr ShapeType float_shape() { return base_shape(ShapeBase::Float); }
constexpr ShapeType string_shape() { return base_shape(ShapeBase::String); }
constexpr ShapeType boolean_shape() { return base_shape(ShapeBase::Boolean); }
constexpr ShapeType point_shape() { return base_shape(ShapeBase::NumberPair); }
constexpr ShapeType text_map_shape() { return base_shape(ShapeBase::TextMap); }
constexpr ShapeType unknown_shape() { return base_shape(ShapeBase::Unknown); }
constexpr ShapeType named_shape(std::string_view name) {
  return base_shape(ShapeBase::Named, name);
}

struct ShapeField {
  constexpr ShapeField(std::string_view key_, ShapeType type_, bool may_be_absent_ = false)
      : key(key_), type(type_), may_be_absent(may_be_absent_) {}
  std::string_view key;
  ShapeType type;
  bool may_be_absent;  // the writer may leave the key out (else it is always written)
};

// An object form. A member of a union carries its tag: the value of the union's tag key.
struct ObjectShape {
  constexpr ObjectShape(std::string_view name_, std::span<const ShapeField> fields_,
                        std::string_view tag_ = {}, std::string_view note_ = {})
      : name(name_), fields(fields_), tag(tag_), note(note_) {}
  std::string_view name;
  std::span<const ShapeField> fields;
  std::string_view tag;
  std::string_view note;  // the TypeScript comment above the type
};

// A text out of a closed list.
struct EnumShape {
  std::string_view name;
  std::span<const std::string_view> texts;
};

// One of several object forms, told apart by the text of `tag_key`.
struct UnionShape {
  std::string_view name;
  std::string_view tag_key;
  std::span<const std::string_view> members;  // names of objects of the book
};

// One event kind {"t": kind, "d": payload}.
struct EventShape {
  constexpr EventShape(std::string_view kind_, ShapeType payload_, std::string_view note_ = {})
      : kind(kind_), payload(payload_), note(note_) {}
  std::string_view kind;
  ShapeType payload;
  std::string_view note;
};

// A set of named forms and the events that use them. Names are unique within a book.
struct ShapeBook {
  std::span<const ObjectShape> objects;
  std::span<const EnumShape> enums;
  std::span<const UnionShape> unions;
  std::span<const EventShape> events;
};

// The first place where `value` leaves `type` ("laps[2].timeMs: not a number"), or nothing
// when it matches. Keys the form does not name are allowed (a newer writer may add some).
std::optional<std::string> shape_mismatch(const Value& value, const ShapeType& type,
                                          const ShapeBook& book);

// The check of a whole event {"t", "d"}: an unknown kind is a mismatch.
std::optional<std::string> event_mismatch(const Value& event, const ShapeBook& book);

}  // namespace varnell_core::json
