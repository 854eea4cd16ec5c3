#pragma once

// The free value tree of the JSON kit: request params, answers, documents built in code.
//
// A `Value` is null, a boolean, a signed or an unsigned 64-bit integer, a double, a string,
// an array or an object. Objects keep their keys in byte order; a key set twice keeps the
// later value. Integers keep their kind: a value made from a signed C++ integer is signed, a
// parsed non-negative integer is unsigned; numbers of different kinds compare by value.
//
// The interface follows the common JSON-library idioms the code uses (`operator[]` creates
// what it names, `at` and `get<T>` refuse what is not there), so misuse throws a
// `std::exception` whose text starts "[json.exception."; a request's edge turns it into
// "internal error: ...". Members of an object stay at their address while others are added.
//
// Only light standard headers here: this header is included by most of the program.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace varnell_core::json {

class Value;

namespace detail {

template <class T>
concept StringLike = std::is_convertible_v<const T&, std::string_view> &&
    !std::is_same_v<std::remove_cvref_t<T>, std::nullptr_t>;

template <class T>
concept MapLike = requires(const T& m) {
  typename T::key_type;
  typename T::mapped_type;
  m.begin()->first;
  m.begin()->second;
  m.end();
}
&&std::is_convertible_v<const typename T::key_type&, std::string_view>;

template <class T>
concept RangeLike = requires(const T& r) {
  r.begin();
  r.end();
  typename T::value_type;
}
&&!StringLike<T> && !MapLike<T> && !std::is_same_v<std::remove_cvref_t<T>, Value>;

// [json.exception.<kind>.<id>] <text>
[[noreturn]] void throw_error(const char* kind, int id, const std::string& text);

}  // namespace detail

class Value {
 public:
  enum class value_t : std::uint8_t {
    null,
    object,
    array,
    string,
    boolean,
    number_integer,
    number_unsigned,
    number_float,
    binary,
    discarded,
  };
  using array_t = std::vector<Value>;
  using string_t = std::string;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using value_type = Value;
  using reference = Value&;
  using const_reference = const Value&;

  // An object member: its key never changes once inserted.
  struct Member {
    std::string key;
    Value* value;
  };

  template <bool Const>
  class basic_iterator;
  using iterator = basic_iterator<false>;
  using const_iterator = basic_iterator<true>;

  template <bool Const>
  class items_range;
  class json_pointer;

