/*
 * Turns an endpoint's address into one flat run of bytes and back. Writing sorts a copy of the
 * address and appends each part in turn; reading moves a single TicketReader cursor from the form
 * byte to the last entry, and the first read that fails ends the whole attempt. Both directions go
 * through sort_entries, so the order and repeats of the lists do not affect the bytes written or
 * the address read.
 */
#include "remote/wire/endpoint_ticket.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "remote/wire/relay_url.h"

namespace varnell_core::remote::wire {
namespace {

constexpr std::uint8_t kForm = 0;
constexpr std::uint8_t kRelayEntry = 0;
constexpr std::uint8_t kIpEntry = 1;
constexpr std::uint8_t kCustomEntry = 2;

// resize and memcpy rather than insert: g++ 12 warns of a bound the insert after a
// push_back never crosses (-Warray-bounds).
void append_bytes(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t size) {
  // An empty vector may give a null data pointer, which memcpy must not be handed even for no
  // bytes.
  if (size == 0) return;
  const std::size_t at = out.size();
  out.resize(at + size);
  std::memcpy(out.data() + at, data, size);
}

// Each byte but the last carries seven bits with the top bit set to say more follow: 300 becomes
// 0xAC 0x02, and 0 is still one byte.
void put_varint(std::vector<std::uint8_t>& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(value));
}

// Reads the ticket front to back; every read is bounded by the bytes left.
class TicketReader {
 public:
  explicit TicketReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool done() const { return at_ == bytes_.size(); }

  std::optional<std::uint8_t> byte() {
    if (at_ == bytes_.size()) return std::nullopt;
    return bytes_[at_++];
  }

  std::optional<std::span<const std::uint8_t>> take(std::uint64_t size) {
    // Compared with the bytes left rather than by adding to at_, since a size near 2^64 read from
    // the ticket would wrap the sum. at_ never passes the end, so the subtraction cannot wrap.
    if (size > bytes_.size() - at_) return std::nullopt;
    const auto piece = bytes_.subspan(at_, static_cast<std::size_t>(size));
    at_ += static_cast<std::size_t>(size);
    return piece;
  }

  // Unsigned LEB128 within 64 bits (at most ten bytes, the tenth holding one bit).
  std::optional<std::uint64_t> varint() {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const auto b = byte();
      if (!b) return std::nullopt;
      const std::uint64_t group = *b & 0x7F;
      // At shift 63 only one bit of the value is free; a larger group would lose its high bits in
      // the shift without notice.
      if (shift == 63 && group > 1) return std::nullopt;
      value |= group << shift;
      if ((*b & 0x80) == 0) return value;
    }
    return std::nullopt;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// std::unique drops only neighbouring repeats, so the sort has to come first.
template <class T>
void sort_unique(std::vector<T>& items) {
  std::sort(items.begin(), items.end());
  items.erase(std::unique(items.begin(), items.end()), items.end());
}

// Each read is tried only if the one before it succeeded, so one check of the last result covers
// the chain. An entry joins its list only once it is complete.
bool read_entry(TicketReader& in, EndpointAddress& out) {
  const auto kind = in.byte();
  if (!kind) return false;
  if (*kind == kRelayEntry) {
    const auto size = in.varint();
    const auto text = size ? in.take(*size) : std::nullopt;
    if (!text) return false;
    const std::string_view url(reinterpret_cast<const char*>(text->data()), text->size());
    if (!is_relay_url(url)) return false;
    out.relays.emplace_back(url);
    return true;
  }
  if (*kind == kIpEntry) {
    const auto family = in.byte();
    if (!family || *family > 1) return false;
    const auto address = in.take(*family == 0 ? 4 : 16);
    const auto port = address ? in.varint() : std::nullopt;
    // Checked before the cast to 16 bits, which would turn 65536 into port 0.
    if (!port || *port > 0xFFFF) return false;
    // The bytes start at zero and an IPv4 address fills only four, so equal addresses compare
    // equal when repeats are dropped.
    IpEntry entry;
    entry.family = *family;
    std::copy(address->begin(), address->end(), entry.bytes.begin());
    entry.port = static_cast<std::uint16_t>(*port);
    out.ips.push_back(entry);
    return true;
  }
  if (*kind == kCustomEntry) {
    const auto transport = in.varint();
    const auto size = transport ? in.varint() : std::nullopt;
    const auto bytes = size ? in.take(*size) : std::nullopt;
    if (!bytes) return false;
    out.custom.push_back({*transport, {bytes->begin(), bytes->end()}});
    return true;
  }
  return false;
}

}  // namespace

void sort_entries(EndpointAddress& address) {
  sort_unique(address.relays);
  // IpEntry compares its family first, which puts IPv4 before IPv6.
  sort_unique(address.ips);
  sort_unique(address.custom);
}

std::vector<std::uint8_t> write_endpoint_ticket(const EndpointAddress& given) {
  EndpointAddress address = given;
  sort_entries(address);
  std::vector<std::uint8_t> out;
  out.push_back(kForm);
  append_bytes(out, address.id.data(), address.id.size());
  // Counted after the repeats are gone: two equal relays and one IP entry give 2. The reader
  // expects exactly this many entries.
  put_varint(out, address.relays.size() + address.ips.size() + address.custom.size());
  for (const std::string& url : address.relays) {
    out.push_back(kRelayEntry);
    put_varint(out, url.size());
    append_bytes(out, reinterpret_cast<const std::uint8_t*>(url.data()), url.size());
  }
  for (const IpEntry& ip : address.ips) {
    out.push_back(kIpEntry);
    out.push_back(ip.family == 0 ? 0 : 1);
    append_bytes(out, ip.bytes.data(), ip.family == 0 ? 4 : 16);
    put_varint(out, ip.port);
  }
  for (const CustomEntry& custom : address.custom) {
    out.push_back(kCustomEntry);
    put_varint(out, custom.transport);
    put_varint(out, custom.bytes.size());
    append_bytes(out, custom.bytes.data(), custom.bytes.size());
  }
  return out;
}

Result<EndpointAddress> read_endpoint_ticket(std::span<const std::uint8_t> bytes) {
  TicketReader in(bytes);
  EndpointAddress address;
  const auto form = in.byte();
  // An empty optional never equals kForm, so empty input fails here too.
  const auto id = form == kForm ? in.take(address.id.size()) : std::nullopt;
  if (!id) return fail("invalid code");
  std::copy(id->begin(), id->end(), address.id.begin());
  if (crypto_core_ed25519_is_valid_point(address.id.data()) != 1) return fail("invalid code");
  // Each entry takes at least two bytes, so the loop ends with the bytes whatever the count.
  const auto count = in.varint();
  if (!count) return fail("invalid code");
  for (std::uint64_t i = 0; i < *count; ++i)
    if (!read_entry(in, address)) return fail("invalid code");
  if (!in.done()) return fail("invalid code");
  sort_entries(address);
  return address;
}

}  // namespace varnell_core::remote::wire
