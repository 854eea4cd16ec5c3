/*
 * Checks a JSON value tree against the forms of a ShapeBook and words the first difference as
 * "path: reason". The two public functions enter value_mismatch, which settles null and list
 * handling and passes each single value to base_mismatch. A named object form goes on to
 * object_mismatch, which sends its fields back through value_mismatch, so the walk is depth first.
 * The path grows by a key or an index on the way down, and the first mismatch found is returned
 * unchanged through all callers.
 */
#include "json/value_shape.h"

#include "json/value.h"

namespace varnell_core::json {
namespace {

// Returns a pointer into the book's own table, or null when no object has the name; base_mismatch
// relies on that null to try enums next, then unions.
const ObjectShape* find_object(const ShapeBook& book, std::string_view name) {
  for (const ObjectShape& o : book.objects)
    if (o.name == name) return &o;
  return nullptr;
}
const EnumShape* find_enum(const ShapeBook& book, std::string_view name) {
  for (const EnumShape& e : book.enums)
    if (e.name == name) return &e;
  return nullptr;
}
const UnionShape* find_union(const ShapeBook& book, std::string_view name) {
  for (const UnionShape& u : book.unions)
    if (u.name == name) return &u;
  return nullptr;
}

// An empty path means the root value, which has no key to show, so its text reads "value: not an
// object".
std::optional<std::string> at(std::string_view path, std::string_view what) {
  std::string text(path.empty() ? std::string_view("value") : path);
  text += ": ";
  text += what;
  return text;
}

// Declared ahead because base_mismatch and object_mismatch reach each other. A form may refer to
// itself: each round through the fields steps down to a child value, so the recursion ends with
// the value's depth.
std::optional<std::string> object_mismatch(const Value& value, const ObjectShape& shape,
                                           const ShapeBook& book, const std::string& path);

// Looks at the base and name alone; value_mismatch has already dealt with the list and null flags.
std::optional<std::string> base_mismatch(const Value& value, const ShapeType& type,
                                         const ShapeBook& book, const std::string& path) {
  switch (type.base) {
    case ShapeBase::Integer:
      if (!value.is_number()) return at(path, "not a number");
      return std::nullopt;
    case ShapeBase::Float:
      // Null passes here even without the type's null flag, since the number writers put null for
      // a non-finite float.
      if (!value.is_number() && !value.is_null()) return at(path, "not a number");
      return std::nullopt;
    case ShapeBase::String:
      if (!value.is_string()) return at(path, "not a text");
      return std::nullopt;
    case ShapeBase::Boolean:
      if (!value.is_boolean()) return at(path, "not a boolean");
      return std::nullopt;
    case ShapeBase::NumberPair:
      if (!value.is_array() || value.size() != 2) return at(path, "not a pair");
      for (std::size_t i = 0; i < 2; ++i)
        if (!value[i].is_number() && !value[i].is_null()) return at(path, "not a pair");
      return std::nullopt;
    case ShapeBase::TextMap:
      if (!value.is_object()) return at(path, "not an object");
      for (const auto& [key, text] : value.items())
        if (!text.is_string()) return at(path + "." + std::string(key), "not a text");
      return std::nullopt;
    case ShapeBase::Unknown: return std::nullopt;
    case ShapeBase::Named: break;
  }
  if (const ObjectShape* o = find_object(book, type.name))
    return object_mismatch(value, *o, book, path);
  if (const EnumShape* e = find_enum(book, type.name)) {
    if (!value.is_string()) return at(path, "not a text");
    for (std::string_view text : e->texts)
      if (value.get_ref<const std::string&>() == text) return std::nullopt;
    return at(path, "not one of " + std::string(e->name));
  }
  if (const UnionShape* u = find_union(book, type.name)) {
    if (!value.is_object()) return at(path, "not an object");
    // The tag must be known to be a string before the reference to its text is taken below.
    if (!value.contains(u->tag_key) || !value.at(u->tag_key).is_string())
      return at(path, "no " + std::string(u->tag_key));
    const std::string& tag = value.at(u->tag_key).get_ref<const std::string&>();
    // The tag text picks the one member form to check, so a mismatch names the exact field rather
    // than the union as a whole.
    for (std::string_view member : u->members)
      if (const ObjectShape* o = find_object(book, member); o && o->tag == tag)
        return object_mismatch(value, *o, book, path);
    return at(path, "unknown " + std::string(u->tag_key) + " " + tag);
  }
  return at(path, "no form named " + std::string(type.name));
}

std::optional<std::string> value_mismatch(const Value& value, const ShapeType& type,
                                          const ShapeBook& book, const std::string& path) {
  if (value.is_null() && type.null) return std::nullopt;
  if (!type.array) return base_mismatch(value, type, book, path);
  if (!value.is_array()) return at(path, "not a list");
  for (std::size_t i = 0; i < value.size(); ++i) {
    // item_null covers the items, while the null flag above covers the list itself.
    if (value[i].is_null() && type.item_null) continue;
    // With path "laps" and i = 2 the item's path is "laps[2]", and a field timeMs inside it
    // becomes "laps[2].timeMs".
    if (auto m = base_mismatch(value[i], type, book, path + "[" + std::to_string(i) + "]"))
      return m;
  }
  return std::nullopt;
}

std::optional<std::string> object_mismatch(const Value& value, const ObjectShape& shape,
                                           const ShapeBook& book, const std::string& path) {
  if (!value.is_object()) return at(path, "not an object");
  for (const ShapeField& f : shape.fields) {
    // At the root the key stands alone, without a leading dot.
    const std::string inner = path.empty() ? std::string(f.key) : path + "." + std::string(f.key);
    if (!value.contains(f.key)) {
      // Absence and null are separate: a key that may be absent must still match its type when
      // present.
      if (f.may_be_absent) continue;
      return at(inner, "missing");
    }
    if (auto m = value_mismatch(value.at(f.key), f.type, book, inner)) return m;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> shape_mismatch(const Value& value, const ShapeType& type,
                                          const ShapeBook& book) {
  return value_mismatch(value, type, book, "");
}

std::optional<std::string> event_mismatch(const Value& event, const ShapeBook& book) {
  if (!event.is_object() || !event.contains("t") || !event.at("t").is_string())
    return std::string("not an event");
  const std::string& kind = event.at("t").get_ref<const std::string&>();
  static const Value kNone;
  // An event without "d" is still checked, against kNone, so whether the payload can be left out
  // is up to the kind's payload type.
  const Value& payload = event.contains("d") ? event.at("d") : kNone;
  for (const EventShape& e : book.events)
    if (e.kind == kind) return value_mismatch(payload, e.payload, book, "d");
  return "unknown event " + kind;
}

}  // namespace varnell_core::json
