#include "bridge/local_address_requests.h"

#include "source/udp/lan_addresses.h"

namespace varnell_core::bridge {

Result<json::Value> local_addresses_request(const Request&) {
  json::Value answer = json::Value::array();
  for (const auto& address : source::udp::list_lan_addresses())
    answer.push_back(platform::ip_text(address.address));
  return answer;
}

}  // namespace varnell_core::bridge
