#pragma once

// A page's value in a window test: EXPR awaited in the page, its JSON text or "error: …",
// "timeout" when the page gave nothing within 20 s. On the GUI thread.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "app/desktop/desktop.h"

namespace varnell_test {

inline std::string evaluate_in_page(varnell_app::desktop::Application& app,
                                    varnell_app::desktop::WebWindow& window,
                                    const std::string& expression) {
  std::optional<std::string> out;
  window.evaluate(expression, [&out](varnell_core::Result<std::string> value) {
    out = value ? *value : "error: " + value.error();
  });
  EXPECT_TRUE(app.run_until([&] { return out.has_value(); }, std::chrono::seconds(20)))
      << expression;
  return out.value_or("timeout");
}

}  // namespace varnell_test
