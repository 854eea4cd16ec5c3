// The number texts and string escapes the writer lays straight into its output, held
// against the first forms of both, kept here as the oracles: every text stays byte for byte.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "json/json.h"

namespace varnell_core::json {
namespace {

// The first number text: temporaries for the digits and the exponent.
template <class F>
std::string oracle_shortest(F value) {
  if (!std::isfinite(value)) return "null";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  std::string out;
  if (sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  const auto e_pos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_pos))
    if (c != '.') digits += c;
  const int exp10 = std::atoi(std::string(sci.substr(e_pos + 1)).c_str());
  const int length = static_cast<int>(digits.size());
  const int kk = exp10 + 1;
  const int k = kk - length;
  if (k >= 0 && kk <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    out += digits.substr(0, static_cast<std::size_t>(kk));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-kk), '0');
    out += digits;
  } else {
    out += digits[0];
    if (length > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += std::to_string(kk - 1);
  }
  return out;
}

template <class F>
std::vector<F> border_values() {
  using limits = std::numeric_limits<F>;
  std::vector<F> values = {
      F(0),
      -F(0),
      F(1),
      F(-1),
      F(0.1),
      F(-0.1),
      F(12),
      F(123456.789),
      F(-1347.3),
      limits::min(),
      -limits::min(),
      limits::denorm_min(),
      -limits::denorm_min(),
      limits::max(),
      limits::lowest(),
      limits::epsilon(),
      limits::min() / F(3),
      limits::quiet_NaN(),
      limits::infinity(),
      -limits::infinity(),
  };
  // Each side of the plain/scientific borders, 1e16 and 1e-5, and whole numbers near them.
  for (int e = -8; e <= 22; ++e) {
    const F p = static_cast<F>(std::pow(10.0, e));
    for (const F v : {p, std::nextafter(p, F(0)), std::nextafter(p, limits::infinity()), p * F(1.5),
                      p * F(9.999999), F(123) * p})
      values.insert(values.end(), {v, -v});
  }
  return values;
}

template <class F>
void expect_all_equal(const std::vector<F>& values) {
  for (const F v : values) {
    const std::string want = oracle_shortest(v);
    if constexpr (sizeof(F) == 4) {
      EXPECT_EQ(format_f32(v), want) << static_cast<double>(v);
    } else {
      EXPECT_EQ(format_f64(v), want) << v;
      EXPECT_EQ(dump(Value(v)), std::isfinite(v) ? want : "null") << v;
    }
    // Laid out behind text already in the buffer, as in a record.
    Writer w;
    w.begin_array().string("lead");
    if constexpr (sizeof(F) == 4)
      w.f32(v);
    else
      w.f64(v);
    w.end_array();
    EXPECT_EQ(w.text(), "[\"lead\"," + want + "]");
  }
}

TEST(NumberText, BordersAndSpecialValuesMatchTheFirstForm) {
  expect_all_equal(border_values<double>());
  expect_all_equal(border_values<float>());
}

TEST(NumberText, RandomBitPatternsMatchTheFirstForm) {
  std::mt19937_64 rng(50);
  std::vector<double> doubles;
  std::vector<float> floats;
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t bits = rng();
    doubles.push_back(std::bit_cast<double>(bits));
    floats.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits >> 17)));
    // Values of the size telemetry writes: short fractions around the units.
    const double telemetry =
        static_cast<double>(static_cast<std::int64_t>(bits % 2000001) - 1000000) / 997.0;
    doubles.push_back(telemetry);
    floats.push_back(static_cast<float>(telemetry));
  }
  expect_all_equal(doubles);
  expect_all_equal(floats);
}

