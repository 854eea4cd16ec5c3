// The journal reader. The text is first checked whole by the JSON kit's check-only pass, so
// every grammar fault gets the kit's own message and position; the walk below then only
// meets well-formed JSON. It takes the separators itself, reads a Lap's byte arrays straight
// from the text, and hands every other member value to the kit's record readers one at a
// time, so what it builds stays near the size of the messages it returns.

#include <algorithm>
#include <array>
#include <charconv>

#include "analysis/lap_analysis_json.h"
#include "analysis/trace_blob.h"
#include "engine/writer/journal.h"
#include "json/check.h"
#include "json/json.h"
#include "storage/samples/samples_blob.h"

namespace varnell_core::engine::writer {
namespace {

using json::ReadError;

// Used both to accept a name and to list the choices in the unknown-variant message. A name added
// here also needs its own branch in read_variant, which reads whatever it does not recognise as
// End.
constexpr std::array<std::string_view, 8> kVariantNames = {"Race", "Context",   "Retry", "Session",
                                                           "Lap",  "Recording", "Track", "End"};

// A position in the checked text; a fault throws ReadError at the byte where it ends.
class Cursor {
 public:
  // The depth is the number of containers already open around the cursor. value() passes it to the
  // kit's scanner, so nesting is counted from the start of the whole text and not from the member.
  Cursor(std::string_view text, std::size_t depth) : text_(text), depth_(depth) {}

  [[noreturn]] void fail(std::string message) const { throw ReadError{std::move(message), pos_}; }
  // For faults noticed after the cursor has moved on, or that belong to an earlier byte such as
  // the end of a key.
  [[noreturn]] void fail_after(std::string message, std::size_t end) const {
    throw ReadError{std::move(message), end};
  }

  // Moves past white space, so right after a peek pos() is the first byte of the next token. '\0'
  // stands for the end: checked JSON cannot hold a raw NUL outside a string, and inside one it
  // must be escaped.
  char peek() {
    skip_space();
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }
  bool take(char c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }
  // The result of take is dropped because callers have already peeked at the bracket; what matters
  // here is that the depth is raised before anything inside is scanned.
  void open(char c) {
    take(c);
    ++depth_;
  }
  void close(char c) {
    take(c);
    --depth_;
  }

  // One whole value: its text.
  std::string_view value() {
    skip_space();
    const auto span = json::scan_value(text_.substr(pos_), depth_);
    if (!span) fail("invalid JSON value");  // not met: the text was checked
    // The view points into the whole text rather than into a copy; read_member depends on that to
    // work out the offset of the value.
    const std::string_view out = text_.substr(pos_, span->size);
    pos_ += span->size;
    return out;
  }
  std::string string() {
    skip_space();
    auto s = json::scan_string(text_.substr(pos_));
    if (!s) fail("expected a string");  // not met: keys are strings in checked text
    pos_ += s->second;
    return std::move(s->first);
  }
  std::size_t pos() const { return pos_; }
  void set_pos(std::size_t pos) { pos_ = pos; }
  std::string_view text() const { return text_; }

 private:
  void skip_space() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' ||
                                   text_[pos_] == '\r' || text_[pos_] == '\t'))
      ++pos_;
  }
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t depth_ = 0;
};

// Reads one value with a kit reader; its positions are moved to the whole text.
template <class F>
auto read_member(Cursor& c, F&& read) {
  // Taking the value moves the cursor past it before it is read, so the caller continues at the
  // following separator.
  const std::string_view text = c.value();
  const std::size_t base = static_cast<std::size_t>(text.data() - c.text().data());
  auto node = json::parse_node(text);
  if (!node) c.fail_after(node.error().message, base + text.size());
  try {
    return read(*node);
  } catch (ReadError& e) {
    // The kit counts from the start of the member. A fault at 3 in a member that begins at byte 40
    // becomes 43; an end of 0 counts as no position and becomes the end of the member. The
    // exception is caught by non-const reference so that the bare throw passes on the changed
    // object.
    e.end = e.end ? e.end + base : base + text.size();
    throw;
  }
}

// What a value is, in the kit's words ("sequence", "map", `integer `5``).
std::string describe_value(Cursor& c) {
  // Arrays and objects are named from their first byte alone, so a large blob in the wrong place
  // is never parsed into nodes just to word a message.
  const char first = c.peek();
  const std::string_view text = c.value();
  if (first == '[') return "sequence";
  if (first == '{') return "map";
  auto node = json::parse_node(text);
  return node ? json::describe(*node) : std::string("value");
}

