/*
 * Checks that the local_addresses request prints a JSON array of dotted IPv4 texts; an empty array
 * passes too.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "json/json.h"
#include "support/run_command.h"

namespace {

TEST(DevtoolsRequestLocalAddresses, PrintsAJsonArrayOfIpv4Texts) {
  const auto result = varnell_test::run_devtools({"request", "local_addresses"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const auto answer = nlohmann::json::parse(result.out);
  ASSERT_TRUE(answer.is_array());
  for (const auto& text : answer) {
    ASSERT_TRUE(text.is_string());
    int a = -1, b = -1, c = -1, d = -1;
    char rest = 0;
    EXPECT_EQ(std::sscanf(text.get<std::string>().c_str(), "%d.%d.%d.%d%c", &a, &b, &c, &d, &rest),
              4)
        << text;
  }
}

}  // namespace
