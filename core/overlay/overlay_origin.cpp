/*
 * Reduces a page's Origin header to a value of visible bytes or none, compares it with the origins
 * the page may have, and words the log line for a refusal.
 */
#include <string>

#include "overlay/overlay_ws.h"

namespace varnell_core::overlay {

std::optional<std::string_view> visible_origin(std::optional<std::string_view> header_value) {
  if (!header_value) return std::nullopt;
  for (const char c : *header_value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 32 || byte > 126)) return std::nullopt;
  }
  return header_value;
}

bool overlay_origin_allowed(std::optional<std::string_view> origin, std::uint16_t port,
                            const OverlayAccess* access) {
  if (!origin) return false;
  // A page of another site carries its own origin here, whatever name it reached us by.
  if (access) return origin->starts_with("http://") && origin->substr(7) == access->host;
  const std::string port_text = std::to_string(port);
  return *origin == "http://127.0.0.1:" + port_text || *origin == "http://localhost:" + port_text;
}

std::string origin_refusal_line(std::optional<std::string_view> origin) {
  std::string line(kOriginRefusedLog);
  if (!origin) return line.append("None");
  line.append("Some(\"");
  for (const char c : *origin) {
    if (c == '"' || c == '\\') {
      line.push_back('\\');
      line.push_back(c);
    } else if (c == '\t') {
      // The only control byte visible_origin lets through, so no other needs an escape.
      line.append("\\t");
    } else {
      line.push_back(c);
    }
  }
  return line.append("\")");
}

}  // namespace varnell_core::overlay
