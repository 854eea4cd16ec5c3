// The variable map built from headers, and the typed lookup of one element.
#include "games/iracing/iracing_vars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "support/iracing_images.h"

namespace varnell_core::games::iracing {
namespace {

using varnell_test::IracingBuffer;
using varnell_test::put_i32;

// One 144-byte header.
void add_header(std::vector<std::uint8_t>& table, std::int32_t type, std::int32_t offset,
                std::int32_t count, std::string_view name) {
  // The header is appended at the current end. The resize fills it with zeros, so a name shorter
  // than 32 bytes is followed by NULs, while one of 32 bytes fills its field with no NUL at all.
  const std::size_t at = table.size();
  table.resize(at + kIracingVarHeaderSize, 0);
  put_i32(table, at, type);
  put_i32(table, at + 4, offset);
  put_i32(table, at + 8, count);
  // The cap keeps a longer name from running past its 32-byte field.
  std::memcpy(table.data() + at + 16, name.data(), std::min<std::size_t>(name.size(), 32));
}

TEST(BuildIracingVarMap, SkipsAndReplaces) {
  std::vector<std::uint8_t> table;
  add_header(table, 4, 0, 1, "Speed");
  add_header(table, 4, 8, 1, "");           // no name: skipped
  add_header(table, 4, -4, 1, "Negative");  // negative offset: skipped
  add_header(table, 2, 16, 0, "Gear");      // count 0 counts as 1
  add_header(table, 5, 24, 1, "Speed");     // the later header wins
  add_header(table, 4, 40, 3, "   ");       // white space only: no name
  add_header(table, 4, 44, 1, "AThirtyTwoByteNameWithoutAnyNULx");
  add_header(table, 4, 48, 1, "Cut");  // beyond the count given
  // The table holds eight headers but the count says 7, so "Cut" is not read. Of the seven, two
  // have no name, one has a negative offset and one "Speed" replaces the other, which leaves
  // three.
  const IracingVarMap vars = build_iracing_var_map(table, 7);
  EXPECT_EQ(vars.size(), 3u);
  // The members are offset, count and type, whereas the header stores the type first. Offset 24
  // and type 5 belong to the second "Speed".
  EXPECT_EQ(vars.at("Speed"), (IracingVar{24, 1, 5}));
  EXPECT_EQ(vars.at("Gear"), (IracingVar{16, 1, 2}));
  EXPECT_TRUE(vars.contains("AThirtyTwoByteNameWithoutAnyNULx"));
  EXPECT_FALSE(vars.contains("Negative"));
  // 200 bytes hold one whole header of 144 and 56 bytes of the next, which is left out although
  // the count allows seven.
  EXPECT_EQ(build_iracing_var_map(std::span(table).first(200), 7).size(), 1u)
      << "only headers lying completely inside the bytes";
  EXPECT_TRUE(build_iracing_var_map(table, 0).empty());
}

TEST(IracingVarValue, TypedLookups) {
  IracingBuffer b;
  // 200 in a Char and 4'294'967'295 in a BitField check that both are read as unsigned; signed
  // reads would give -56 and -1.
  b.add("Char", IracingVarType::Char, 200)
      .add("Bool", IracingVarType::Bool, 1)
      .add("Int", IracingVarType::Int, -5)
      .add("Bits", IracingVarType::BitField, 4'294'967'295.0)
      .add("Float", IracingVarType::Float, 1.5)
      .add("Double", IracingVarType::Double, 1e300)
      .add("Array", IracingVarType::Int, 7, 64)
      .add("Nan", IracingVarType::Float, std::numeric_limits<double>::quiet_NaN())
      .add("Inf", IracingVarType::Double, std::numeric_limits<double>::infinity());
  IracingVarMap vars = b.vars();
  // These entries are added by hand because they describe variables that do not fit the buffer or
  // have a type code without a reading.
  vars["Type7"] = IracingVar{0, 1, 7};
  vars["Past"] = IracingVar{b.bytes().size() - 2, 1, 4};  // a float cut by the end
  // The offset is chosen to wrap. Element 3 of 8 bytes adds 24 to 2^64 - 3, which comes out as 21
  // in 64 bits, a place inside the buffer. A bounds check on the plain sum would accept it.
  vars["Far"] = IracingVar{std::numeric_limits<std::uint64_t>::max() - 2, 4, 5};

  struct Case {
    const char* name;
    std::uint64_t index;
    std::optional<double> expected;
  };
  // A lookup gives a finite number or nothing. NaN and infinity in the buffer are treated like a
  // missing variable, so callers need no check of their own.
  const Case cases[] = {
      {"Char", 0, 200},
      {"Bool", 0, 1},
      {"Int", 0, -5},
      {"Bits", 0, 4'294'967'295.0},
      {"Float", 0, 1.5},
      {"Double", 0, 1e300},
      {"Array", 63, 7},
      {"Array", 64, std::nullopt},  // element 64 of 64
      {"Float", 1, std::nullopt},   // a scalar has only element 0
      {"Nan", 0, std::nullopt},
      {"Inf", 0, std::nullopt},
      {"Type7", 0, std::nullopt},
      {"Past", 0, std::nullopt},
      {"Far", 3, std::nullopt},
      {"Missing", 0, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(iracing_var_value(vars, b.bytes(), c.name, c.index), c.expected)
        << c.name << "[" << c.index << "]";
  EXPECT_EQ(iracing_var_value(vars, {}, "Char"), std::nullopt) << "an empty buffer";
}

}  // namespace
}  // namespace varnell_core::games::iracing
