/*
 * Checks how an engineer's first message is judged: admitted under a name, or refused with a
 * reason. Both tests build the JSON payload as text, wrap it with message() and pass it to
 * check_engineer_hello with the fixed secret, the registry and a count of engineers already
 * admitted. The first test pins the order of the checks, the second the name taken from an
 * admitted hello.
 */
#include "remote/wire/hello_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/base32.h"
#include "remote/wire/wire_fixtures.h"

namespace wire = varnell_core::remote::wire;

namespace {

using wire_test::counting_secret;

constexpr std::string_view kRegistry = "2abc43f936da9746";

wire::LinkMessage message(std::uint8_t kind, std::string_view payload) {
  return {kind, {payload.begin(), payload.end()}};
}

std::string hello(std::string_view members) { return "{" + std::string(members) + "}"; }

// The checks in their order: the first that fails names the reason.
TEST(HelloCheck, FirstFailingCheckGivesTheReason) {
  const std::string right = R"("secret":"aaaqeayeaudaocajbifqydiob4")";
  // Starts with a comma so that it can follow the secret; the case without a secret cuts that
  // comma off with substr(1).
  const std::string registry = R"(,"registry":"2abc43f936da9746")";
  // Bytes 0 to 15 equal the expected secret and a 0 follows. The 17-byte and 15-byte texts made
  // from it are therefore wrong in length alone.
  std::vector<std::uint8_t> longer(16);
  for (std::size_t i = 0; i < 16; ++i) longer[i] = static_cast<std::uint8_t>(i);
  longer.push_back(0);
  const std::string seventeen = varnell_core::codec::encode_base32_text(longer);
  const std::string fifteen = varnell_core::codec::encode_base32_text(
      std::vector<std::uint8_t>(longer.begin(), longer.begin() + 15));
  struct Case {
    std::uint8_t kind;
    std::string payload;
    std::size_t admitted;
    std::optional<wire::RejectReason> reject;
    const char* why;
  };
  using R = wire::RejectReason;
  // The secret is judged before the registry, so a hello wrong in both gives BadCode, and the
  // count comes last: three admitted still leaves room, four gives Full. The secret ending in 5
  // instead of 4 differs only in the two spare bits after the 128, and is refused as well.
  const Case cases[] = {
      {1, hello(right + registry), 0, std::nullopt, "the right hello"},
      {1, hello(R"("secret":"  AAAQEAYEAUDAOCAJBIFQYDIOB4 ")" + registry), 3, std::nullopt,
       "the secret in upper case with spaces around it"},
      {6, hello(right + registry), 0, R::BadCode, "a first message of another kind"},
      {1, "not json", 0, R::BadCode, "a payload that is no JSON"},
      {1, "[1]", 0, R::BadCode, "no JSON object"},
      {1, hello(registry.substr(1)), 0, R::BadCode, "no secret"},
      {1, hello(R"("secret":16)" + registry), 0, R::BadCode, "a secret that is no text"},
      {1, hello(R"("secret":"aaaq1")" + registry), 0, R::BadCode, "no base32"},
      {1, hello(R"("secret":")" + fifteen + "\"" + registry), 0, R::BadCode, "15 bytes"},
      {1, hello(R"("secret":")" + seventeen + "\"" + registry), 0, R::BadCode,
       "17 bytes whose first 16 match"},
      {1, hello(R"("secret":"aaaqeayeaudaocajbifqydiob5")" + registry), 0, R::BadCode,
       "another secret"},
      {1, hello(R"("secret":"baaqeayeaudaocajbifqydiob4","registry":"0")"), 0, R::BadCode,
       "a wrong secret with a wrong registry"},
      {1, hello(right), 0, R::Version, "no registry"},
      {1, hello(right + R"(,"registry":"2ABC43F936DA9746")"), 0, R::Version,
       "the registry in upper case"},
      {1, hello(right + registry), 4, R::Full, "four engineers admitted"},
  };
  for (const Case& c : cases) {
    const auto verdict = wire::check_engineer_hello(message(c.kind, c.payload), counting_secret(),
                                                    kRegistry, c.admitted);
    EXPECT_EQ(verdict.reject, c.reject) << c.why;
  }
}

TEST(HelloCheck, NameIsTheHellosTextCutToFortyCharacters) {
  // Left without its closing brace so that a case can add a name member before ending the object.
  const std::string base =
      R"({"secret":"aaaqeayeaudaocajbifqydiob4","registry":"2abc43f936da9746")";
  // This character takes four bytes in UTF-8, so forty of them are 160 bytes. They must come back
  // whole, whereas a cut at 40 bytes would keep ten.
  std::string four_byte_forty;
  for (int i = 0; i < 40; ++i) four_byte_forty += "\U0001F3CE";
  // A name that is absent or not text becomes "Engineer", but an empty text is kept as it is.
  const std::pair<std::string, std::string> cases[] = {
      {base + "}", "Engineer"},
      {base + R"(,"name":7})", "Engineer"},
      {base + R"(,"name":""})", ""},
      {base + R"(,"name":")" + std::string(41, 'x') + "\"}", std::string(40, 'x')},
      {base + R"(,"name":")" + four_byte_forty + "\"}", four_byte_forty},
  };
  for (const auto& [payload, name] : cases) {
    const auto verdict =
        wire::check_engineer_hello(message(1, payload), counting_secret(), kRegistry, 0);
    ASSERT_FALSE(verdict.reject) << payload;
    EXPECT_EQ(verdict.name, name) << payload;
  }
}

}  // namespace
