#pragma once

#include <filesystem>
#include <string_view>

#include "bridge/bridge.h"
#include "json/json.h"

// The bridge tests' calls into one data folder, with no engine behind the bridge.
namespace varnell_test {

inline varnell_core::bridge::BridgeOutcome call_in(std::string_view method,
                                                   const varnell_core::json::Value& params,
                                                   const std::filesystem::path& data_dir) {
  return varnell_core::bridge::bridge_call(method, params, data_dir,
                                           varnell_core::bridge::CommandSink{});
}

// The same with the params written as JSON text (a test's own, so it parses).
inline varnell_core::bridge::BridgeOutcome call_text_in(std::string_view method,
                                                        std::string_view params,
                                                        const std::filesystem::path& data_dir) {
  return call_in(method, varnell_core::json::parse(params).value(), data_dir);
}

}  // namespace varnell_test