  // --- construction -------------------------------------------------------------------
  Value() noexcept : type_(value_t::null) { data_.integer = 0; }
  Value(std::nullptr_t) noexcept : Value() {}
  Value(value_t type);
  template <class T>
  requires std::is_same_v<T, bool> Value(T b)
  noexcept : type_(value_t::boolean) {
    data_.integer = 0;
    data_.boolean = b;
  }
  template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && std::is_signed_v<T>) Value(T i)
  noexcept : type_(value_t::number_integer) { data_.integer = static_cast<std::int64_t>(i); }
  template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && std::is_unsigned_v<T>) Value(T u)
  noexcept : type_(value_t::number_unsigned) {
    data_.unsigned_integer = static_cast<std::uint64_t>(u);
  }
  template <class T>
  requires std::is_floating_point_v<T> Value(T d)
  noexcept : type_(value_t::number_float) { data_.floating = static_cast<double>(d); }
  template <class T>
  requires std::is_enum_v<T> Value(T e)
  noexcept : type_(value_t::number_integer) { data_.integer = static_cast<std::int64_t>(e); }
  Value(const char* s) : Value(std::string_view(s)) {}
  Value(std::string_view s);
  Value(const std::string& s) : Value(std::string_view(s)) {}
  Value(std::string&& s);
  template <class T>
  requires(detail::StringLike<T> && !std::is_same_v<std::remove_cvref_t<T>, std::string> &&
           !std::is_same_v<std::remove_cvref_t<T>, std::string_view> &&
           !std::is_convertible_v<const T&, const char*>) Value(const T& s)
      : Value(std::string_view(s)) {}
  Value(array_t&& a);
  Value(const array_t& a) : Value(array_t(a)) {}
  template <class R>
  requires(detail::RangeLike<R> && !std::is_same_v<R, array_t>) Value(const R& range)
      : Value(value_t::array) {
    for (const auto& item : range) data_.array->emplace_back(item);
  }
  template <class M>
  requires detail::MapLike<M> Value(const M& map) : Value(value_t::object) {
    for (const auto& [k, v] : map) (*this)[std::string_view(k)] = Value(v);
  }
  // An object when every element is a two-element array whose first is a string (the
  // first of two equal keys wins), an array otherwise.
  Value(std::initializer_list<Value> init);

  Value(const Value& other);
  Value(Value&& other) noexcept : type_(other.type_), data_(other.data_) {
    other.type_ = value_t::null;
    other.data_.integer = 0;
  }
  Value& operator=(Value other) noexcept {
    swap(other);
    return *this;
  }
  ~Value() {
    if (type_ == value_t::string || type_ == value_t::array || type_ == value_t::object) destroy();
  }
  void swap(Value& other) noexcept {
    std::swap(type_, other.type_);
    std::swap(data_, other.data_);
  }
  friend void swap(Value& a, Value& b) noexcept { a.swap(b); }

  static Value array() { return Value(value_t::array); }
  static Value array(std::initializer_list<Value> init);
  static Value object() { return Value(value_t::object); }
  static Value object(std::initializer_list<Value> init);
  // For tests and tools: the text's value; a syntax error throws (parse_error.101).
  static Value parse(std::string_view text);

  // --- type -----------------------------------------------------------------------------
  value_t type() const noexcept { return type_; }
  bool is_null() const noexcept { return type_ == value_t::null; }
  bool is_boolean() const noexcept { return type_ == value_t::boolean; }
  bool is_number() const noexcept { return is_number_integer() || type_ == value_t::number_float; }
  bool is_number_integer() const noexcept {
    return type_ == value_t::number_integer || type_ == value_t::number_unsigned;
  }
  bool is_number_unsigned() const noexcept { return type_ == value_t::number_unsigned; }
  bool is_number_float() const noexcept { return type_ == value_t::number_float; }
  bool is_string() const noexcept { return type_ == value_t::string; }
  bool is_array() const noexcept { return type_ == value_t::array; }
  bool is_object() const noexcept { return type_ == value_t::object; }
  bool is_primitive() const noexcept { return !is_structured(); }
  bool is_structured() const noexcept { return is_array() || is_object(); }
  bool is_discarded() const noexcept { return false; }
  bool is_binary() const noexcept { return false; }
  // "null", "boolean", "number", "string", "array", "object".
  const char* type_name() const noexcept;

  // --- reading scalars ------------------------------------------------------------------
  // Numbers (and booleans) convert to any arithmetic type; bool, strings and arrays only
  // from their own type; anything else throws type_error.302.
  template <class T>
  T get() const {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, Value>) {
      return *this;
    } else if constexpr (std::is_same_v<U, bool>) {
      if (type_ != value_t::boolean) type_must_be("boolean");
      return data_.boolean;
    } else if constexpr (std::is_arithmetic_v<U>) {
      switch (type_) {
        case value_t::number_integer: return static_cast<U>(data_.integer);
        case value_t::number_unsigned: return static_cast<U>(data_.unsigned_integer);
        case value_t::number_float: return static_cast<U>(data_.floating);
        case value_t::boolean: return static_cast<U>(data_.boolean);
        default: type_must_be("number");
      }
    } else if constexpr (std::is_enum_v<U>) {
      return static_cast<U>(get<std::underlying_type_t<U>>());
    } else if constexpr (std::is_same_v<U, std::string>) {
      if (type_ != value_t::string) type_must_be("string");
      return *data_.string;
    } else if constexpr (std::is_same_v<U, std::string_view>) {
      if (type_ != value_t::string) type_must_be("string");
      return *data_.string;
    } else if constexpr (requires {
                           typename U::value_type;
                           U().push_back(Value().get<typename U::value_type>());
                         }) {
      if (type_ != value_t::array) type_must_be("array");
      U out;
      for (const Value& item : *data_.array)
        out.push_back(item.template get<typename U::value_type>());
      return out;
    } else {
      static_assert(sizeof(U) == 0, "no conversion from a JSON value to this type");
    }
  }
  template <class T>
  void get_to(T& out) const {
    out = get<T>();
  }

  // The string or array held, by reference; another type throws type_error.303.
  template <class R>
  R get_ref() {
    using U = std::remove_cvref_t<R>;
    if constexpr (std::is_same_v<U, std::string>) {
      if (type_ != value_t::string) incompatible_ref();
      return *data_.string;
    } else {
      static_assert(std::is_same_v<U, array_t>, "get_ref of a string or an array");
      if (type_ != value_t::array) incompatible_ref();
      return *data_.array;
    }
  }
  template <class R>
  R get_ref() const {
    static_assert(std::is_const_v<std::remove_reference_t<R>>, "a const value gives const refs");
    return const_cast<Value*>(this)->get_ref<R>();
  }

  // Implicit reading, as `get<T>()`: `std::string s = params["name"];`. `Self` is Value; a
  // template parameter so that the container test below names the class only once it is
  // complete (clang refuses a member access into the class while it is being defined).
  template <class T, class Self = Value>
  requires(!std::is_pointer_v<T> && !std::is_same_v<T, Value> &&
           !std::is_same_v<T, std::initializer_list<Value>> && !std::is_same_v<T, char> &&
           !std::is_same_v<T, std::string_view> &&
           (std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, std::string> ||
            requires {
              typename T::value_type;
              T().push_back(std::declval<const Self&>().template get<typename T::value_type>());
            }))
  operator T() const {
    return get<T>();
  }

  // --- containers -----------------------------------------------------------------------
  // null: 0; array, object: their count; any other value: 1.
  std::size_t size() const noexcept;
  // null and empty containers are empty; any other value is not.
  bool empty() const noexcept { return size() == 0; }
  // Back to its type's empty value (0, false, "", [], {}).
  void clear() noexcept;

  // The member of that key: a null value becomes an object; a missing member is added
  // as null; any other type throws type_error.305.
  Value& operator[](std::string_view key);
  template <class T>
  Value& operator[](T* key) {
    return (*this)[std::string_view(key)];
  }
  // A missing key reads as null.
  const Value& operator[](std::string_view key) const;
  template <class T>
  const Value& operator[](T* key) const {
    return (*this)[std::string_view(key)];
  }
  // Element `index`: a null value becomes an array; an array grows with nulls to hold it.
  Value& operator[](std::size_t index);
  // Past the end reads as null.
  const Value& operator[](std::size_t index) const;
  Value& operator[](const json_pointer& pointer);

  // The member or element; missing throws out_of_range.403 / .401, a wrong type
  // type_error.304.
  Value& at(std::string_view key);
  const Value& at(std::string_view key) const;
  Value& at(std::size_t index);
  const Value& at(std::size_t index) const;

  // get<T>() of the member, or `fallback` when it is missing (a non-object throws
  // type_error.306).
  template <class T>
  auto value(std::string_view key, T&& fallback) const {
    using R = std::conditional_t<std::is_convertible_v<T, const char*>, std::string,
                                 std::remove_cvref_t<T>>;
    const Value* found = find_member(key, "value()");
    return found ? found->template get<R>() : R(std::forward<T>(fallback));
  }

  bool contains(std::string_view key) const;
  std::size_t count(std::string_view key) const { return contains(key) ? 1 : 0; }
  iterator find(std::string_view key);
  const_iterator find(std::string_view key) const;

  // Appends to an array (a null value becomes one); an object takes a [key, value] pair.
  void push_back(Value&& value);
  void push_back(const Value& value) { push_back(Value(value)); }
  template <class... Args>
  Value& emplace_back(Args&&... args) {
    push_back(Value(std::forward<Args>(args)...));
    return back();
  }
  Value& operator+=(Value&& value) {
    push_back(std::move(value));
    return *this;
  }
  // Inserts a member unless its key is there; returns it and whether it was added.
  std::pair<iterator, bool> emplace(std::string_view key, Value value);
  // Array: the elements before `pos`.
  iterator insert(const_iterator pos, Value value);
  iterator insert(const_iterator pos, const_iterator first, const_iterator last);
  // Object: the members of `other` replace those of the same key.
  void update(const Value& other);

  // Removes the member of that key (0 or 1 removed).
  std::size_t erase(std::string_view key);
  void erase(std::size_t index);
  iterator erase(const_iterator pos);

  Value& front();
  const Value& front() const;
  Value& back();
  const Value& back() const;

  iterator begin() noexcept;
  iterator end() noexcept;
  const_iterator begin() const noexcept;
  const_iterator end() const noexcept;
  const_iterator cbegin() const noexcept;
  const_iterator cend() const noexcept;
  // Key-value pairs: `for (const auto& [key, value] : v.items())`; array keys are the
  // indices as text.
  items_range<false> items() noexcept;
  items_range<true> items() const noexcept;

  // Compact text as this library's JSON writers have always printed it through
  // `Value::dump`: numbers in the shortest round-trip form with a signed two-digit
  // exponent ("1e+21", "1.5e-07"), `indent` >= 0 pretty-prints. json::dump is the
  // program's own text; this is for tests and diagnostics.
  std::string dump(int indent = -1) const;

  friend bool operator==(const Value& a, const Value& b) noexcept;
  template <class T>
  requires(!std::is_same_v<std::remove_cvref_t<T>, Value> &&
           std::is_constructible_v<Value, const T&>) friend bool
  operator==(const Value& a, const T& b) {
    return a == Value(b);
  }
  friend bool operator<(const Value& a, const Value& b) noexcept;

  // Internal to the kit: the members of an object, in key order.
  const std::vector<Member>& members() const noexcept { return *data_.object; }
  std::vector<Member>& members() noexcept { return *data_.object; }

 private:
  template <bool>
  friend class basic_iterator;

  void destroy() noexcept;
  [[noreturn]] void type_must_be(const char* what) const;
  [[noreturn]] void incompatible_ref() const;
  [[noreturn]] void cannot_use(int id, const char* what) const;
  // The member of that key, null when missing; a non-object throws type_error.306 naming
  // `operation`.
  const Value* find_member(std::string_view key, const char* operation) const;
  // Index of the first member whose key is not below `key`.
  std::size_t lower_bound(std::string_view key) const noexcept;

  value_t type_;
  union Data {
    bool boolean;
    std::int64_t integer;
    std::uint64_t unsigned_integer;
    double floating;
    std::string* string;
    array_t* array;
    std::vector<Member>* object;
  } data_;
};

