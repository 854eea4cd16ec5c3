/*
 * Checks the gt7-capture command from outside, by exit code, output and error text. The main test
 * asks a demo run how many datagrams it sends, writes that many demo packets into a pcap file with
 * some foreign traffic between them, and has the command read the file. Its notices must then
 * equal those of a demo run, once random ids and the track name are evened out. The other tests
 * feed it a file of the wrong kind and bad arguments, which end with different exit codes.
 */
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include <cstdint>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "gt7/demo/demo_state.h"
#include "gt7/protocol/raw/packet_type.h"
#include "support/paths.h"
#include "support/run_command.h"

namespace {

using varnell_test::run_devtools;

// One Ethernet frame holding an IPv4 UDP datagram (127.0.0.1 -> 127.0.0.1) of `payload`.
std::vector<std::uint8_t> udp_frame(const std::vector<std::uint8_t>& payload, std::uint16_t port,
                                    std::uint8_t protocol = 17) {
  // The 14 bytes are the Ethernet header: two zeroed MAC addresses and the type field at bytes 12
  // and 13, where 0x0800 means IPv4.
  std::vector<std::uint8_t> f(14, 0);
  f[12] = 0x08;  // IPv4
  const std::size_t ip_len = 20 + 8 + payload.size();
  // 0x45 is version 4 with a header of five 32-bit words, so 20 bytes without options. Lengths go
  // in big-endian order, high byte first. A one-byte payload gives a total length of 29 and a UDP
  // length of 9. The header checksum stays zero.
  const std::uint8_t ip[20] = {0x45,
                               0,
                               static_cast<std::uint8_t>(ip_len >> 8),
                               static_cast<std::uint8_t>(ip_len),
                               0,
                               0,
                               0x40,
                               0,
                               64,
                               protocol,
                               0,
                               0,
                               127,
                               0,
                               0,
                               1,
                               127,
                               0,
                               0,
                               1};
  f.insert(f.end(), ip, ip + 20);
  const std::size_t udp_len = 8 + payload.size();
  // The source port is 0x84D1, 34001, and only the destination port varies: 33740 is written as
  // 0x83, 0xCC. A zero checksum means "not computed" for UDP over IPv4. With another `protocol`
  // these eight bytes stay the same, so such a frame differs from a UDP one in a single header
  // byte.
  const std::uint8_t udp[8] = {0x84,
                               0xD1,
                               static_cast<std::uint8_t>(port >> 8),
                               static_cast<std::uint8_t>(port),
                               static_cast<std::uint8_t>(udp_len >> 8),
                               static_cast<std::uint8_t>(udp_len),
                               0,
                               0};
  f.insert(f.end(), udp, udp + 8);
  f.insert(f.end(), payload.begin(), payload.end());
  return f;
}

// The notice lines of a run, with every UUID replaced by "ID".
std::vector<std::string> notice_lines(const std::string& out) {
  // Matches lowercase version 4 UUIDs only. The ids differ from run to run, so two runs can be
  // compared only after this replacement.
  static const std::regex uuid(
      "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("{\"kind\"")) lines.push_back(std::regex_replace(line, uuid, "ID"));
  return lines;
}

std::uint64_t demo_datagrams_for_laps(int laps) {
  const auto result = run_devtools({"demo", "--laps", std::to_string(laps)});
  std::smatch m;
  // The match results point into `result.out`, which therefore has to outlive `m`. Without a match
  // the test is marked failed and 0 is returned, which stops the caller at its own count check.
  EXPECT_TRUE(std::regex_search(result.out, m, std::regex(R"(datagrams: (\d+)\n)"))) << result.out;
  return m.empty() ? 0 : std::stoull(m[1]);
}

// The demo's first three laps written as a capture, among other traffic, read back by
// gt7-capture: the same session notices as the demo run itself.
TEST(DevtoolsGt7Capture, DemoCaptureGivesTheDemosNotices) {
  const std::uint64_t count = demo_datagrams_for_laps(3);
  ASSERT_GT(count, 9000u);
  varnell_test::TempDir dir;
  const std::string path = (dir / "demo.pcap").string();
  // A dead handle captures nothing; it only supplies the link type and the snapshot length for the
  // file header.
  pcap_t* dead = pcap_open_dead(DLT_EN10MB, 65535);
  ASSERT_NE(dead, nullptr);
  pcap_dumper_t* dumper = pcap_dump_open(dead, path.c_str());
  ASSERT_NE(dumper, nullptr) << pcap_geterr(dead);
  auto demo =
      varnell_core::gt7::demo::build_demo_track(varnell_core::gt7::protocol::raw::PacketType::C);
  // Capture time in microseconds since the Unix epoch. It grows by 16,667 per packet, about a
  // sixtieth of a second, and `dump` splits it into seconds and microseconds.
  std::int64_t us = 1'700'000'000'000'000;
  const auto dump = [&](const std::vector<std::uint8_t>& frame) {
    pcap_pkthdr h{};
    h.ts.tv_sec = us / 1'000'000;
    h.ts.tv_usec = us % 1'000'000;
    h.caplen = h.len = static_cast<bpf_u_int32>(frame.size());
    // `pcap_dump` has the signature of a capture callback, so the dumper travels as a `u_char*`.
    pcap_dump(reinterpret_cast<u_char*>(dumper), &h, frame.data());
  };
  for (std::uint64_t i = 0; i < count; ++i) {
    const auto datagram = varnell_core::gt7::demo::next_demo_packet(demo);
    dump(udp_frame(datagram, 33740));
    // True at i = 0 as well, so the foreign traffic begins right after the first packet. The TCP
    // frame repeats a real datagram on the right port: if the protocol byte were ignored, the
    // datagram count below would come out too high.
    if (i % 1000 == 0) {  // other traffic: a heartbeat to the console, a TCP segment
      dump(udp_frame({'A'}, 33739));
      dump(udp_frame(datagram, 33740, /*protocol=*/6));
    }
    us += 16'667;
  }
  // Closing the dumper flushes buffered packets, so this must come before the command reads the
  // file.
  pcap_dump_close(dumper);
  pcap_close(dead);

  const auto capture = run_devtools({"gt7-capture", path});
  ASSERT_EQ(capture.exit_code, 0) << capture.err;
  const std::string counts = "{\"datagrams\":" + std::to_string(count) +
                             ",\"frames\":" + std::to_string(count) + ",\"rejected\":0}\n";
  EXPECT_TRUE(capture.out.ends_with(counts)) << capture.out.substr(capture.out.size() - 200);

  const auto demo_run = run_devtools({"demo", "--laps", "3", "--notices"});
  ASSERT_EQ(demo_run.exit_code, 0) << demo_run.err;
  std::vector<std::string> want = notice_lines(demo_run.out);
  // A console's session learns an "Unknown Track"; the demo names its track.
  for (std::string& line : want)
    line = std::regex_replace(line, std::regex("\"DEMO Circuit\""), "\"Unknown Track\"");
  ASSERT_EQ(want.size(), 6u) << demo_run.out;  // with the reference after lap 1
  EXPECT_EQ(notice_lines(capture.out), want);
}

// A readable file with the wrong content ends with 1, unlike the usage errors below, which end
// with 2.
TEST(DevtoolsGt7Capture, RefusesAFileThatIsNotACapture) {
  varnell_test::TempDir dir;
  varnell_test::write_file(dir / "notes.txt", "lap times of Sunday\n");
  const auto result = run_devtools({"gt7-capture", (dir / "notes.txt").string()});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_TRUE(result.err.starts_with("error: ")) << result.err;
  EXPECT_NE(result.err.find("format"), std::string::npos) << result.err;  // libpcap's text
  EXPECT_TRUE(result.out.empty());
}

// The cases are a missing path, an option without its value, port 0 and a second path. The test
// creates none of the named files, as the arguments alone must be enough to refuse the call.
TEST(DevtoolsGt7Capture, BadArgumentsExitTwo) {
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"gt7-capture"},
                                             {"gt7-capture", "a.pcap", "--port"},
                                             {"gt7-capture", "a.pcap", "--port", "0"},
                                             {"gt7-capture", "a.pcap", "b.pcap"}}) {
    const auto result = run_devtools(args);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_NE(result.err.find("usage: varnell-devtools gt7-capture"), std::string::npos);
  }
}

}  // namespace
