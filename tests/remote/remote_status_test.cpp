/*
 * Checks how a RemoteStatus becomes JSON and when two statuses count as equal. Texts are compared
 * whole, which pins the key order and the nulls along with the values.
 */
#include "remote/remote_status.h"

#include <gtest/gtest.h>

#include "json/json.h"

namespace varnell_core::remote {
namespace {

// Keys come out in alphabetical order, not in the order of the arguments: engineer_status takes
// the state first, yet "state" is printed last. Arguments left out become null, so
// engineer_status("connecting") has null for driver, error and path.
TEST(RemoteStatusJson, EachRoleWithItsKeysInOrder) {
  struct Case {
    RemoteStatus status;
    const char* json;
    const char* why;
  } cases[] = {
      {RemoteStatus{}, R"({"role":"off"})", "off has the role only"},
      {sharing_status("gt7engabc", {}), R"({"code":"gt7engabc","engineers":[],"role":"sharing"})",
       "sharing without engineers: an empty list"},
      {sharing_status("c", {{1, "Ana", "direct"}, {7, "Bo", "relay"}}),
       R"({"code":"c","engineers":[{"id":1,"name":"Ana","path":"direct"},)"
       R"({"id":7,"name":"Bo","path":"relay"}],"role":"sharing"})",
       "engineers in list order, each id, name, path"},
      {engineer_status("connecting"),
       R"({"driver":null,"error":null,"path":null,"role":"engineer","state":"connecting"})",
       "absent texts are null, never missing"},
      {engineer_status("reconnecting", "Kim", "relay", "gaveUp"),
       R"({"driver":"Kim","error":"gaveUp","path":"relay","role":"engineer",)"
       R"("state":"reconnecting"})",
       "every engineer field"},
  };
  for (const Case& c : cases) EXPECT_EQ(json::dump(remote_status_json(c.status)), c.json) << c.why;
}

TEST(RemoteStatusJson, EventTextPutsTheStatusBeforeItsType) {
  EXPECT_EQ(remote_event_text(RemoteStatus{}), R"({"d":{"role":"off"},"t":"remote"})");
  EXPECT_EQ(remote_event_text(engineer_status("connecting")),
            R"({"d":{"driver":null,"error":null,"path":null,"role":"engineer",)"
            R"("state":"connecting"},"t":"remote"})");
}

TEST(RemoteStatusEquality, ComparesTheFieldsOfTheRoleOnly) {
  EXPECT_EQ(sharing_status("a", {{1, "x", "direct"}}), sharing_status("a", {{1, "x", "direct"}}));
  EXPECT_NE(sharing_status("a", {{1, "x", "direct"}}), sharing_status("a", {{1, "x", "relay"}}))
      << "a path change is a new status";
  EXPECT_NE(engineer_status("connected", "D"), engineer_status("connected"))
      << "present and absent texts differ";
  // A sharing field is filled while the role stays off. The comparison has to go by the role
  // before it looks at code, or this leftover would make two off statuses differ.
  RemoteStatus off_with_leftovers;
  off_with_leftovers.code = "left";
  EXPECT_EQ(off_with_leftovers, RemoteStatus{}) << "off has no fields to compare";
  // Even with an empty code and no engineers, sharing differs from off, because the role itself is
  // compared.
  EXPECT_NE(RemoteStatus{}, sharing_status("", {}));
}

}  // namespace
}  // namespace varnell_core::remote
