#include "bridge/method_index.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnell_core::bridge {
namespace {

// Every request name the web interface, the overlay server and the peer link may ask for.
constexpr std::string_view kAllNames[] = {
    "engine_command",
    "log",
    "ranking_pending",
    "ranking_ack",
    "ranking_ack_many",
    "ranking_ack_revocation",
    "ranking_pause_all",
    "ranking_set_local_consent",
    "ranking_reconcile_local_consent",
    "ranking_revocation_generation",
    "ranking_revocation_pending",
    "setup_library",
    "setup_save",
    "setup_update",
    "setup_delete",
    "setup_assign",
    "session_setup",
    "setup_compare",
    "setup_comparison_sessions",
    "multilap_laps",
    "multilap_compare",
    "multilap_channels",
    "corner_progress",
    "compare_laps",
    "training_goals",
    "training_goal_create",
    "training_goal_update",
    "training_goal_delete",
    "training_goal_source",
    "list_sessions",
    "query_sessions",
    "session_catalog",
    "session_metadata",
    "update_session_metadata",
    "delete_session",
    "apply_retention",
    "list_laps",
    "lap_samples",
    "lap_trace",
    "lap_analyses",
    "session_report",
    "session_stints",
    "session_progress",
    "session_race_history",
    "load_app_settings",
    "save_app_settings",
    "load_document",
    "save_document",
    "version_save",
    "version_list",
    "version_load",
    "version_delete",
    "app_info",
    "storage_info",
    "reset_app_data",
    "diagnostic_log",
    "registry",
    "games",
    "local_addresses",
    "export_laps",
    "export_session",
    "import_session",
    "copy_session",
    "export_online_session",
    "track_catalog",
    "track_json",
    "track_map",
    "track_pack_info",
    "track_pack_needs",
    "track_pack_refresh",
    "track_world_info",
    "track_world_refresh",
    "reference_laps",
    "save_reference_lap",
    "rename_reference_lap",
    "delete_reference_lap",
};

TEST(MethodIndex, HoldsExactlyTheSeventySixNames) {
  static_assert(std::size(kAllNames) == 76);
  std::set<std::string_view> expected(std::begin(kAllNames), std::end(kAllNames));
  ASSERT_EQ(expected.size(), 76u);
  std::set<std::string_view> indexed;
  for (const Method& m : all_methods()) indexed.insert(m.name);
  EXPECT_EQ(indexed, expected);
  for (std::string_view name : kAllNames) EXPECT_NE(find_method(name), nullptr) << name;
}

// The program's own tables: a family that repeats another's name, or a name out of 3..31
// bytes, fails here with that name instead of stopping the program at its first request.
TEST(MethodIndex, EveryFamilyJoinsIntoOneIndex) {
  const auto joined = make_method_index(method_families());
  ASSERT_TRUE(joined) << joined.error();
  ASSERT_EQ(joined->methods().size(), all_methods().size());
  for (std::size_t i = 0; i < all_methods().size(); ++i) {
    EXPECT_EQ(joined->methods()[i].name, all_methods()[i].name);
    EXPECT_EQ(find_method(all_methods()[i].name), &all_methods()[i]);
  }
}

// The lists of the other callers, as the overlay server and the peer link will read them
// off the rows: a name missing here is refused to that caller, one too many is let through.
// The overlay pages' reading methods reach the core; their writes and logs succeed unseen.
const std::map<std::string_view, Overlay> kOverlayRows = {
    {"games", Overlay::Forwarded},
    {"registry", Overlay::Forwarded},
    {"app_info", Overlay::Forwarded},
    {"track_map", Overlay::Forwarded},
    {"load_document", Overlay::Forwarded},
    {"load_app_settings", Overlay::Forwarded},
    {"log", Overlay::WithoutEffect},
    {"save_document", Overlay::WithoutEffect},
    {"save_app_settings", Overlay::WithoutEffect},
};
constexpr std::string_view kEngineerNames[] = {
    "engine_command",
    "load_document",
    "save_document",
    "version_list",
    "version_load",
    "list_sessions",
    "query_sessions",
    "session_catalog",
    "session_metadata",
    "session_progress",
    "corner_progress",
    "list_laps",
    "lap_samples",
    "lap_trace",
    "lap_analyses",
    "session_stints",
    "session_report",
    "training_goals",
    "setup_library",
    "setup_comparison_sessions",
    "setup_compare",
    "multilap_compare",
    "multilap_laps",
    "multilap_channels",
    "session_setup",
    "training_goal_source",
    "export_session",
    "export_laps",
    "compare_laps",
    "reference_laps",
    "session_race_history",
    "track_json",
    "track_map",
};

// The core's rows that would change this app's own data under a followed driver's (the four
// backup methods of the shell make the list's 20).
constexpr std::string_view kRefusedWhileFollowing[] = {
    "setup_save",
    "setup_update",
    "setup_delete",
    "setup_assign",
    "version_save",
    "version_delete",
    "delete_session",
    "import_session",
    "update_session_metadata",
    "export_online_session",
    "save_reference_lap",
    "rename_reference_lap",
    "delete_reference_lap",
    "training_goal_create",
    "training_goal_update",
    "training_goal_delete",
};

// Every core row runs on the request's worker under a write permit; only the rows that write
// this app's own data are refused while following, and none of them is an engineer's; only
// engine_command has a path check and only the two saves a "synced" event.
TEST(MethodIndex, EveryRowDeclaresItsMarks) {
  static_assert(std::size(kEngineerNames) == 33);
  static_assert(std::size(kRefusedWhileFollowing) == 16);
  const std::set<std::string_view> engineer(std::begin(kEngineerNames), std::end(kEngineerNames));
  const std::set<std::string_view> refused(std::begin(kRefusedWhileFollowing),
                                           std::end(kRefusedWhileFollowing));
  std::map<std::string_view, Overlay> marked_overlay;
  std::set<std::string_view> marked_engineer;
  std::size_t marked_refused = 0;
  for (const Method& m : all_methods()) {
    EXPECT_EQ(m.marks.pool, Pool::Worker) << m.name;
    EXPECT_EQ(m.marks.gate, Gate::Permit) << m.name;
    EXPECT_EQ(m.marks.while_following, !refused.contains(m.name)) << m.name;
    if (!m.marks.while_following) {
      EXPECT_FALSE(m.marks.from_engineer) << m.name;
      ++marked_refused;
    }
    EXPECT_EQ(m.marks.paths,
              m.name == "engine_command" ? PathPolicy::EngineCommand : PathPolicy::None)
        << m.name;
    const Synced synced = m.name == "save_document"       ? Synced::Document
                          : m.name == "save_app_settings" ? Synced::Settings
                                                          : Synced::None;
    EXPECT_EQ(m.marks.synced, synced) << m.name;
    if (m.marks.overlay != Overlay::Refused) marked_overlay.emplace(m.name, m.marks.overlay);
    if (m.marks.from_engineer) marked_engineer.insert(m.name);
  }
  EXPECT_EQ(marked_overlay, kOverlayRows);
  EXPECT_EQ(marked_engineer, engineer);
  EXPECT_EQ(marked_refused, refused.size());
}

Result<json::Value> answer_nothing(const Request&) { return json::Value(nullptr); }

TEST(MethodIndex, RefusesANameGivenTwiceOrOfTheWrongLength) {
  constexpr Method kGood[] = {{"abc", answer_nothing},
                              {"abcdefghijklmnopqrstuvwxyz01234", answer_nothing}};
  constexpr Method kTwiceInOne[] = {{"same", answer_nothing}, {"same", answer_nothing}};
  constexpr Method kAgain[] = {{"abc", answer_nothing}};
  constexpr Method kShort[] = {{"ab", answer_nothing}};
  constexpr Method kLong[] = {{"abcdefghijklmnopqrstuvwxyz012345", answer_nothing}};
  constexpr Method kEmpty[] = {{"", answer_nothing}};
  struct Case {
    std::vector<std::span<const Method>> families;
    std::string error;
    const char* why;
  };
  const Case cases[] = {
      {{kGood, kTwiceInOne}, "request method registered twice: same", "twice in one family"},
      {{kGood, kAgain}, "request method registered twice: abc", "once in each of two families"},
      {{kGood, kShort}, "request method name must have 3 to 31 bytes: ab", "2 bytes"},
      {{kLong, kGood},
       "request method name must have 3 to 31 bytes: abcdefghijklmnopqrstuvwxyz012345",
       "32 bytes"},
      {{kEmpty}, "request method name must have 3 to 31 bytes: ", "no name"},
  };
  for (const Case& c : cases) {
    const auto joined = make_method_index(c.families);
    ASSERT_FALSE(joined) << c.why;
    EXPECT_EQ(joined.error(), c.error) << c.why;
  }
  EXPECT_TRUE(make_method_index(std::vector<std::span<const Method>>{kGood}));
}

}  // namespace
}  // namespace varnell_core::bridge