// Iterates an array's elements, an object's member values (with `key()`), a scalar as
// itself once, null as nothing.
template <bool Const>
class Value::basic_iterator {
 public:
  using owner_type = std::conditional_t<Const, const Value, Value>;
  using iterator_category = std::bidirectional_iterator_tag;
  using value_type = Value;
  using difference_type = std::ptrdiff_t;
  using pointer = owner_type*;
  using reference = owner_type&;

  basic_iterator() = default;
  basic_iterator(owner_type* owner, std::size_t index) : owner_(owner), index_(index) {}
  operator basic_iterator<true>() const { return {owner_, index_}; }

  reference operator*() const {
    switch (owner_->type_) {
      case value_t::array: return (*owner_->data_.array)[index_];
      case value_t::object: return *(*owner_->data_.object)[index_].value;
      default: return *owner_;
    }
  }
  pointer operator->() const { return &**this; }
  reference value() const { return **this; }
  // The member's key; another kind of value throws invalid_iterator.207.
  const std::string& key() const {
    if (owner_->type_ != value_t::object)
      detail::throw_error("invalid_iterator", 207, "cannot use key() for non-object iterators");
    return (*owner_->data_.object)[index_].key;
  }
  basic_iterator& operator++() {
    ++index_;
    return *this;
  }
  basic_iterator operator++(int) {
    basic_iterator old = *this;
    ++index_;
    return old;
  }
  basic_iterator& operator--() {
    --index_;
    return *this;
  }
  basic_iterator operator--(int) {
    basic_iterator old = *this;
    --index_;
    return old;
  }
  basic_iterator& operator+=(difference_type n) {
    index_ = static_cast<std::size_t>(static_cast<difference_type>(index_) + n);
    return *this;
  }
  friend basic_iterator operator+(basic_iterator it, difference_type n) { return it += n; }
  friend basic_iterator operator-(basic_iterator it, difference_type n) { return it += -n; }
  friend difference_type operator-(const basic_iterator& a, const basic_iterator& b) {
    return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
  }
  friend bool operator==(const basic_iterator& a, const basic_iterator& b) {
    return a.owner_ == b.owner_ && a.index_ == b.index_;
  }
  friend bool operator<(const basic_iterator& a, const basic_iterator& b) {
    return a.index_ < b.index_;
  }
  std::size_t index() const { return index_; }
  bool is_member() const { return owner_->type_ == value_t::object; }