[[noreturn]] void fail_type(Cursor& c, std::string_view expected) {
  // Describing the value also consumes it, so the fault is reported at the end of the offending
  // value and not at its start.
  const std::string what = describe_value(c);
  c.fail("invalid type: " + what + ", expected " + std::string(expected));
}

// A JSON array of integers 0..255, straight into bytes.
std::vector<std::uint8_t> read_bytes(Cursor& c) {
  if (c.peek() != '[') fail_type(c, "a sequence");
  c.open('[');
  std::vector<std::uint8_t> bytes;
  const std::string_view text = c.text();
  if (c.take(']')) {
    c.close(']');
    return bytes;
  }
  bytes.reserve(1024);
  for (;;) {
    const char first = c.peek();
    if (first == '-' || (first >= '0' && first <= '9')) {
      std::size_t end = c.pos();
      bool integer = true;
      // Takes the whole number token, including fraction and exponent, so that the message can
      // quote it in full: 1.5 is reported as a floating point and not as a 1 followed by something
      // odd.
      while (end < text.size()) {
        const char ch = text[end];
        if (ch == '.' || ch == 'e' || ch == 'E' || ch == '+') {
          integer = false;
        } else if (!(ch == '-' || (ch >= '0' && ch <= '9'))) {
          break;
        }
        ++end;
      }
      const std::string_view number = text.substr(c.pos(), end - c.pos());
      unsigned value = 0;
      const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
      if (!integer) {
        c.set_pos(end);
        c.fail("invalid type: floating point `" + std::string(number) + "`, expected u8");
      }
      // from_chars into an unsigned takes no minus sign, so -1 and even -0 fail here, as does a
      // number too large for unsigned; 256 converts but fails the range test.
      if (ec != std::errc() || ptr != number.data() + number.size() || value > 255) {
        // The cursor is moved first because fail reports its position, which should be the end of
        // the number.
        c.set_pos(end);
        c.fail("invalid value: integer `" + std::string(number) + "`, expected u8");
      }
      bytes.push_back(static_cast<std::uint8_t>(value));
      c.set_pos(end);
    } else {
      fail_type(c, "u8");
    }
    // In checked text an element is followed by a comma or the closing bracket, so no comma means
    // the array ends here.
    if (c.take(',')) continue;
    c.close(']');
    return bytes;
  }
}

std::optional<std::vector<model::LapSample>> read_samples(Cursor& c) {
  // In checked text the only value that starts with n is null, so one byte decides.
  if (c.peek() == 'n') {
    c.value();
    return std::nullopt;
  }
  const auto bytes = read_bytes(c);
  auto samples = storage::samples::decode_lap_samples(bytes);
  // The blob is decoded only after its whole array is read, so this fault points just behind the
  // closing bracket.
  if (!samples) c.fail("invalid pending samples");
  return samples;
}

std::optional<storage::laps::LapDetail> read_trace(Cursor& c) {
  if (c.peek() == 'n') {
    c.value();
    return std::nullopt;
  }
  if (c.peek() != '[') fail_type(c, "a tuple of size 2");
  c.open('[');
  if (c.take(']')) c.fail("invalid length 0, expected a tuple of size 2");
  // The blob comes first in the pair and must be an array; a null is accepted only in place of the
  // whole pair.
  const auto bytes = read_bytes(c);
  if (!c.take(',')) c.fail("invalid length 1, expected a tuple of size 2");
  auto analysis =
      read_member(c, [](const json::Node& n) { return analysis::read_lap_analysis_node(n); });
  if (c.peek() != ']') c.fail("invalid length 3, expected a tuple of size 2");
  c.close(']');
  // Decoding waits until the pair is complete, so a wrong length or a faulty analysis is reported
  // before a bad blob.
  auto trace = analysis::decode_lap_trace(bytes);
  if (!trace) c.fail("invalid pending trace");
  return storage::laps::LapDetail{std::move(*trace), std::move(analysis)};
}

std::string read_text(Cursor& c) {
  return read_member(c, [](const json::Node& n) { return json::as_string(n); });
}

