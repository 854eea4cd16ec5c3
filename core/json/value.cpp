// The free value tree: storage, lookups, comparisons and the diagnostic dump.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <memory>
#include <ostream>
#include <stdexcept>

#include "json/json.h"
#include "json/tree_text.h"

namespace varnell_core::json {

namespace detail {

namespace {
// Private to this file, so code elsewhere can catch it only through its bases, as
// std::runtime_error or std::exception, and tells errors apart by their text.
class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
}  // namespace

// Builds texts such as "[json.exception.type_error.302] type must be ...". It never returns, and
// callers lean on that: the const at() dereferences its lookup result right after the check that
// ends here.
void throw_error(const char* kind, int id, const std::string& text) {
  throw JsonError("[json.exception." + std::string(kind) + "." + std::to_string(id) + "] " + text);
}

}  // namespace detail

namespace {

// The room an array or object built one entry at a time starts with.
constexpr std::size_t kFirstRoom = 4;

// The one null that both const operator[] overloads hand out for an absent key or index. It is
// built on first use and lives until the program ends, so the returned reference does not dangle.
const Value& null_value() {
  static const Value kNull;
  return kNull;
}

}  // namespace

// Makes the empty value of a kind: zero, false, or a newly allocated empty string, array or object
// that destroy() later frees. The kinds with no storage here, binary and discarded, become null.
Value::Value(value_t type) : type_(type) {
  data_.integer = 0;
  switch (type) {
    case value_t::string: data_.string = new std::string(); break;
    case value_t::array: data_.array = new array_t(); break;
    case value_t::object: data_.object = new std::vector<Member>(); break;
    case value_t::binary:
    case value_t::discarded: type_ = value_t::null; break;
    default: break;
  }
}

Value::Value(std::string_view s) : type_(value_t::string) { data_.string = new std::string(s); }

Value::Value(std::string&& s) : type_(value_t::string) {
  data_.string = new std::string(std::move(s));
}

Value::Value(array_t&& a) : type_(value_t::array) { data_.array = new array_t(std::move(a)); }

namespace {

// Tells whether a value can stand for an object member: an array of exactly two whose first item
// is a string, such as ["a", 1].
bool is_pair(const Value& v) {
  return v.is_array() && v.size() == 2 && v[std::size_t{0}].is_string();
}

}  // namespace

// Guesses object or array from the items. {{"a", 1}, {"b", 2}} has only pairs and becomes an
// object, while {"a", 1} becomes an array because "a" is no pair. An empty list passes all_of and
// so gives an object. Value::array and Value::object avoid the guess.
Value::Value(std::initializer_list<Value> init) : Value() {
  const bool object_form =
      std::all_of(init.begin(), init.end(), [](const Value& v) { return is_pair(v); });
  if (object_form) {
    *this = Value(value_t::object);
    // emplace does not overwrite, so of two pairs with the same key the first one stays.
    for (const Value& pair : init)
      emplace(pair[std::size_t{0}].get_ref<const std::string&>(), pair[1]);
  } else {
    *this = Value(value_t::array);
    data_.array->assign(init.begin(), init.end());
  }
}

// Takes the items as they are, so a list made up of pairs stays an array of arrays here, where the
// initializer-list constructor would turn it into an object.
Value Value::array(std::initializer_list<Value> init) {
  Value out(value_t::array);
  out.data_.array->assign(init.begin(), init.end());
  return out;
}

Value Value::object(std::initializer_list<Value> init) {
  Value out(value_t::object);
  // As in the constructor, a repeated key keeps its first value; an item that is no pair is an
  // error here instead of a reason to build an array.
  for (const Value& pair : init) {
    if (!is_pair(pair))
      detail::throw_error("type_error", 301, "cannot create object from initializer list");
    out.emplace(pair[std::size_t{0}].get_ref<const std::string&>(), pair[1]);
  }
  return out;
}

// The throwing face of the namespace's parse function. The json:: prefix is needed, since a plain
// parse would name this member and call itself.
Value Value::parse(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed) detail::throw_error("parse_error", 101, json_error_text(parsed.error()));
  return std::move(parsed).value();
}