 private:
  owner_type* owner_ = nullptr;
  std::size_t index_ = 0;
};

// "/laps/0/samples": a path of member keys and array indices ("~0" is "~", "~1" is "/").
class Value::json_pointer {
 public:
  explicit json_pointer(std::string_view text);
  const std::vector<std::string>& tokens() const { return tokens_; }

 private:
  std::vector<std::string> tokens_;
};

// One member (or element) of `items()`; binds as `[key, value]`.
template <bool Const>
class ValueItem {
 public:
  using iterator = Value::basic_iterator<Const>;
  explicit ValueItem(iterator it) : it_(it) {}
  // The member's key, or an element's index as text.
  std::string key() const { return it_.is_member() ? it_.key() : std::to_string(it_.index()); }
  typename iterator::reference value() const { return *it_; }
  template <std::size_t I>
  decltype(auto) get() const {
    if constexpr (I == 0)
      return key();
    else
      return value();
  }

 private:
  iterator it_;
};

template <bool Const>
class Value::items_range {
 public:
  using iterator = basic_iterator<Const>;
  class ItemIterator {
   public:
    explicit ItemIterator(iterator it) : it_(it) {}
    ValueItem<Const> operator*() const { return ValueItem<Const>(it_); }
    ItemIterator& operator++() {
      ++it_;
      return *this;
    }
    friend bool operator==(const ItemIterator& a, const ItemIterator& b) { return a.it_ == b.it_; }

