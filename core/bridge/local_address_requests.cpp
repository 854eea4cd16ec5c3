#include "bridge/local_address_requests.h"

#include "bridge/request.h"
#include "gt7/udp/lan_addresses.h"

namespace varnell_core::bridge {

namespace {

// A JSON array of dotted IPv4 texts, best first (wired and Wi-Fi adapters first); empty
// when the computer has no private address on a real local adapter.
Result<json::Value> local_addresses_request(const Request&) {
  json::Value answer = json::Value::array();
  for (const auto& address : gt7::udp::list_lan_addresses())
    answer.push_back(platform::ip_text(address.address));
  return answer;
}

constexpr Method kLocalAddressMethods[] = {
    {"local_addresses", local_addresses_request},
};

}  // namespace

std::span<const Method> local_address_methods() { return kLocalAddressMethods; }

}  // namespace varnell_core::bridge
