/*
 * Each request is one MessageWriter chain in wire order: the type byte first, then the fields,
 * then take(), which moves the buffer out.
 */
#include "games/acc_broadcast/acc_requests.h"

#include "games/acc_broadcast/acc_message_bytes.h"

namespace varnell_core::games::acc_broadcast {

std::vector<std::uint8_t> acc_register_request(std::string_view display_name,
                                               std::string_view connection_password) {
  // put() writes as many bytes as its argument's type has: one for the version, four for the
  // interval.
  return MessageWriter(kAccRegister)
      .put(kAccBroadcastProtocolVersion)
      .text(display_name)
      .text(connection_password)
      .put(kAccRealtimeIntervalMs)
      .text("")  // no command password
      .take();
}

std::vector<std::uint8_t> acc_request(std::uint8_t type, std::int32_t connection_id) {
  return MessageWriter(type).put(connection_id).take();
}

}  // namespace varnell_core::games::acc_broadcast
