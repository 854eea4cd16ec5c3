/*
 * Checks the dashboard file name of each id that all_game_ids() returns; the expected names are
 * matched by position, so the table has to follow the order of that list.
 */
#include "documents/dashboard_file_name.h"

#include <gtest/gtest.h>

namespace varnell_core::documents {
namespace {

TEST(DashboardFileName, BareForGt7AndSuffixedForTheOtherNine) {
  const std::string expected[] = {
      "dashboard.json",     "dashboard-f1.json",     "dashboard-forza.json", "dashboard-fh.json",
      "dashboard-ac.json",  "dashboard-acc.json",    "dashboard-acevo.json", "dashboard-ams2.json",
      "dashboard-lmu.json", "dashboard-iracing.json"};
  const auto games = model::all_game_ids();
  for (std::size_t i = 0; i < games.size(); ++i)
    EXPECT_EQ(dashboard_file_name(games[i]), expected[i]);
}

}  // namespace
}  // namespace varnell_core::documents