// A deep copy. Copying data_ is enough for null, booleans and numbers; for the other kinds it
// copies only a pointer, which the switch replaces with a fresh allocation so that two values
// never own the same storage.
Value::Value(const Value& other) : type_(other.type_), data_(other.data_) {
  switch (type_) {
    case value_t::string: data_.string = new std::string(*other.data_.string); break;
    case value_t::array: data_.array = new array_t(*other.data_.array); break;
    case value_t::object: {
      auto members = std::make_unique<std::vector<Member>>();
      members->reserve(other.data_.object->size());
      // Each member's value sits behind its own pointer and has to be cloned. The entries are
      // taken in stored order, so the copy is sorted by key without any searching.
      for (const Member& m : *other.data_.object) members->push_back({m.key, new Value(*m.value)});
      data_.object = members.release();
      break;
    }
    default: break;
  }
}

// Frees what type_ says is owned. type_ and data_ are left as they were, so both must be set again
// before the value is used or destroyed another time.
void Value::destroy() noexcept {
  switch (type_) {
    case value_t::string: delete data_.string; break;
    case value_t::array: delete data_.array; break;
    case value_t::object:
      // The member vector holds plain pointers and would not delete the values by itself.
      for (Member& m : *data_.object) delete m.value;
      delete data_.object;
      break;
    default: break;
  }
}

// The three number kinds share the name "number", so error texts do not tell a signed integer from
// a float.
const char* Value::type_name() const noexcept {
  switch (type_) {
    case value_t::null: return "null";
    case value_t::object: return "object";
    case value_t::array: return "array";
    case value_t::string: return "string";
    case value_t::boolean: return "boolean";
    case value_t::binary: return "binary";
    case value_t::discarded: return "discarded";
    default: return "number";
  }
}

void Value::type_must_be(const char* what) const {
  detail::throw_error("type_error", 302,
                      std::string("type must be ") + what + ", but is " + type_name());
}

void Value::incompatible_ref() const {
  detail::throw_error(
      "type_error", 303,
      std::string("incompatible ReferenceType for get_ref, actual type is ") + type_name());
}

void Value::cannot_use(int id, const char* what) const {
  detail::throw_error("type_error", id, std::string("cannot use ") + what + " with " + type_name());
}

// Null counts as 0 and any other single value as 1, a string included: its length plays no part.
std::size_t Value::size() const noexcept {
  switch (type_) {
    case value_t::null: return 0;
    case value_t::array: return data_.array->size();
    case value_t::object: return data_.object->size();
    default: return 1;
  }
}

// Empties the content but keeps the kind: a number becomes zero, a string "", an array or object
// stays one without entries. Null is left alone.
void Value::clear() noexcept {
  switch (type_) {
    case value_t::number_integer:
    case value_t::number_unsigned:
    case value_t::number_float: data_.integer = 0; break;
    case value_t::boolean: data_.boolean = false; break;
    case value_t::string: data_.string->clear(); break;
    case value_t::array: data_.array->clear(); break;
    case value_t::object:
      for (Member& m : *data_.object) delete m.value;
      data_.object->clear();
      break;
    default: break;
  }
}

// Binary search for the position of the first member whose key is not less than `key`, which is
// also where a new member belongs. It relies on the members staying sorted by key and reads the
// object storage unchecked, so callers test the type first.
std::size_t Value::lower_bound(std::string_view key) const noexcept {
  const auto& members = *data_.object;
  const auto it = std::lower_bound(members.begin(), members.end(), key,
                                   [](const Member& m, std::string_view k) { return m.key < k; });
  return static_cast<std::size_t>(it - members.begin());
}

// Gives nullptr for a missing key but throws for a value that is no object. `operation` only fills
// in the error text.
const Value* Value::find_member(std::string_view key, const char* operation) const {
  if (type_ != value_t::object) cannot_use(306, operation);
  const std::size_t i = lower_bound(key);
  const auto& members = *data_.object;
  return i < members.size() && members[i].key == key ? members[i].value : nullptr;
}

// Adds a member unless the key exists; then the old value stays, the new one is dropped, and the
// returned flag is false. Null turns into an object first.
std::pair<Value::iterator, bool> Value::emplace(std::string_view key, Value value) {
  if (type_ == value_t::null) *this = Value(value_t::object);
  if (type_ != value_t::object) cannot_use(311, "emplace()");
  const std::size_t i = lower_bound(key);
  auto& members = *data_.object;
  if (i < members.size() && members[i].key == key) return {iterator(this, i), false};
  // Until the insert has succeeded the new value belongs to `owned`, which frees it if the insert
  // throws. Only afterwards does the object take over the pointer, hence the release below.
  auto owned = std::make_unique<Value>(std::move(value));
  if (members.capacity() == 0) members.reserve(kFirstRoom);  // as push_back
  members.insert(members.begin() + static_cast<std::ptrdiff_t>(i),
                 Member{std::string(key), owned.get()});
  owned.release();
  return {iterator(this, i), true};
}