// The fields of one struct variant, from its object or array form; `read_field(index)`
// reads the field at the cursor. Returns which fields were given.
template <std::size_t N, class F>
std::array<bool, N> read_fields(Cursor& c, std::string_view variant,
                                const std::array<std::string_view, N>& names, F&& read_field) {
  std::array<bool, N> seen{};
  const std::string expected = "struct variant StorageMsg::" + std::string(variant);
  const char first = c.peek();
  if (first == '{') {
    c.open('{');
    if (!c.take('}')) {
      for (;;) {
        const std::string key = c.string();
        const std::size_t key_end = c.pos();
        c.take(':');
        const auto it = std::find(names.begin(), names.end(), key);
        if (it == names.end()) {
          c.value();  // not a field: skipped with its value
        } else {
          const auto index = static_cast<std::size_t>(it - names.begin());
          // Checked before the value is read, so a repeated field can't overwrite the first one;
          // the position is the end of the second key. Unknown keys are not tracked and may
          // repeat.
          if (seen[index]) c.fail_after("duplicate field `" + key + "`", key_end);
          seen[index] = true;
          // The callback must consume exactly one value, because the loop expects the cursor at a
          // comma or the closing brace afterwards.
          read_field(index);
        }
        if (c.take(',')) continue;
        break;
      }
    }
    c.close('}');
  } else if (first == '[') {
    c.open('[');
    std::size_t count = 0;
    if (!c.take(']')) {
      for (;;) {
        // Tested before the read, so the callback never gets an index of N or more. With two
        // fields, a third element fails as "invalid length 3" before its value is looked at.
        if (count == N)
          c.fail("invalid length " + std::to_string(count + 1) + ", expected " + expected +
                 " with " + std::to_string(N) + " elements");
        seen[count] = true;
        read_field(count++);
        if (c.take(',')) continue;
        break;
      }
    }
    c.close(']');
    // The array form has no way to leave a field out: a Lap of four elements fails here, even
    // though completed_ms may be missing from the object form.
    if (count != N)
      c.fail("invalid length " + std::to_string(count) + ", expected " + expected + " with " +
             std::to_string(N) + " elements");
  } else {
    fail_type(c, expected);
  }
  return seen;
}

template <std::size_t N>
void require_fields(const Cursor& c, const std::array<std::string_view, N>& names,
                    const std::array<bool, N>& seen, std::initializer_list<std::size_t> optional) {
  // Goes through the fields in declared order, so the first missing one is named. The optional
  // list holds indices into names and must be adjusted when a field is inserted or moved.
  for (std::size_t i = 0; i < N; ++i) {
    if (seen[i] || std::find(optional.begin(), optional.end(), i) != optional.end()) continue;
    c.fail("missing field `" + std::string(names[i]) + "`");
  }
}

// Session ids, paths and names: the two-field variants of an id and one text.
template <class T>
T read_id_and_text(Cursor& c, std::string_view variant, std::string_view second) {
  const std::array<std::string_view, 2> names = {"id", second};
  T out;
  // The second text waits in a local because its destination differs by type: path for a
  // Recording, name for the other.
  std::string text;
  const auto seen = read_fields(c, variant, names, [&](std::size_t i) {
    if (i == 0) {
      out.id = read_text(c);
    } else {
      text = read_text(c);
    }
  });
  require_fields(c, names, seen, {});
  if constexpr (std::is_same_v<T, Recording>) {
    out.path = std::move(text);
  } else {
    out.name = std::move(text);
  }
  return out;
}

// The cursor stands at the value behind the variant's key. The variant must already be one of
// kVariantNames, since the last branch has no test of its own. In each struct branch the
// callback's index is the place in that branch's kNames, so the two orders must agree.
StorageMsg read_variant(Cursor& c, std::string_view variant) {
  if (variant == "Retry") {
    if (c.peek() != 'n') fail_type(c, "unit variant StorageMsg::Retry");
    c.value();
    return Retry{};
  }
  if (variant == "Race") {
    static constexpr std::array<std::string_view, 2> kNames = {"id", "update"};
    Race out;
    const auto seen = read_fields(c, variant, kNames, [&](std::size_t i) {
      if (i == 0) {
        out.id = read_text(c);
      } else {
        out.update = read_member(c, session::records::read_race_update);
      }
    });
    require_fields(c, kNames, seen, {});
    return out;
  }
  if (variant == "Context") {
    static constexpr std::array<std::string_view, 2> kNames = {"id", "context"};
    Context out;
    const auto seen = read_fields(c, variant, kNames, [&](std::size_t i) {
      if (i == 0) {
        out.id = read_text(c);
      } else {
        out.context = read_member(c, context::read_session_context);
      }
    });
    require_fields(c, kNames, seen, {});
    return out;
  }
  if (variant == "Session") {
    static constexpr std::array<std::string_view, 5> kNames = {"id", "car_code", "car_name",
                                                               "category", "track"};
    Session out;
    const auto seen = read_fields(c, variant, kNames, [&](std::size_t i) {
      switch (i) {
        case 0: out.id = read_text(c); break;
        case 1: out.car_code = read_member(c, json::as_i32); break;
        case 2: out.car_name = read_text(c); break;
        case 3:
          out.category = read_member(
              c, [](const json::Node& n) { return json::as_optional(n, json::as_string); });
          break;
        default: out.track = read_text(c); break;
      }
    });
    // Index 3 is category, the one field that may be missing; a null is accepted for it as well.
    require_fields(c, kNames, seen, {3});
    return out;
  }
  if (variant == "Lap") {
    static constexpr std::array<std::string_view, 5> kNames = {"id", "lap", "completed_ms",
                                                               "samples", "trace"};
    Lap out;
    const auto seen = read_fields(c, variant, kNames, [&](std::size_t i) {
      switch (i) {
        case 0: out.id = read_text(c); break;
        case 1: out.lap = read_member(c, session::records::read_lap_summary); break;
        case 2: out.completed_ms = read_member(c, json::as_i64); break;
        // Samples and trace are read straight from the text by their own readers, because
        // read_member would build a node for each byte of the blob.
        case 3: out.samples = read_samples(c); break;
        default: out.trace = read_trace(c); break;
      }
    });
    // Only completed_ms, index 2, may be missing. Samples and trace must be present, though either
    // may be null.
    require_fields(c, kNames, seen, {2});
    return out;
  }
  if (variant == "Recording") return read_id_and_text<Recording>(c, variant, "path");
  if (variant == "Track") return read_id_and_text<Track>(c, variant, "name");
  // End
  static constexpr std::array<std::string_view, 1> kNames = {"id"};
  End out;
  const auto seen = read_fields(c, variant, kNames, [&](std::size_t) { out.id = read_text(c); });
  require_fields(c, kNames, seen, {});
  return out;
}

