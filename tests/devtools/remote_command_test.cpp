/*
 * Runs the subcommands of devtools remote and checks their printed text and exit codes. Codes are
 * made from a secret, an id and addresses, then decoded again or refused with a reason. The
 * channel hash is recomputed here from the registry file and compared with the printed one. The
 * telemetry and fanout runs are simulations whose message sizes, totals and per-engineer results
 * are pinned to exact numbers.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "codec/base32.h"
#include "support/paths.h"
#include "support/run_command.h"

namespace {

using varnell_test::run_devtools;

constexpr const char* kSecretHex = "009e604a6e419cd6a010ed980eea3d8a";
constexpr const char* kLoopbackCode =
    "gt7engaeaacaqdaqcqmbyibefawdanbyhqawdgmztgmztgmztgmztgmztgmztgmztgmztgmztgmztgmztgmztgae"
    "aqa7yaaaayriic";

// The Ed25519 base point: 58 then 31 x 66.
std::string base_point_hex() {
  // One byte 58 and 31 bytes 66 make 64 hex digits, the 32 bytes of an id.
  std::string hex = "58";
  for (int i = 0; i < 31; ++i) hex += "66";
  return hex;
}

TEST(DevtoolsRemote, CodeOfSecretIdAndAddressDecodesBack) {
  const auto code =
      run_devtools({"remote", "code", kSecretHex, base_point_hex(), "127.0.0.1:37000"});
  ASSERT_EQ(code.exit_code, 0) << code.err;
  EXPECT_EQ(code.out, std::string(kLoopbackCode) + "\n");

  // Upper case and a line break in the middle imitate a code mangled on its way through other
  // programs; decoding has to give the same result.
  std::string pasted(kLoopbackCode);
  for (char& c : pasted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  pasted.insert(50, "\n");
  const auto decoded = run_devtools({"remote", "decode", pasted});
  ASSERT_EQ(decoded.exit_code, 0) << decoded.err;
  EXPECT_EQ(decoded.out,
            R"({"addrs":["127.0.0.1:37000"],"id":")" + base_point_hex() +
                R"(","relays":[],"secret":"009e604a6e419cd6a010ed980eea3d8a","version":1})"
                "\n");

  // The IPv6 address is given first but comes back second, so a decoded code does not keep the
  // order of the command line. The output is passed on with its trailing newline, which decode
  // also accepts.
  const auto six = run_devtools(
      {"remote", "code", kSecretHex, base_point_hex(), "[2001:db8::7]:443", "10.1.2.3:9"});
  ASSERT_EQ(six.exit_code, 0) << six.err;
  const auto both = run_devtools({"remote", "decode", six.out});
  EXPECT_EQ(nlohmann::json::parse(both.out).at("addrs"),
            nlohmann::json::parse(R"(["10.1.2.3:9","[2001:db8::7]:443"])"));
}

TEST(DevtoolsRemote, DecodeTellsWhyACodeIsRefused) {
  // Builds a payload of 51 bytes by hand: the version 2, the 16 secret bytes 0 to 15, a zero, the
  // 32 id bytes and another zero. Encoded behind the right prefix, it gets past the prefix check
  // and is refused as an invalid code, while gt7en is one letter short of the prefix.
  std::vector<std::uint8_t> version_two = {2};
  for (std::uint8_t i = 0; i < 16; ++i) version_two.push_back(i);
  version_two.push_back(0);
  for (int i = 0; i < 32; ++i) version_two.push_back(i == 0 ? 0x58 : 0x66);
  version_two.push_back(0);
  const std::pair<std::string, std::string> cases[] = {
      {"gt7en", R"({"error":"this is not a Varnell engineer code"})"},
      {"gt7eng" + varnell_core::codec::encode_base32_text(version_two),
       R"({"error":"invalid code"})"},
  };
  for (const auto& [text, out] : cases) {
    // The reason for a refusal is JSON on stdout, although the exit code is 1.
    const auto decoded = run_devtools({"remote", "decode", text});
    EXPECT_EQ(decoded.exit_code, 1) << text;
    EXPECT_EQ(decoded.out, out + "\n") << text;
  }
  // A secret of one byte instead of 16, then an address without a port.
  EXPECT_NE(run_devtools({"remote", "code", "00", base_point_hex()}).exit_code, 0);
  EXPECT_NE(run_devtools({"remote", "code", kSecretHex, base_point_hex(), "1.2.3.4"}).exit_code, 0);
}

// The hash is the FNV-1a of the ids of the web interface's copy of the catalogue.
TEST(DevtoolsRemote, HashIsThatOfTheCommittedRegistry) {
  const auto registry = nlohmann::json::parse(
      varnell_test::read_file(varnell_test::source_dir() / "web/generated/registry.json"));
  std::uint64_t hash = 0xcbf29ce484222325ull;
  // The newline after each id is hashed too, so the ids ab and c differ from a and bc. Channels
  // are taken in file order, and a reordered registry gives another hash.
  for (const auto& channel : registry.at("channels"))
    for (const char c : channel.at("id").get<std::string>() + "\n")
      hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
  // Sixteen hex digits, padded with zeros, and the terminating null.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  const auto printed = run_devtools({"remote", "hash"});
  ASSERT_EQ(printed.exit_code, 0) << printed.err;
  EXPECT_EQ(printed.out, std::string(hex) + "\n");
}

// 120 frames with 60 values changing: keyframes at 1, 41 and 81 (1,058 bytes framed), 117
// deltas of 299, the totals last.
TEST(DevtoolsRemote, TelemetryPrintsEachMessageThenTheTotals) {
  const auto printed = run_devtools({"remote", "telemetry", "--frames", "120", "--changed", "60"});
  ASSERT_EQ(printed.exit_code, 0) << printed.err;
  std::vector<nlohmann::json> lines;
  std::size_t start = 0;
  // Only text ended by a newline becomes a line, so an unfinished last line would be missing from
  // the count below.
  for (std::size_t end; (end = printed.out.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(nlohmann::json::parse(printed.out.substr(start, end - start)));
  ASSERT_EQ(lines.size(), 121u);
  for (std::size_t i = 0; i < 120; ++i) {
    const bool keyframe = i % 40 == 0;
    EXPECT_EQ(lines[i].at("n"), i + 1);
    EXPECT_EQ(lines[i].at("keyframe"), keyframe) << i;
    EXPECT_EQ(lines[i].at("bytes"), keyframe ? 1058 : 299) << i;
  }
  // 3 keyframes of 1,058 bytes are 3,174 and 117 deltas of 299 are 34,983, together 38,157.
  EXPECT_EQ(lines.back(), nlohmann::json::parse(R"({"bytes":38157,"keyframes":3,"messages":120})"));
  EXPECT_EQ(run_devtools({"remote", "telemetry", "--frames", "1", "--changed", "259"}).exit_code,
            2);
}

TEST(DevtoolsRemote, FanoutClosesTheStuckEngineerAndSharesOneFrameCopy) {
  const auto run = run_devtools({"remote", "fanout", "--engineers", "3", "--stuck", "1", "--events",
                                 "1100", "--frames", "3"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // Engineer 1 is the stuck one. Three frames to three engineers cost 3 copies rather than 9, and
  // the stuck engineer still reaches the last frame, lastSeq 3, though its events stop at 1,024 of
  // 1,100.
  EXPECT_EQ(run.out, R"({"closed":{"code":3,"reason":"too far behind"},"engineer":1,"events":1024,)"
                     R"("frameChanges":3,"lastSeq":3})"
                     "\n"
                     R"({"closed":null,"engineer":2,"events":1100,"frameChanges":3,"lastSeq":3})"
                     "\n"
                     R"({"closed":null,"engineer":3,"events":1100,"frameChanges":3,"lastSeq":3})"
                     "\n"
                     R"({"frameCopies":3,"remoteEvents":4})"
                     "\n")
      << "the stuck one closed after 1,024 events, the others get all; one copy a frame";

  const auto none = run_devtools(
      {"remote", "fanout", "--engineers", "0", "--stuck", "0", "--events", "10", "--frames", "3"});
  ASSERT_EQ(none.exit_code, 0) << none.err;
  EXPECT_EQ(none.out, "{\"frameCopies\":0,\"remoteEvents\":1}\n") << "no engineer, no copy";

  EXPECT_EQ(run_devtools({"remote", "fanout", "--engineers", "1", "--stuck", "2", "--events", "1",
                          "--frames", "1"})
                .exit_code,
            2)
      << "more stuck engineers than engineers";
}

}  // namespace