// Finds or creates: a missing key gets a null member. Since values live behind pointers, adding
// members moves the entries but not the values, so a reference returned earlier stays valid.
Value& Value::operator[](std::string_view key) {
  if (type_ == value_t::null) *this = Value(value_t::object);
  if (type_ != value_t::object) cannot_use(305, "operator[] with a string argument");
  const std::size_t i = lower_bound(key);
  auto& members = *data_.object;
  if (i < members.size() && members[i].key == key) return *members[i].value;
  return *emplace(key, Value()).first;
}

// Cannot create a member, so a missing key reads as the shared null. The type is tested before
// find_member so that the error carries 305 and not the 306 raised there.
const Value& Value::operator[](std::string_view key) const {
  if (type_ != value_t::object) cannot_use(305, "operator[] with a string argument");
  const Value* found = find_member(key, "operator[]");
  return found ? *found : null_value();
}

Value& Value::operator[](std::size_t index) {
  if (type_ == value_t::null) *this = Value(value_t::array);
  if (type_ != value_t::array) cannot_use(305, "operator[] with a numeric argument");
  // Grows the array to reach the index and fills the gap with nulls: index 5 on an array of 2
  // makes it 6 long, with nulls at 2 to 5. Growth may move the elements, so earlier references
  // into the array can dangle.
  if (index >= data_.array->size()) data_.array->resize(index + 1);
  return (*data_.array)[index];
}

const Value& Value::operator[](std::size_t index) const {
  if (type_ != value_t::array) cannot_use(305, "operator[] with a numeric argument");
  return index < data_.array->size() ? (*data_.array)[index] : null_value();
}

