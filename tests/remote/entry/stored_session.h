#pragma once

// A data directory whose library holds one finished session of one clean lap, and that
// session's file text as export_session gives it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bridge/bridge.h"
#include "storage/laps/lap_fixtures.h"
#include "storage/laps/stored_laps.h"

namespace varnell_test::entry {

inline void store_one_session(const std::filesystem::path& dir, const std::string& id) {
  using namespace varnell_test::laps;
  auto db = open_db(dir);
  rankable_session(db, id);
  const auto samples = straight_samples(40);
  ASSERT_TRUE(varnell_core::storage::laps::store_lap(
      db, id, clean_lap("a", 1, 90'000), 1, std::span<const model::LapSample>(samples),
      std::pair{trace_of(40), varnell_core::analysis::LapAnalysis{}}));
  ASSERT_TRUE(sdb::close_session(db, id));
}

inline std::string exported_session(const std::filesystem::path& dir, const std::string& id) {
  namespace bridge = varnell_core::bridge;
  const auto answer =
      bridge::bridge_call("export_session", {{"sessionId", id}}, dir, bridge::CommandSink{});
  EXPECT_EQ(answer.kind, bridge::BridgeOutcome::Kind::Value) << answer.error;
  return answer.kind == bridge::BridgeOutcome::Kind::Value ? answer.value.get<std::string>() : "";
}

}  // namespace varnell_test::entry
