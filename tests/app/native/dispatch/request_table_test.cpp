#include "app/native/dispatch/request_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/lib/requests/native_row.h"
#include "bridge/method_index.h"
#include "bridge/request.h"

namespace varnell_app::native::dispatch {
namespace {

namespace bridge = varnell_core::bridge;
using bridge::Gate;
using bridge::Pool;
using varnell_app::lib::requests::NativeRow;

// What each of the shell's rows declares. A row whose pool is wrong holds a worker through a
// dialog or a network wait; one whose gate is wrong writes during a restore or is refused
// while one runs; one allowed while following changes this app's data under the driver's.
struct Expected {
  std::string_view family;
  Pool pool;
  Gate gate;
  bool while_following = true;
};

const std::map<std::string_view, Expected, std::less<>> kShellRows = {
    {"frame_ack", {"shell", Pool::Worker, Gate::None}},
    {"flushed", {"shell", Pool::Worker, Gate::None}},
    {"open_window", {"shell", Pool::Worker, Gate::Permit}},
    {"list_windows", {"shell", Pool::Worker, Gate::Permit}},
    {"set_fullscreen", {"shell", Pool::Worker, Gate::Permit}},
    {"is_fullscreen", {"shell", Pool::Worker, Gate::Permit}},
    {"list_monitors", {"shell", Pool::Worker, Gate::Permit}},
    {"keep_awake", {"shell", Pool::Worker, Gate::Permit}},
    {"set_immersive", {"shell", Pool::Worker, Gate::Permit}},
    {"ensure_microphone", {"shell", Pool::Blocking, Gate::Permit}},
    {"ensure_local_network", {"shell", Pool::Blocking, Gate::Permit}},
    {"overlay_start", {"shell", Pool::Worker, Gate::Permit}},
    {"overlay_stop", {"shell", Pool::Worker, Gate::Permit}},
    {"overlay_status", {"shell", Pool::Worker, Gate::Permit}},
    {"deployment_info", {"shell", Pool::Worker, Gate::Permit}},
    {"updater_status", {"updater", Pool::Blocking, Gate::None}},
    {"updater_check", {"updater", Pool::Blocking, Gate::None}},
    {"updater_apply", {"updater", Pool::Blocking, Gate::None}},
    {"updater_restart", {"updater", Pool::Blocking, Gate::None}},
    {"remote_status", {"remote", Pool::Blocking, Gate::Permit}},
    {"remote_share_start", {"remote", Pool::Blocking, Gate::Permit}},
    {"remote_share_stop", {"remote", Pool::Blocking, Gate::Permit}},
    {"remote_connect", {"remote", Pool::Blocking, Gate::Permit}},
    {"remote_disconnect", {"remote", Pool::Blocking, Gate::Permit}},
    {"remote_driver_state", {"remote", Pool::Blocking, Gate::Permit}},
    {"remote_sync_source", {"remote", Pool::Blocking, Gate::Permit}},
    {"copy_synced_session", {"remote", Pool::Blocking, Gate::Permit}},
    {"backup_export", {"backup", Pool::Blocking, Gate::Exclusive, false}},
    {"backup_preview", {"backup", Pool::Blocking, Gate::Exclusive, false}},
    {"backup_restore", {"backup", Pool::Blocking, Gate::Exclusive, false}},
    {"backup_discard", {"backup", Pool::Worker, Gate::Exclusive, false}},
    {"pick_open_path", {"files", Pool::Blocking, Gate::Permit}},
    {"open_recording", {"files", Pool::Blocking, Gate::Permit}},
    {"save_text_file", {"files", Pool::Blocking, Gate::Permit}},
    {"read_text_file", {"files", Pool::Blocking, Gate::Permit}},
    {"write_text_file", {"files", Pool::Blocking, Gate::Permit}},
    {"open_online", {"links", Pool::Worker, Gate::Permit}},
    {"open_bug_report", {"links", Pool::Worker, Gate::Permit}},
    {"open_support", {"links", Pool::Worker, Gate::Permit}},
    {"open_mic_settings", {"links", Pool::Worker, Gate::Permit}},
    {"notify", {"links", Pool::Worker, Gate::Permit}},
    {"notify_permission", {"links", Pool::Worker, Gate::Permit}},
    {"max_status", {"max", Pool::Worker, Gate::Permit}},
    {"max_prepare", {"max", Pool::Worker, Gate::Permit}},
    {"max_config", {"max", Pool::Worker, Gate::Permit}},
    {"max_audio", {"max", Pool::Blocking, Gate::Permit}},
    {"overlay_show", {"overlay", Pool::Worker, Gate::Permit}},
    {"overlay_edit", {"overlay", Pool::Worker, Gate::Permit}},
    {"overlay_state", {"overlay", Pool::Worker, Gate::Permit}},
    {"overlay_shortcuts", {"overlay", Pool::Worker, Gate::Permit}},
    {"discord_status", {"discord", Pool::Blocking, Gate::Permit}},
    {"discord_enable", {"discord", Pool::Blocking, Gate::Permit}},
    {"discord_volume", {"discord", Pool::Blocking, Gate::Permit}},
    {"discord_save", {"discord", Pool::Blocking, Gate::Permit}},
    {"discord_test", {"discord", Pool::Blocking, Gate::Permit}},
    {"discord_forget", {"discord", Pool::Blocking, Gate::Permit}},
    {"discord_open", {"discord", Pool::Blocking, Gate::Permit}},
};

// Every row of the table once: the core's and the shell's, each name found as itself.
TEST(RequestTable, EveryRowOnce) {
  const auto joined = join_request_table(shell_families());
  ASSERT_TRUE(joined) << joined.error();
  EXPECT_EQ(all_requests().size(), bridge::all_methods().size() + kShellRows.size());
  std::set<std::string_view> names;
  for (const RequestRow& row : all_requests()) {
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    EXPECT_EQ(find_request(row.name), &row) << row.name;
  }
  EXPECT_EQ(joined->methods().size(), all_requests().size());
}

// Every family is in the table: the core's rows run by the core request entry, the shell's
// with exactly one handler of their own.
TEST(RequestTable, EveryFamilyIsPresent) {
  std::vector<std::string_view> families;
  for (const RequestFamily& family : shell_families()) {
    families.push_back(family.name);
    EXPECT_FALSE(family.rows.empty()) << family.name;
  }
  EXPECT_EQ(families,
            (std::vector<std::string_view>{"shell", "updater", "remote", "backup", "files", "links",
                                           "max", "overlay", "discord"}));
  std::size_t core_rows = 0;
  for (const RequestRow& row : all_requests()) {
    ASSERT_NE(row.core == nullptr, row.native == nullptr) << row.name;
    if (row.core) {
      ++core_rows;
      EXPECT_EQ(row.family, "core") << row.name;
      EXPECT_EQ(bridge::find_method(row.name), row.core) << row.name;
      EXPECT_EQ(row.marks, row.core->marks) << row.name;
      continue;
    }
    const NativeRow& native = *row.native;
    EXPECT_EQ((native.sync != nullptr) + (native.task != nullptr) + (native.max != nullptr), 1)
        << row.name;
    EXPECT_EQ(row.marks, native.marks) << row.name;
  }
  EXPECT_EQ(core_rows, bridge::all_methods().size());
}

TEST(RequestTable, EveryShellRowDeclaresItsPoolAndGate) {
  std::set<std::string_view> seen;
  for (const RequestRow& row : all_requests()) {
    if (row.core) continue;
    const auto expected = kShellRows.find(row.name);
    ASSERT_NE(expected, kShellRows.end()) << row.name << ": a row the test does not know";
    seen.insert(row.name);
    EXPECT_EQ(row.family, expected->second.family) << row.name;
    EXPECT_EQ(row.marks.pool, expected->second.pool) << row.name;
    EXPECT_EQ(row.marks.gate, expected->second.gate) << row.name;
    EXPECT_EQ(row.marks.while_following, expected->second.while_following) << row.name;
    EXPECT_EQ(row.marks.paths, bridge::PathPolicy::None) << row.name;
    EXPECT_EQ(row.marks.synced, bridge::Synced::None) << row.name;
    EXPECT_FALSE(row.marks.from_engineer) << row.name;
    EXPECT_EQ(row.marks.overlay,
              row.name == "frame_ack" ? bridge::Overlay::WithoutEffect : bridge::Overlay::Refused)
        << row.name;
  }
  EXPECT_EQ(seen.size(), kShellRows.size());
}

// The rows refused while following: the writes of this app's own setups, dashboard versions,
// sessions, reference laps and training goals, the online export and the backup methods. One
// more or one fewer changes what a followed driver's engineer may do to its own library.
TEST(RequestTable, TwentyRowsAreRefusedWhileFollowing) {
  const std::set<std::string_view> expected = {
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
      "backup_export",
      "backup_preview",
      "backup_restore",
      "backup_discard",
  };
  const auto refused = following_refused_methods();
  EXPECT_EQ(std::set<std::string_view>(refused.begin(), refused.end()), expected);
  EXPECT_EQ(refused.size(), 20u);
}

// A name no row holds is not found (the router answers "unknown request: NAME"), compared
// byte for byte; one that begins "updater_" finds the updater's catch-all, before the gate, and
// one that begins "discord_" the Discord family's, which refuses it by name.
TEST(RequestTable, UnknownNamesFindNoRow) {
  for (const char* name : {"no_such_method", "List_sessions", "list_sessions ", "max", "discord",
                           "Discord_status", "remote_nope", ""})
    EXPECT_EQ(find_request(name), nullptr) << name;
  for (const char* name : {"discord_", "discord_stop", "discord_status "}) {
    const RequestRow* discord = find_request(name);
    ASSERT_NE(discord, nullptr) << name;
    EXPECT_EQ(discord->family, "discord") << name;
    EXPECT_EQ(discord->marks, find_request("discord_status")->marks) << name;
    EXPECT_EQ(discord->native->sync, find_request("discord_status")->native->sync) << name;
  }
  const RequestRow* updater = find_request("updater_nope");
  ASSERT_NE(updater, nullptr);
  EXPECT_EQ(updater->family, "updater");
  EXPECT_EQ(updater->marks.gate, Gate::None);
  EXPECT_EQ(updater->native->sync, find_request("updater_status")->native->sync);
}

varnell_core::bridge::BridgeOutcome answer_nothing(const varnell_app::lib::requests::NativeCall&) {
  return varnell_core::bridge::BridgeOutcome::answer(nullptr);
}

// A family that repeats a core name, or another family's, fails the table with that name.
TEST(RequestTable, ANameTwiceAcrossFamiliesFails) {
  constexpr NativeRow kCoreName[] = {
      {.name = "list_sessions", .marks = {}, .sync = answer_nothing}};
  constexpr NativeRow kOne[] = {{.name = "same_name", .marks = {}, .sync = answer_nothing}};
  constexpr NativeRow kShort[] = {{.name = "ab", .marks = {}, .sync = answer_nothing}};
  const struct {
    std::vector<RequestFamily> families;
    const char* error;
  } cases[] = {
      {{{"a", kCoreName}}, "request method registered twice: list_sessions"},
      {{{"a", kOne}, {"b", kOne}}, "request method registered twice: same_name"},
      {{{"a", kShort}}, "request method name must have 3 to 31 bytes: ab"},
  };
  for (const auto& c : cases) {
    const auto joined = join_request_table(c.families);
    ASSERT_FALSE(joined) << c.error;
    EXPECT_EQ(joined.error(), c.error);
  }
}

}  // namespace
}  // namespace varnell_app::native::dispatch
