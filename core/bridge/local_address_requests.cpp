#include "bridge/local_address_requests.h"

#include "gt7/udp/lan_addresses.h"

namespace varnell_core::bridge {

Result<json::Value> local_addresses_request(const Request&) {
  json::Value answer = json::Value::array();
  for (const auto& address : gt7::udp::list_lan_addresses())
    answer.push_back(platform::ip_text(address.address));
  return answer;
}

}  // namespace varnell_core::bridge
