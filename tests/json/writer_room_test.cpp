// The streaming writer stores its text straight into room past the text; the writer it
// replaced, which appended each piece to a string, stays here as the oracle: the same text
// for random runs of every call, compact and indented, across growths of the room.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "json/json.h"

namespace varnell_core::json {
namespace {

// The writer as it was, on the kit's public pieces.
class OldWriter {
 public:
  explicit OldWriter(bool pretty) : pretty_(pretty) {}
  void begin(bool array) {
    before_value();
    out_ += array ? '[' : '{';
    stack_.push_back({true});
  }
  void end(bool array) {
    const bool empty = stack_.back().empty;
    stack_.pop_back();
    if (pretty_ && !empty) newline();
    out_ += array ? ']' : '}';
  }
  void key(std::string_view k) {
    before_value();
    append_escaped(out_, k);
    out_ += pretty_ ? ": " : ":";
    after_key_ = true;
  }
  void raw(const std::string& text) {
    before_value();
    out_ += text;
  }
  void string(std::string_view s) {
    before_value();
    append_escaped(out_, s);
  }
  const std::string& text() const { return out_; }

 private:
  struct Level {
    bool empty;
  };
  void newline() {
    out_ += '\n';
    out_.append(stack_.size() * 2, ' ');
  }
  void before_value() {
    if (after_key_) {
      after_key_ = false;
      return;
    }
    if (stack_.empty()) return;
    if (!stack_.back().empty) out_ += ',';
    stack_.back().empty = false;
    if (pretty_) newline();
  }
  bool pretty_;
  bool after_key_ = false;
  std::vector<Level> stack_;
  std::string out_;
};

// One random document written through both: an array or an object of values of every kind,
// containers nested up to four deep; `long_texts` makes the strings long enough to grow the room
// many times.
void write_random(std::mt19937& rng, Writer& w, OldWriter& o, int depth, bool long_texts,
                  bool pretty) {
  const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const std::string texts[] = {"",
                               "plain",
                               "with \"quotes\" \\ and\ttabs",
                               "caf\xC3\xA9",
                               "bad \xFF byte",
                               std::string(300, 'x')};
  const auto text = [&] {
    std::string t = texts[pick(long_texts ? 6 : 5)];
    if (long_texts && pick(2)) t += std::string(static_cast<std::size_t>(pick(100)), 'y');
    return t;
  };
  switch (depth == 0 ? pick(2) : depth < 4 ? pick(10) : 2 + pick(8)) {
    case 0:
    case 1: {
      const bool array = pick(2) == 0;
      array ? w.begin_array() : w.begin_object();
      o.begin(array);
      const int count = pick(7);
      for (int i = 0; i < count; ++i) {
        if (!array) {
          const std::string k = text();
          w.key(k);
          o.key(k);
        }
        write_random(rng, w, o, depth + 1, long_texts, pretty);
      }
      array ? w.end_array() : w.end_object();
      o.end(array);
      return;
    }
    case 2: {
      const std::string s = text();
      w.string(s);
      o.string(s);
      return;
    }
    case 3: {
      const double values[] = {0.0,  -0.0,    12.0,      92345.678,
                               1e-7, 1.5e300, -4.9e-324, std::numeric_limits<double>::quiet_NaN()};
      const double v = values[pick(8)] * (pick(2) ? 1 : std::ldexp(1.0, pick(40) - 20));
      if (pick(3) == 0) {  // as a [name, value] pair
        const std::string name = text();
        w.name_f64_pair(name, v);
        o.begin(true);
        o.string(name);
        o.raw(format_f64(v));
        o.end(true);
        return;
      }
      w.f64(v);
      o.raw(format_f64(v));
      return;
    }
    case 4: {
      const float v = static_cast<float>(pick(100000)) / 7.0F - 3000.0F;
      w.f32(v);
      o.raw(format_f32(v));
      return;
    }
    case 5: {
      const std::int64_t v = pick(2) ? std::numeric_limits<std::int64_t>::min()
                                     : static_cast<std::int64_t>(rng()) - (1LL << 31);
      w.integer(v);
      o.raw(std::to_string(v));
      return;
    }
    case 6: {
      const std::uint64_t v = pick(2) ? std::numeric_limits<std::uint64_t>::max() : rng();
      w.uinteger(v);
      o.raw(std::to_string(v));
      return;
    }
    case 7: {
      const bool v = pick(2) == 0;
      w.boolean(v);
      o.raw(v ? "true" : "false");
      return;
    }
    case 8:
      if (pick(4) == 0) {
        ASSERT_EQ(w.text(), o.text());
      }
      w.null();
      o.raw("null");
      return;
    default: {
      // A whole tree: indented only at the root, as the oracle indents a dump from there.
      Value v = Value::object();
      v["b"] = 1.5;
      v["a"] = Value::array({1, "two", nullptr});
      if (!pretty || depth == 0) {
        w.value(v);
        o.raw(pretty ? dump_pretty(v) : dump(v));
      } else {
        w.null();
        o.raw("null");
      }
      return;
    }
  }
}

TEST(JsonWriterRoom, RandomDocumentsWriteAsTheAppendingWriterWrote) {
  std::mt19937 rng(20261219);
  for (int round = 0; round < 400; ++round) {
    const bool pretty = round % 3 == 0;
    const bool long_texts = round % 4 == 1;
    Writer w(pretty);
    if (round % 5 == 2) w.reserve(static_cast<std::size_t>(rng() % 2000));
    OldWriter o(pretty);
    write_random(rng, w, o, 0, long_texts, pretty);
    ASSERT_EQ(w.text(), o.text()) << "round " << round;
    ASSERT_EQ(w.take(), o.text()) << "round " << round;
  }
}

TEST(JsonWriterRoom, PlainTextsOfEveryShortLengthAsKeysAndValues) {
  for (std::size_t length = 0; length <= 40; ++length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
    Writer w;
    OldWriter o(false);
    w.begin_object().key(text).string(text).key(text).name_f64_pair(text, -2.5).end_object();
    o.begin(false);
    o.key(text);
    o.string(text);
    o.key(text);
    o.begin(true);
    o.string(text);
    o.raw("-2.5");
    o.end(true);
    o.end(false);
    EXPECT_EQ(w.take(), o.text()) << length;
  }
}

// The writer tells plain texts of up to sixteen bytes by whole words: one byte to escape (or
// a byte of a UTF-8 sequence) at each place of each short length is still found, as a key, a
// value and a channel name, and the room past an escaped text is not lost to what follows.
TEST(JsonWriterRoom, OneSpecialByteAtEachPlaceOfShortTexts) {
  for (std::size_t length = 1; length <= 20; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (const char special : {'"', '\\', '\n', '\x01', '\x1f', '\x80', '\xc3', '\xff'}) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('A' + i % 26);
        text[at] = special;
        Writer w;
        w.reserve(64);
        OldWriter o(false);
        w.begin_object().key(text).string(text).key("n").name_f64_pair(text, 1.5);
        w.key(std::string(100, 'k')).integer(7).end_object();
        o.begin(false);
        o.key(text);
        o.string(text);
        o.key("n");
        o.begin(true);
        o.string(text);
        o.raw("1.5");
        o.end(true);
        o.key(std::string(100, 'k'));
        o.raw("7");
        o.end(false);
        ASSERT_EQ(w.take(), o.text()) << "length " << length << " at " << at << " byte "
                                      << static_cast<int>(static_cast<unsigned char>(special));
      }
    }
  }
}

TEST(JsonWriterRoom, TextMidwayAndTakeLeaveAWriterThatWritesOn) {
  Writer w;
  w.begin_array().integer(1);
  EXPECT_EQ(w.text(), "[1");
  w.string(std::string(500, 'z')).f64(2.5);
  EXPECT_EQ(w.text(), "[1,\"" + std::string(500, 'z') + "\",2.5");
  w.end_array();
  EXPECT_EQ(w.take(), "[1,\"" + std::string(500, 'z') + "\",2.5]");
  // After take the writer is empty; what follows is a text of its own.
  Writer fresh;
  fresh.begin_object().key("k").null().end_object();
  EXPECT_EQ(fresh.take(), R"({"k":null})");
  EXPECT_EQ(fresh.take(), "");
  EXPECT_EQ(Writer().text(), "");
}

}  // namespace
}  // namespace varnell_core::json