// Values of at most four binary fraction digits below 2^39 (float: 2^13) are laid out from
// their exact decimal without to_chars: every such float, such doubles near the units and
// across the range, whole numbers, and both sides of each bound, where to_chars takes over.
TEST(NumberText, SixteenthsMatchTheFirstForm) {
  std::vector<float> floats;
  for (int n = -8192 * 16 - 40; n <= 8192 * 16 + 40; ++n) floats.push_back(float(n) / 16);
  for (const float bound : {8192.0F, 4096.0F, 1024.0F, 1.0F, 0.0625F})
    for (const float v : {bound, std::nextafter(bound, 0.0F), std::nextafter(bound, 1e9F),
                          bound - 0.0625F, bound + 0.0625F, bound * 1.5F})
      floats.insert(floats.end(), {v, -v});
  expect_all_equal(floats);

  std::vector<double> doubles;
  for (int n = -5000 * 16; n <= 5000 * 16; ++n) doubles.push_back(double(n) / 16);
  const double bound = 549755813888.0;  // 2^39
  for (int n = -64; n <= 64; ++n)
    for (const double near : {bound, 1e11, 1e10, 1e4, 1.0})
      doubles.insert(doubles.end(), {near + double(n) / 16, -(near + double(n) / 16)});
  std::mt19937_64 rng(16);
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t bits = rng();
    // A whole number of sixteenths of up to 44 bits, so that some pass the bound.
    const auto sixteenths = static_cast<std::int64_t>(bits >> (20 + bits % 40));
    doubles.push_back((bits & 1 ? -1.0 : 1.0) * static_cast<double>(sixteenths) / 16);
    doubles.push_back(static_cast<double>(static_cast<std::int64_t>(bits >> 11)));
  }
  expect_all_equal(doubles);
}

// The first escaping: a run of plain ASCII in one append, everything else one by one.
std::string oracle_escaped(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x80) {
      std::size_t len = 0;
      std::uint32_t cp = 0;
      if (b >= 0xC2 && b <= 0xDF)
        len = 2, cp = b & 0x1F;
      else if (b >= 0xE0 && b <= 0xEF)
        len = 3, cp = b & 0x0F;
      else if (b >= 0xF0 && b <= 0xF4)
        len = 4, cp = b & 0x07;
      bool ok = len != 0 && i + len <= text.size();
      for (std::size_t k = 1; ok && k < len; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        ok = (c & 0xC0) == 0x80;
        cp = (cp << 6) | (c & 0x3F);
      }
      if (ok && ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
                 (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
        ok = false;
      if (ok) {
        out.append(text.substr(i, len));
        i += len;
      } else {
        out += "\xEF\xBF\xBD";
        ++i;
      }
      continue;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    switch (b) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (b < 0x20) {
          out += "\\u00";
          out += kHex[b >> 4];
          out += kHex[b & 0xF];
        } else {
          out += static_cast<char>(b);
        }
    }
    ++i;
  }
  return out + "\"";
}

TEST(StringEscape, RunsMatchTheFirstForm) {
  const std::vector<std::string> cases = {
      "",
      "plain",
      "quote \" and \\ back",
      "\b\f\n\r\t\x01\x1f\x7f",
      "Nürburgring – Nordschleife",
      "東京 ✓ 🏁",
      "bad \xC0\x80 lead",
      "cut \xE2\x82",
      "surrogate \xED\xA0\x80 end",
      "above \xF4\x90\x80\x80 max",
      "\xFF\xFE",
      "mixed é\"\n\xE2\x82\xAC\xF0\x9F\x8F\x81x",
  };
  for (const auto& text : cases) {
    std::string out = "lead";
    append_escaped(out, text);
    EXPECT_EQ(out, "lead" + oracle_escaped(text)) << text;
  }
  std::mt19937 rng(50);
  const char alphabet[] = {'a',    ' ',    '"',    '\\',   '\n',   '\x01', '\xC3', '\xA9', '\xE2',
                           '\x82', '\xAC', '\xF0', '\x9F', '\x8F', '\x81', '\xFF', '\xED', '\xA0'};
  for (int n = 0; n < 5000; ++n) {
    std::string text;
    const int length = static_cast<int>(rng() % 24);
    for (int i = 0; i < length; ++i) text += alphabet[rng() % sizeof alphabet];
    std::string out;
    append_escaped(out, text);
    ASSERT_EQ(out, oracle_escaped(text));
  }
}

}  // namespace
}  // namespace varnell_core::json
