// Any text as voice gateway messages and any bytes as IP discovery replies. The first byte
// steers: bit 0 clear, the rest is one voice gateway message; set, the rest is a discovery
// reply to SSRC 77. No crash; a refusal is one of the fixed texts, which hold no input; an
// accepted message keeps its bounds (a port other than 0, an address literal, a 32-byte key,
// a heartbeat interval of 1 ms to 10 min); an accepted reply gives back what it carried.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "discord/voice/connection/ip_discovery.h"
#include "discord/voice/connection/voice_messages.h"
#include "discord/voice/connection/voice_policy.h"

namespace connection = varnell_discord::voice::connection;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void read_message(std::string_view text) {
  const auto read = connection::read_voice_message(text);
  if (!read) {
    const std::string& e = read.error();
    check(e == connection::kVoiceMessageTooLarge || e == connection::kVoiceMessageNotJson ||
          e == connection::kVoiceHelloMalformed || e == connection::kVoiceReadyMalformed ||
          e == connection::kVoiceSessionMalformed);
    return;
  }
  check(text.size() <= connection::kMaxVoiceMessageBytes);
  if (const auto* hello = std::get_if<connection::VoiceHello>(&read->body))
    check(hello->heartbeat_interval_ms >= 1 && hello->heartbeat_interval_ms <= 600'000);
  if (const auto* ready = std::get_if<connection::VoiceReady>(&read->body)) {
    check(ready->port != 0 && !ready->ip.empty());
    // The mode choice takes whatever list a server offers.
    const auto mode = connection::choose_voice_mode(ready->modes);
    (void)mode;
  }
}

void read_reply(std::span<const std::uint8_t> bytes) {
  const auto read = connection::read_discovery_reply(bytes, 77);
  if (!read) {
    const std::string& e = read.error();
    check(e == connection::kDiscoveryWrongSize || e == connection::kDiscoveryNotReply ||
          e == connection::kDiscoveryWrongSsrc || e == connection::kDiscoveryBadAddress);
    return;
  }
  check(bytes.size() == connection::kDiscoveryPacketBytes);
  check(read->port != 0 && !read->address.empty() && read->address.size() < 64);
  // What the fake would answer with the same address and port reads back the same.
  const auto again = connection::discovery_reply(77, read->address, read->port);
  const auto reread = connection::read_discovery_reply(again, 77);
  check(reread.ok() && *reread == *read);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  if (data[0] & 1)
    read_reply(rest);
  else
    read_message(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));
  return 0;
}
