#pragma once

// The input of the request targets that first rewrite one stored value of their database:
// byte 0 picks the method, byte 1 the rewrite statement (?1 takes the stored value as TEXT,
// ?2 as BLOB), then the params as JSON text (a text that does not parse is passed as a JSON
// string), a NUL byte and the stored value.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "bridge/bridge.h"
#include "json/json.h"
#include "storage/db/sqlite.h"

namespace varnell_fuzz {

inline void run_rewrite_input(varnell_core::storage::db::Connection& db,
                              std::span<const std::string_view> methods,
                              std::span<const char* const> rewrites,
                              const std::filesystem::path& data_dir, const std::uint8_t* data,
                              std::size_t size) {
  namespace json = varnell_core::json;
  namespace bridge = varnell_core::bridge;
  if (size < 2) return;
  const std::string_view method = methods[data[0] % methods.size()];
  const char* rewrite = rewrites[data[1] % rewrites.size()];
  const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::size_t nul = rest.find('\0');
  const std::string_view params_text = rest.substr(0, nul);
  const std::string_view stored = nul == std::string_view::npos ? "" : rest.substr(nul + 1);

  // A value the schema refuses (a `data` text that is no JSON) leaves the previous one.
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(stored.data()),
                                            stored.size());
  (void)db.execute(rewrite, stored, bytes);

  auto parsed = json::parse(params_text);
  const json::Value params =
      parsed ? std::move(parsed).value() : json::Value(std::string(params_text));
  const auto outcome = bridge::bridge_call(method, params, data_dir, {});
  if (outcome.kind == bridge::BridgeOutcome::Kind::Value) (void)json::dump(outcome.value);
}

}  // namespace varnell_fuzz