// One element at the cursor: the bare "Retry" or an object of one key.
StorageMsg read_element(Cursor& c) {
  const char first = c.peek();
  if (first == '"') {
    const std::string name = c.string();
    if (name == "Retry") return Retry{};
    // A known name written as a bare string lacks its fields, which gets a different message from
    // a name that is not known at all.
    if (std::find(kVariantNames.begin(), kVariantNames.end(), name) != kVariantNames.end())
      c.fail("invalid type: unit variant, expected struct variant");
    c.fail(json::unknown_variant_message(name, kVariantNames));
  }
  if (first != '{') fail_type(c, "enum StorageMsg");
  c.open('{');
  if (c.peek() == '}') c.fail("invalid length 0, expected a map with a single key");
  const std::string name = c.string();
  const std::size_t key_end = c.pos();
  // Must come before read_variant, which would otherwise take an unknown name for End.
  if (std::find(kVariantNames.begin(), kVariantNames.end(), name) == kVariantNames.end())
    c.fail_after(json::unknown_variant_message(name, kVariantNames), key_end);
  c.take(':');
  StorageMsg message = read_variant(c, name);
  // A second key shows up as a comma here, after the first variant has been read in full; the
  // result is then discarded.
  if (c.peek() != '}') c.fail("invalid length 2, expected a map with a single key");
  c.close('}');
  return message;
}

template <class F>
auto read_whole(std::string_view text, F&& read)
    -> Result<decltype(read(std::declval<Cursor&>())), json::Error> {
  // Everything after this relies on the grammar having been checked: the cursor steps over colons
  // and closing brackets without testing that they were there.
  VARNELL_TRY(json::check(text));
  Cursor c(text, 0);
  try {
    auto out = read(c);
    if (c.peek() != '\0') c.fail("trailing characters");
    return out;
  } catch (const ReadError& e) {
    // Turns the thrown byte position into the kit's error for this text, so a ReadError from the
    // walk does not leave the public readers; they report faults through Result.
    return fail(json::detail::to_error(e, text));
  }
}

}  // namespace

Result<std::vector<StorageMsg>, json::Error> read_journal(std::string_view text) {
  return read_whole(text, [](Cursor& c) {
    std::vector<StorageMsg> messages;
    if (c.peek() != '[') fail_type(c, "a sequence");
    c.open('[');
    if (c.take(']')) return messages;
    for (;;) {
      // Messages are kept in text order, which is the queue's order from front to back. If a later
      // element fails, the exception discards the ones already read.
      messages.push_back(read_element(c));
      if (c.take(',')) continue;
      break;
    }
    c.close(']');
    return messages;
  });
}

Result<StorageMsg, json::Error> deserialize_storage_msg(std::string_view element) {
  return read_whole(element, [](Cursor& c) { return read_element(c); });
}

Result<std::optional<std::vector<model::LapSample>>, json::Error> read_journal_samples(
    std::string_view value) {
  return read_whole(value, [](Cursor& c) { return read_samples(c); });
}

Result<std::optional<storage::laps::LapDetail>, json::Error> read_journal_trace(
    std::string_view value) {
  return read_whole(value, [](Cursor& c) { return read_trace(c); });
}

}  // namespace varnell_core::engine::writer
