/*
 * Checks the text code that carries a share secret and an endpoint address, from the secret's own
 * text through making and parsing to the byte layout of the ticket inside. Inputs are built from
 * one fixed secret and one fixed id, so expected texts and bytes can be compared exactly. Refused
 * codes are assembled as raw bytes by code_bytes and turned into text by code_of, which lets a
 * case spoil one field while the rest stays well formed. The tests share constants and builders
 * but no changing state, so their order does not matter.
 */
#include "remote/wire/engineer_code.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "codec/base32.h"
#include "remote/wire/wire_fixtures.h"

namespace wire = varnell_core::remote::wire;
namespace codec = varnell_core::codec;

namespace {

using wire_test::base_point;
using wire_test::counting_secret;

using Bytes = std::vector<std::uint8_t>;

// Secret 00 01 .. 0f, the Ed25519 base point (58 then 31 x 66) as the id, 127.0.0.1:37000.
constexpr std::string_view kCode =
    "gt7engaeaacaqdaqcqmbyibefawdanbyhqawdgmztgmztgmztgmztgmztgmztgmztgmztgmztgmztgmztgmztgae"
    "aqa7yaaaayriic";

// Family 0 is IPv4 and uses the first four bytes; the IPv6 entry further down has family 1 and
// sets byte 15.
wire::IpEntry ipv4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d,
                   std::uint16_t port) {
  wire::IpEntry entry;
  entry.family = 0;
  entry.bytes[0] = a;
  entry.bytes[1] = b;
  entry.bytes[2] = c;
  entry.bytes[3] = d;
  entry.port = port;
  return entry;
}

wire::EndpointAddress loopback_address() {
  wire::EndpointAddress address;
  address.id = base_point();
  address.ips = {ipv4(127, 0, 0, 1, 37000)};
  return address;
}

// The code of raw bytes after the prefix.
std::string code_of(const Bytes& bytes) { return "gt7eng" + codec::encode_base32_text(bytes); }

// Version, secret and the ticket of `ticket_tail` after the form byte and the id.
Bytes code_bytes(std::uint8_t version, const Bytes& ticket_after_id) {
  // The resulting layout is version at byte 0, secret at 1 to 16, ticket form at 17, id at 18 to
  // 49 and the entries from 50 on. The refusal test patches bytes 17 and 18 to 49 directly, so a
  // change here must move those offsets too.
  Bytes bytes = {version};
  for (std::uint8_t i = 0; i < 16; ++i) bytes.push_back(i);
  bytes.push_back(0);
  const wire::EndpointId id = base_point();
  bytes.insert(bytes.end(), id.begin(), id.end());
  bytes.insert(bytes.end(), ticket_after_id.begin(), ticket_after_id.end());
  return bytes;
}

TEST(SecretText, CountingSecretIsTwentySixLowerCaseCharacters) {
  // Sixteen bytes are 128 bits, and 26 characters of five bits hold 130, so the last character
  // ends in two spare bits.
  EXPECT_EQ(wire::secret_text(counting_secret()), "aaaqeayeaudaocajbifqydiob4");
  const wire::ShareSecret secret = counting_secret();
  EXPECT_EQ(wire::decode_share_secret("  AAAQEAYEAUDAOCAJBIFQYDIOB4\n").value(),
            Bytes(secret.begin(), secret.end()));
}

TEST(EngineerCode, MakesTheCodeOfSecretIdAndAddress) {
  const std::string code = wire::make_engineer_code(counting_secret(), loopback_address());
  EXPECT_EQ(code, kCode);
  // One version byte, 16 of secret, one form byte, 32 of id and 10 for the count and the single
  // entry make 60 bytes, which is 96 base32 characters after the six of the prefix.
  EXPECT_EQ(code.size(), 102u);
  const auto parsed = wire::parse_engineer_code(code);
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(parsed->secret, counting_secret());
  EXPECT_EQ(parsed->address, loopback_address());
}

