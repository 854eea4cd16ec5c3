// Any text a page sends over the overlay's WebSocket, through answer_overlay_request with a
// fake request link: exactly one reply, compact JSON with its keys in byte order (the kit's own
// writing of it is the same text), "t" "reply", the request's id echoed, "ok" with "result" or
// "error", the link asked at most once and only for a forwarded method, with the params whole.
#include <cstdint>
#include <string>
#include <string_view>

#include "json/json.h"
#include "overlay/overlay_ws.h"

namespace json = varnell_core::json;
namespace overlay = varnell_core::overlay;
namespace bridge = varnell_core::bridge;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view message(reinterpret_cast<const char*>(data), size);
  int calls = 0;
  std::string asked;
  const overlay::RequestLink link = [&](std::string_view method, const json::Value& params) {
    ++calls;
    asked = std::string(method);
    if (method == "games") return bridge::BridgeOutcome::answer(params);
    if (method == "registry") return bridge::BridgeOutcome::failure(json::dump(params));
    return bridge::BridgeOutcome::not_handled();
  };
  const std::string reply = overlay::answer_overlay_request(message, link);

  auto parsed = json::parse(reply);
  if (!parsed || !parsed->is_object()) __builtin_trap();
  if (json::dump(*parsed) != reply) __builtin_trap();  // compact, keys sorted
  const json::Value& out = *parsed;
  if (out.size() != 4 || !out.contains("t") || out["t"] != "reply") __builtin_trap();
  if (!out.contains("id") || !out.contains("ok") || !out["ok"].is_boolean()) __builtin_trap();
  const bool ok = out["ok"].get<bool>();
  if (ok != out.contains("result") || ok == out.contains("error")) __builtin_trap();
  if (!ok && !out["error"].is_string()) __builtin_trap();

  // What the request said, read the way the overlay reads it.
  auto request = json::parse(message);
  json::Value id;
  std::string method;
  json::Value params = json::Value::object();
  if (request && request->is_object()) {
    if (request->contains("id")) id = (*request)["id"];
    if (request->contains("method") && (*request)["method"].is_string())
      method = (*request)["method"].get<std::string>();
    if (request->contains("params")) params = (*request)["params"];
  }
  if (json::dump(out["id"]) != json::dump(id)) __builtin_trap();
  const bridge::Overlay use = overlay::overlay_method_use(method);
  if (calls != (use == bridge::Overlay::Forwarded ? 1 : 0)) __builtin_trap();
  if (calls == 1 && asked != method) __builtin_trap();
  switch (use) {
    case bridge::Overlay::Refused:
      if (ok || out["error"] != method + " is not available in the overlay") __builtin_trap();
      break;
    case bridge::Overlay::WithoutEffect:
      if (!ok || !out["result"].is_null()) __builtin_trap();
      break;
    case bridge::Overlay::Forwarded:
      if (method == "games") {
        if (!ok || json::dump(out["result"]) != json::dump(params)) __builtin_trap();
      } else if (method == "registry") {
        if (ok || out["error"] != json::dump(params)) __builtin_trap();
      } else if (ok || out["error"] != "unavailable") {
        __builtin_trap();
      }
      break;
  }
  return 0;
}