   private:
    iterator it_;
  };
  items_range(iterator first, iterator last) : first_(first), last_(last) {}
  ItemIterator begin() const { return ItemIterator(first_); }
  ItemIterator end() const { return ItemIterator(last_); }

 private:
  iterator first_, last_;
};

inline Value::iterator Value::begin() noexcept { return {this, 0}; }
inline Value::const_iterator Value::begin() const noexcept { return {this, 0}; }
inline Value::iterator Value::end() noexcept { return {this, is_null() ? 0 : size()}; }
inline Value::const_iterator Value::end() const noexcept { return {this, is_null() ? 0 : size()}; }
inline Value::const_iterator Value::cbegin() const noexcept { return begin(); }
inline Value::const_iterator Value::cend() const noexcept { return end(); }
inline Value& Value::front() { return *begin(); }
inline const Value& Value::front() const { return *begin(); }
inline Value::items_range<false> Value::items() noexcept { return {begin(), end()}; }
inline Value::items_range<true> Value::items() const noexcept { return {begin(), end()}; }

// For test failure messages: the compact text.
std::ostream& operator<<(std::ostream& out, const Value& value);

}  // namespace varnell_core::json

template <bool Const>
struct std::tuple_size<varnell_core::json::ValueItem<Const>>
    : std::integral_constant<std::size_t, 2> {};
template <bool Const>
struct std::tuple_element<0, varnell_core::json::ValueItem<Const>> {
  using type = std::string;
};
template <bool Const>
struct std::tuple_element<1, varnell_core::json::ValueItem<Const>> {
  using type = typename varnell_core::json::Value::basic_iterator<Const>::reference;
};