// A code pasted in upper case, with leading spaces, split over lines or spaced in groups
// (Unicode white space too) reads as the plain text does.
TEST(EngineerCode, WhiteSpaceAndCaseDoNotMatter) {
  std::string upper(kCode);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string split =
      "   " + upper.substr(0, 40) + "\n" + upper.substr(40, 30) + "\r\n\t" + upper.substr(70);
  // These three spaces take two or three bytes each in UTF-8, so a parser that skips only ASCII
  // white space would fail here. The first one sits right between the prefix and the body.
  const std::string spaced = std::string(kCode.substr(0, 6)) + "\u00a0" +
                             std::string(kCode.substr(6, 20)) + "\u3000 " +
                             std::string(kCode.substr(26)) + "\u2029";
  const auto plain = wire::parse_engineer_code(kCode);
  ASSERT_TRUE(plain);
  for (const std::string& text : {upper, split, spaced}) {
    const auto parsed = wire::parse_engineer_code(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(*parsed, *plain) << text;
  }
}

TEST(EngineerCode, RefusedCodesGiveTheirTexts) {
  // The prefix decides the text: without it the input is not a code at all, and whatever is wrong
  // after it gives the one invalid text.
  constexpr const char* kNotACode = "this is not a Varnell engineer code";
  constexpr const char* kInvalid = "invalid code";
  // One entry, kind 1 for IP, family 0, four address bytes, then the port in groups of seven bits,
  // lowest first: 0x88 0xA1 0x02 is 8 + 33 * 128 + 2 * 16384 = 37000.
  const Bytes ip_entry = {1, 1, 0, 127, 0, 0, 1, 0x88, 0xA1, 0x02};
  Bytes not_a_point = code_bytes(1, ip_entry);
  // The identity's encoding: on the curve but of small order, so no endpoint's key.
  std::fill(not_a_point.begin() + 18, not_a_point.begin() + 50, 0);
  not_a_point[18] = 1;
  // One entry of kind 0 with length 9, which is the true length of "localhost", so the text itself
  // is what gets refused.
  const Bytes relay = [] {
    Bytes b = {1, 0, 9};
    for (char c : std::string_view("localhost")) b.push_back(static_cast<std::uint8_t>(c));
    return b;
  }();
  // Byte 0 is a valid version 1 and the other sixteen fill the secret, leaving nothing for the
  // ticket.
  Bytes secret_only(17, 1);
  struct Case {
    std::string text;
    const char* error;
    const char* why;
  };
  // The numeric cases sit just past their limits. Port bytes 0x80 0x80 0x04 are 4 * 16384 = 65536.
  // In the last case nine bytes already give 63 bits, so a tenth may add one bit, while 0x7F
  // carries seven.
  const Case cases[] = {
      {"gt7en", kNotACode, "the first five letters of the prefix"},
      {"", kNotACode, "nothing"},
      {"gt8eng" + std::string(kCode.substr(6)), kNotACode, "another prefix"},
      {"gt7eng" + std::string(kCode.substr(6, 40)) + "1", kInvalid, "the digit 1 is no base32"},
      {std::string(kCode) + "=", kInvalid, "the padding character"},
      {"gt7eng", kInvalid, "the prefix alone decodes to no bytes"},
      {code_of(code_bytes(2, Bytes{1, 1, 0, 127, 0, 0, 1, 0x88, 0xA1, 0x02})), kInvalid,
       "version byte 2"},
      {code_of(secret_only), kInvalid, "the version byte and the secret alone"},
      {code_of(not_a_point), kInvalid, "an id that is no Ed25519 point"},
      {code_of(code_bytes(1, relay)), kInvalid, "a relay entry that is no URL"},
      {code_of(code_bytes(1, Bytes{1, 1, 0, 127, 0, 0, 1, 0x80, 0x80, 0x04})), kInvalid,
       "a port past 65535"},
      {code_of(code_bytes(1, Bytes{2, 1, 0, 127, 0, 0, 1, 0x88, 0xA1, 0x02})), kInvalid,
       "a count past the entries"},
      {code_of(code_bytes(1, Bytes{1, 1, 0, 127, 0, 0, 1, 0x88, 0xA1, 0x02, 0})), kInvalid,
       "a byte after the last entry"},
      {code_of(code_bytes(1, Bytes{1, 3, 0})), kInvalid, "an unknown entry kind"},
      {code_of(code_bytes(1, Bytes{1, 1, 2, 1, 2, 3, 4, 1})), kInvalid, "an unknown IP family"},
      {code_of(code_bytes(1, Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F})),
       kInvalid, "a count past 64 bits"},
  };
  for (const Case& c : cases) {
    const auto parsed = wire::parse_engineer_code(c.text);
    ASSERT_FALSE(parsed) << c.why;
    EXPECT_EQ(parsed.error(), c.error) << c.why;
  }
  // The lone 0 is an entry count of none. The same bytes with form 0 are accepted by the check
  // after this one, so the form byte alone causes the refusal.
  Bytes form_one = code_bytes(1, Bytes{0});
  form_one[17] = 1;
  EXPECT_EQ(wire::parse_engineer_code(code_of(form_one)).error(), kInvalid) << "ticket form 1";
  EXPECT_TRUE(wire::parse_engineer_code(code_of(code_bytes(1, Bytes{0}))))
      << "no address entries at all is still a ticket";
}