// Splits the pointer at its slashes and unescapes each token. "" has no tokens and means the root,
// "/" has one empty token, and "/a~1b/0" gives "a/b" and "0".
Value::json_pointer::json_pointer(std::string_view text) {
  if (text.empty()) return;
  if (text.front() != '/')
    detail::throw_error(
        "parse_error", 107,
        "JSON pointer must be empty or begin with '/' - was: '" + std::string(text) + "'");
  std::size_t start = 1;
  for (;;) {
    const std::size_t slash = text.find('/', start);
    std::string token(text.substr(start, slash == std::string_view::npos ? slash : slash - start));
    std::string unescaped;
    for (std::size_t i = 0; i < token.size(); ++i) {
      // "~0" stands for a tilde and "~1" for a slash. One pass over the token keeps "~01" as "~1",
      // where two replacements in a row could turn it into a slash. A tilde before anything else
      // is kept as it is.
      if (token[i] == '~' && i + 1 < token.size() && (token[i + 1] == '0' || token[i + 1] == '1')) {
        unescaped += token[i + 1] == '0' ? '~' : '/';
        ++i;
      } else {
        unescaped += token[i];
      }
    }
    tokens_.push_back(std::move(unescaped));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
}

// Walks the tokens from this value and creates what is absent on the way. A null becomes an array
// for the token "0" and an object for other tokens; a string, boolean or number in the middle of
// the path makes the key lookup throw. Parts created before an error remain.
Value& Value::operator[](const json_pointer& pointer) {
  Value* at = this;
  for (const std::string& token : pointer.tokens()) {
    if (at->is_null() && token == "0") {
      at = &(*at)[std::size_t{0}];
    } else if (at->is_array()) {
      // "-" names the place after the last element, so a null is appended and the walk goes on in
      // it.
      if (token == "-") {
        at->push_back(Value());
        at = &at->back();
      } else {
        std::size_t index = 0;
        const auto res = std::from_chars(token.data(), token.data() + token.size(), index);
        // The whole token must be a number: "1x" stops from_chars early and is refused, as is an
        // index too large for size_t.
        if (res.ec != std::errc() || res.ptr != token.data() + token.size())
          detail::throw_error("parse_error", 109, "array index '" + token + "' is not a number");
        at = &(*at)[index];
      }
    } else {
      at = &(*at)[std::string_view(token)];
    }
  }
  return *at;
}

Value& Value::at(std::string_view key) {
  // Shares the const overload's checks. Casting const away is allowed because this object is not
  // const here.
  return const_cast<Value&>(static_cast<const Value&>(*this).at(key));
}

const Value& Value::at(std::string_view key) const {
  if (type_ != value_t::object) cannot_use(304, "at()");
  const Value* found = find_member(key, "at()");
  if (!found) detail::throw_error("out_of_range", 403, "key '" + std::string(key) + "' not found");
  return *found;
}

Value& Value::at(std::size_t index) {
  return const_cast<Value&>(static_cast<const Value&>(*this).at(index));
}

const Value& Value::at(std::size_t index) const {
  if (type_ != value_t::array) cannot_use(304, "at()");
  if (index >= data_.array->size())
    detail::throw_error("out_of_range", 401,
                        "array index " + std::to_string(index) + " is out of range");
  return (*data_.array)[index];
}

// Tests the type first, so asking a value that is no object gives false where find_member would
// throw.
bool Value::contains(std::string_view key) const {
  return type_ == value_t::object && find_member(key, "contains()") != nullptr;
}

Value::iterator Value::find(std::string_view key) {
  if (type_ != value_t::object) return end();
  const std::size_t i = lower_bound(key);
  const auto& members = *data_.object;
  return i < members.size() && members[i].key == key ? iterator(this, i) : end();
}

Value::const_iterator Value::find(std::string_view key) const {
  return const_cast<Value*>(this)->find(key);
}

// Appends to an array, or to a null that becomes one. On an object a pair sets a member: pushing
// ["k", 5] stores 5 under "k" and, unlike emplace, replaces an earlier value.
void Value::push_back(Value&& value) {
  if (type_ == value_t::null) *this = Value(value_t::array);
  if (type_ == value_t::object && is_pair(value)) {
    (*this)[value[std::size_t{0}].get_ref<const std::string&>()] = std::move(value[1]);
    return;
  }
  if (type_ != value_t::array) cannot_use(308, "push_back()");
  // Built element by element, an array starts with room for a few (no growth at 1 and 2).
  if (data_.array->capacity() == 0) data_.array->reserve(kFirstRoom);
  data_.array->push_back(std::move(value));
}

Value::iterator Value::insert(const_iterator pos, Value value) {
  if (type_ != value_t::array)
    detail::throw_error("type_error", 309, std::string("cannot use insert() with ") + type_name());
  const auto at = data_.array->insert(
      data_.array->begin() + static_cast<std::ptrdiff_t>(pos.index()), std::move(value));
  return iterator(this, static_cast<std::size_t>(at - data_.array->begin()));
}

Value::iterator Value::insert(const_iterator pos, const_iterator first, const_iterator last) {
  if (type_ != value_t::array)
    detail::throw_error("type_error", 309, std::string("cannot use insert() with ") + type_name());
  // The range may lie in this very array, whose elements shift or move during an insert, so it is
  // copied out first and the copies are then moved in together.
  array_t copies;
  for (auto it = first; it != last; ++it) copies.push_back(*it);
  const auto at = data_.array->insert(
      data_.array->begin() + static_cast<std::ptrdiff_t>(pos.index()),
      std::make_move_iterator(copies.begin()), std::make_move_iterator(copies.end()));
  return iterator(this, static_cast<std::size_t>(at - data_.array->begin()));
}

void Value::update(const Value& other) {
  if (type_ == value_t::null) *this = Value(value_t::object);
  if (type_ != value_t::object || !other.is_object())
    detail::throw_error("type_error", 312, std::string("cannot use update() with ") + type_name());
  // Replaces whole values and does not merge nested objects: {"a": {"x": 1}} updated with {"a":
  // {"y": 2}} ends as {"a": {"y": 2}}.
  for (const Member& m : *other.data_.object) (*this)[m.key] = *m.value;
}

std::size_t Value::erase(std::string_view key) {
  if (type_ != value_t::object) cannot_use(307, "erase()");
  const auto it = find(key);
  if (it == end()) return 0;
  erase(const_iterator(it));
  return 1;
}

void Value::erase(std::size_t index) {
  if (type_ != value_t::array) cannot_use(307, "erase()");
  if (index >= data_.array->size())
    detail::throw_error("out_of_range", 401,
                        "array index " + std::to_string(index) + " is out of range");
  data_.array->erase(data_.array->begin() + static_cast<std::ptrdiff_t>(index));
}

// Removes the entry at the position. The returned iterator has the same index, which now names the
// entry that followed, or the end if the last one went. A lone string, number or boolean becomes
// null as a whole.
Value::iterator Value::erase(const_iterator pos) {
  const std::size_t i = pos.index();
  switch (type_) {
    case value_t::array:
      data_.array->erase(data_.array->begin() + static_cast<std::ptrdiff_t>(i));
      return iterator(this, i);
    case value_t::object: {
      auto& members = *data_.object;
      delete members[i].value;
      members.erase(members.begin() + static_cast<std::ptrdiff_t>(i));
      return iterator(this, i);
    }
    // cannot_use throws, so this case does not run on into the next.
    case value_t::null: cannot_use(307, "erase()");
    default: *this = Value(); return end();
  }
}

Value& Value::back() {
  if (type_ == value_t::null) detail::throw_error("invalid_iterator", 214, "cannot get value");
  // In an object this is the member with the greatest key, not the one added last, because members
  // are kept sorted.
  return *(--end());
}

const Value& Value::back() const { return const_cast<Value*>(this)->back(); }

bool operator==(const Value& a, const Value& b) noexcept {
  using T = Value::value_t;
  const T ta = a.type_;
  const T tb = b.type_;
  if (ta == tb) {
    switch (ta) {
      case T::null: return true;
      case T::boolean: return a.data_.boolean == b.data_.boolean;
      case T::number_integer: return a.data_.integer == b.data_.integer;
      case T::number_unsigned: return a.data_.unsigned_integer == b.data_.unsigned_integer;
      // NaN is unequal to itself, so a tree that holds one does not equal its own copy.
      case T::number_float: return a.data_.floating == b.data_.floating;
      case T::string: return *a.data_.string == *b.data_.string;
      case T::array: return *a.data_.array == *b.data_.array;
      case T::object: {
        const auto& ma = *a.data_.object;
        const auto& mb = *b.data_.object;
        if (ma.size() != mb.size()) return false;
        // Both sides are sorted by key, so equal objects match position by position, whatever
        // order their members were added in.
        for (std::size_t i = 0; i < ma.size(); ++i)
          if (ma[i].key != mb[i].key || !(*ma[i].value == *mb[i].value)) return false;
        return true;
      }
      default: return false;
    }
  }
  // Numbers of different kinds compare as the library always did: a signed and an
  // unsigned integer by the signed reading, an integer and a float as doubles.
  if (ta == T::number_integer && tb == T::number_unsigned)
    return a.data_.integer == static_cast<std::int64_t>(b.data_.unsigned_integer);
  // By the signed reading, the unsigned 18446744073709551615 equals the signed -1.
  if (ta == T::number_unsigned && tb == T::number_integer)
    return static_cast<std::int64_t>(a.data_.unsigned_integer) == b.data_.integer;
  // The integer is rounded to a double first, so beyond 2^53 neighbours can match:
  // 9007199254740993 equals the float 9007199254740992.0.
  if (ta == T::number_float && tb == T::number_integer)
    return a.data_.floating == static_cast<double>(b.data_.integer);
  if (ta == T::number_integer && tb == T::number_float)
    return static_cast<double>(a.data_.integer) == b.data_.floating;
  if (ta == T::number_float && tb == T::number_unsigned)
    return a.data_.floating == static_cast<double>(b.data_.unsigned_integer);
  if (ta == T::number_unsigned && tb == T::number_float)
    return static_cast<double>(a.data_.unsigned_integer) == b.data_.floating;
  return false;
}

namespace {

// null < boolean < number < object < array < string.
int type_rank(Value::value_t t) {
  // The three number kinds share a rank so that operator< goes on to compare their values.
  switch (t) {
    case Value::value_t::null: return 0;
    case Value::value_t::boolean: return 1;
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned:
    case Value::value_t::number_float: return 2;
    case Value::value_t::object: return 3;
    case Value::value_t::array: return 4;
    case Value::value_t::string: return 5;
    default: return 6;
  }
}

}  // namespace

bool operator<(const Value& a, const Value& b) noexcept {
  using T = Value::value_t;
  const int ra = type_rank(a.type_);
  const int rb = type_rank(b.type_);
  // Different ranks settle the order without a look at the contents: any number comes before any
  // string. Two nulls share rank 0 and reach the default below, where neither is less.
  if (ra != rb) return ra < rb;
  switch (ra) {
    case 1: return a.data_.boolean < b.data_.boolean;
    case 2: {
      if (a.type_ == b.type_) {
        if (a.type_ == T::number_integer) return a.data_.integer < b.data_.integer;
        if (a.type_ == T::number_unsigned)
          return a.data_.unsigned_integer < b.data_.unsigned_integer;
        return a.data_.floating < b.data_.floating;
      }
      if (a.type_ == T::number_integer && b.type_ == T::number_unsigned)
        return a.data_.integer < static_cast<std::int64_t>(b.data_.unsigned_integer);
      if (a.type_ == T::number_unsigned && b.type_ == T::number_integer)
        return static_cast<std::int64_t>(a.data_.unsigned_integer) < b.data_.integer;
      // Only a float against an integer gets here, the other pairings having returned above, so
      // both are compared as doubles.
      return a.get<double>() < b.get<double>();
    }
    case 3: {
      const auto& ma = *a.data_.object;
      const auto& mb = *b.data_.object;
      // Members are compared in key order, by key and then by value, and a prefix comes first:
      // {"a": 1} < {"a": 1, "b": 0} < {"a": 2}.
      return std::lexicographical_compare(ma.begin(), ma.end(), mb.begin(), mb.end(),
                                          [](const Value::Member& x, const Value::Member& y) {
                                            if (x.key != y.key) return x.key < y.key;
                                            return *x.value < *y.value;
                                          });
    }
    case 4: return *a.data_.array < *b.data_.array;
    case 5: return *a.data_.string < *b.data_.string;
    default: return false;
  }
}

namespace {

// The number layout of the value tree's own `dump`: shortest round-trip digits, plain
// from 1e-4 up to 1e15, else "d.ddde+XX".
void append_library_float(std::string& out, double value) {
  // JSON has no spelling for infinity or NaN.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  if (value == 0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  char buf[64];
  // Without a precision, to_chars gives the fewest digits that read back to the same double. The
  // scientific form has one fixed shape to take apart: 1234.5 comes as "1.2345e+03", so digits
  // "12345" and exponent 3.
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  if (sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  const auto e_pos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_pos))
    if (c != '.') digits += c;
  int exp10 = 0;
  std::string_view e_text = sci.substr(e_pos + 1);
  // from_chars accepts a leading minus but not a plus.
  if (!e_text.empty() && e_text.front() == '+') e_text.remove_prefix(1);
  std::from_chars(e_text.data(), e_text.data() + e_text.size(), exp10);
  const int k = static_cast<int>(digits.size());
  // The number of digits before the decimal point, zero or negative for values below 0.1 or 1:
  // 1234.5 has n = 4, 0.5 has n = 0 and 0.00012 has n = -3.
  const int n = exp10 + 1;
  constexpr int kMinExp = -4;
  constexpr int kMaxExp = 15;
  if (k <= n && n <= kMaxExp) {
    // A whole number, padded with zeros up to the point: 1500 has digits "15" and n = 4, giving
    // "1500.0". The ".0" keeps it recognisable as a float.
    out += digits;
    out.append(static_cast<std::size_t>(n - k), '0');
    out += ".0";
  } else if (0 < n && n <= kMaxExp) {
    // The point falls inside the digits: "12345" with n = 4 gives "1234.5".
    out += digits.substr(0, static_cast<std::size_t>(n));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(n));
  } else if (kMinExp < n && n <= 0) {
    // Zeros go between the point and the digits: 0.00012 has digits "12" and n = -3, giving
    // "0.00012".
    out += "0.";
    out.append(static_cast<std::size_t>(-n), '0');
    out += digits;
  } else {
    // The rest takes an exponent of at least two digits: 0.00001 has n = -4 and becomes "1e-05",
    // and 1e15 has n = 16 and becomes "1e+15".
    out += digits[0];
    if (k > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    const int e = n - 1;
    out += e < 0 ? '-' : '+';
    const int magnitude = e < 0 ? -e : e;
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
  }
}

}  // namespace

std::string Value::dump(int indent) const {
  std::string out;
  detail::append_tree(out, *this, {indent, append_library_float}, 0);
  return out;
}

// Goes through the namespace's free dump and not the member above, and the two may spell a float
// differently.
std::ostream& operator<<(std::ostream& out, const Value& value) { return out << dump(value); }

}  // namespace varnell_core::json
