#pragma once

// The program tests' shared fixture: the desktop program of this build folder, the private X
// display every case needs, and the program's printed lines read as JSON.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/json.h"
#include "support/paths.h"
#include "support/x_display.h"

namespace varnell_program_test {

// The desktop program of this build folder.
inline std::string program() { return (varnell_test::binary_dir() / "app" / "varnell").string(); }

// The lines the program printed, each parsed.
inline std::vector<varnell_core::json::Value> lines_of(const std::string& out) {
  std::vector<varnell_core::json::Value> lines;
  std::size_t at = 0;
  while (at < out.size()) {
    const auto end = std::min(out.find('\n', at), out.size());
    if (auto line = varnell_core::json::parse(out.substr(at, end - at)))
      lines.push_back(std::move(*line));
    at = end + 1;
  }
  return lines;
}

// The last page value the drive printed, if any.
inline std::optional<varnell_core::json::Value> last_value(const std::string& out) {
  std::optional<varnell_core::json::Value> value;
  for (auto& line : lines_of(out))
    if (line.contains("value")) value = line.at("value");
  return value;
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(varnell_test::shared_x_display().error().empty())
        << varnell_test::shared_x_display().error();
  }

  static std::vector<varnell_core::json::Value> lines_of(const std::string& out) {
    return varnell_program_test::lines_of(out);
  }

  varnell_test::TempDir temp_;
  const std::filesystem::path dir_ = temp_.path();
};

}  // namespace varnell_program_test