// Entries are written relays, IPv4, IPv6, custom, each by value and once; read in any order.
TEST(EngineerCode, EntriesAreWrittenInOrderAndReadInAny) {
  wire::EndpointAddress address;
  address.id = base_point();
  address.custom = {{9, {1, 2}}, {3, {}}};
  wire::IpEntry v6;
  v6.family = 1;
  v6.bytes[15] = 1;
  v6.port = 443;
  // IPv6 comes first and loopback is there twice, and the custom and relay lists are out of order
  // too, so the checks below fail unless entries are sorted and repeats dropped.
  address.ips = {v6, ipv4(192, 0, 2, 7, 1), ipv4(127, 0, 0, 1, 37000), ipv4(127, 0, 0, 1, 37000)};
  address.relays = {"https://relay-b.example/", "https://relay-a.example:8443/path?x=%41#f"};
  const Bytes ticket = wire::write_endpoint_ticket(address);

  wire::EndpointAddress sorted = address;
  wire::sort_entries(sorted);
  EXPECT_EQ(sorted.ips.size(), 3u) << "a repeated entry is one";
  EXPECT_EQ(sorted.relays.front(), "https://relay-a.example:8443/path?x=%41#f");
  EXPECT_EQ(sorted.ips.front(), ipv4(127, 0, 0, 1, 37000));
  EXPECT_EQ(sorted.ips.back(), v6);
  EXPECT_EQ(sorted.custom.front().transport, 3u);
  // Two relays, three distinct IP entries and two custom ones; the repeated loopback is not
  // counted.
  EXPECT_EQ(ticket[33], 7) << "the count of seven entries after the form byte and the id";
  EXPECT_EQ(ticket[34], 0) << "a relay entry first";
  EXPECT_EQ(wire::read_endpoint_ticket(ticket).value(), sorted);

  // The same entries written backwards read to the same address.
  Bytes backwards(ticket.begin(), ticket.begin() + 34);
  // Kind 2 for custom, transport 3, then a data length of 0.
  const Bytes custom_3 = {2, 3, 0};
  const Bytes ip_v4 = {1, 0, 127, 0, 0, 1, 0x88, 0xA1, 0x02};
  backwards.insert(backwards.end(), custom_3.begin(), custom_3.end());
  backwards.insert(backwards.end(), ip_v4.begin(), ip_v4.end());
  // The copied head still holds the count of seven, but only two entries follow; left alone, it
  // would be a count past the entries.
  backwards[33] = 2;
  wire::EndpointAddress two;
  two.id = base_point();
  two.ips = {ipv4(127, 0, 0, 1, 37000)};
  two.custom = {{3, {}}};
  EXPECT_EQ(wire::read_endpoint_ticket(backwards).value(), two);

  // The code is made from the unsorted address yet must parse to the sorted one.
  const wire::EngineerCode code{counting_secret(), sorted};
  EXPECT_EQ(wire::parse_engineer_code(wire::make_engineer_code(code.secret, address)).value(),
            code);
}

TEST(EngineerCode, SecretComparisonTakesExactlySixteenEqualBytes) {
  const wire::ShareSecret secret = counting_secret();
  Bytes same(secret.begin(), secret.end());
  EXPECT_TRUE(wire::secret_matches(same, secret));
  Bytes longer = same;
  longer.push_back(0);
  EXPECT_FALSE(wire::secret_matches(longer, secret)) << "17 bytes whose first 16 match";
  EXPECT_FALSE(wire::secret_matches(Bytes(same.begin(), same.end() - 1), secret)) << "15 bytes";
  // Changes the lowest bit of the last byte, 0x0F to 0x0E, which a comparison that stopped early
  // would miss.
  same[15] ^= 1;
  EXPECT_FALSE(wire::secret_matches(same, secret));
}

}  // namespace
