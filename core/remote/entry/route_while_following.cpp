/*
 * Decides from one read of the following flag and the method name whether a request is forwarded,
 * refused or handed back to the caller. The flag is only a first look: it can change right after,
 * and forward_to_driver has its own answer for a mode that is no longer following.
 */
#include "remote/entry/route_while_following.h"

#include "json/json.h"
#include "remote/remote_link.h"
#include "remote/share/engineer_allow_list.h"

namespace varnell_core::remote::entry {

RemoteAnswer route_while_following(RemoteLink& link, std::string_view method,
                                   bool allowed_while_following, const json::Value& params) {
  const bool following = link.following.load();
  if (following) {
    // Looked at before the row's permission, so an engineer method goes to the driver even when
    // allowed_while_following is false.
    if (share::engineer_method_allowed(method)) return forward_to_driver(link, method, params);
    if (!allowed_while_following) return RemoteAnswer::failure(std::string(kNotWhileFollowing));
    return RemoteAnswer::not_handled();
  }
  if (method == share::kRemoteMessage || method == share::kRemoteScreen)
    return RemoteAnswer::failure(std::string(kNotConnectedToDriver));
  return RemoteAnswer::not_handled();
}

std::string engineer_request_text(std::uint64_t id, std::string_view method,
                                  const json::Value& params) {
  json::Writer w;
  w.begin_object().key("id").uinteger(id).key("method").string(method).key("params").value(params);
  return w.end_object().take();
}

}  // namespace varnell_core::remote::entry
