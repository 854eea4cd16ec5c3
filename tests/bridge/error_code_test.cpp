/*
 * Checks how the text of a failed request becomes the error code in its reply. The first test runs
 * real requests and passes their messages through fail and bridge_reply_text, the second gives
 * messages straight to error_code_of, and the last checks the reply's JSON form. The code is
 * worked out from the message alone, so rewording a message elsewhere can change the code a caller
 * sees.
 */
#include "bridge/error_code.h"

#include <gtest/gtest.h>

#include <string>

#include "bridge/bridge.h"
#include "bridge/bridge_calls.h"
#include "support/paths.h"

namespace varnell_core::bridge {
namespace {

using Kind = BridgeOutcome::Kind;

// Pastes both texts in unescaped, so it suits only messages without quotes, backslashes or control
// characters. The comparison is on the whole string, so code must come before message.
std::string error_reply(std::string_view code, std::string_view message) {
  return R"({"error":{"code":")" + std::string(code) + R"(","message":")" + std::string(message) +
         R"("}})";
}

// Failed requests through the core's entry, as the desktop bridge answers them: each with its
// code, the message the request's own text byte for byte.
TEST(RequestError, FailedRequestsAnswerTheirCodeWithTheirOwnText) {
  // Nothing is stored here beforehand, so lookups such as setup id 5 have nothing to find.
  varnell_test::TempDir dir;
  const struct {
    const char* method;
    const char* params;
    const char* code;
    const char* message;
  } cases[] = {
      {"track_json", R"({"game":"gt7","id":"zz"})", "notFound", "track not found"},
      {"update_session_metadata", R"({"sessionId":"nope","name":"x"})", "notFound",
       "session not found"},
      {"setup_delete", R"({"id":5})", "notFound", "setup not found"},
      {"ranking_ack", "{}", "badParams", "missing or invalid driverId"},
      {"save_reference_lap", R"({"lapId":"x"})", "badParams", "missing sessionId"},
      {"track_pack_refresh", R"({"game":7})", "failed", "the track list could not be read"},
  };
  for (const auto& c : cases) {
    const BridgeOutcome outcome = varnell_test::call_text_in(c.method, c.params, dir.path());
    ASSERT_EQ(outcome.kind, Kind::Error) << c.method;
    EXPECT_EQ(outcome.error, c.message) << c.method;
    EXPECT_EQ(bridge_reply_text(fail(outcome.error)), error_reply(c.code, c.message)) << c.method;
  }
}

// The shell's own refusals, the texts its router, gate and families answer with.
TEST(RequestError, TheShellsRefusalsHaveTheirCodes) {
  // Different wordings may share a code: the bare notWhileFollowing and the backup sentence both
  // give NotWhileFollowing. Texts without a known wording, such as "no answer" or the empty one,
  // give Failed.
  const struct {
    const char* message;
    ErrorCode code;
  } cases[] = {
      {"unknown request: no_such_method", ErrorCode::UnknownRequest},
      {"notWhileFollowing", ErrorCode::NotWhileFollowing},
      {"backup unavailable while following a driver", ErrorCode::NotWhileFollowing},
      {"app data is being updated", ErrorCode::Busy},
      {"a data operation is already running", ErrorCode::Busy},
      {"An update operation is already running", ErrorCode::Busy},
      {"a window is closing", ErrorCode::Busy},
      {"file access denied: choose the file in the dialog", ErrorCode::Denied},
      {"missing field `id`", ErrorCode::BadParams},
      {"invalid type: string \"x\", expected u32", ErrorCode::BadParams},
      {"invalid command: unknown variant `nope`", ErrorCode::BadParams},
      {"invalid bridge message", ErrorCode::BadParams},
      {"Automatic updates are unavailable for this build", ErrorCode::Unavailable},
      {"overlay server unavailable", ErrorCode::Unavailable},
      {"no opener on this system", ErrorCode::Unavailable},
      {"saved reference not found", ErrorCode::NotFound},
      {"no answer", ErrorCode::Failed},
      {"", ErrorCode::Failed},
  };
  for (const auto& c : cases) EXPECT_EQ(error_code_of(c.message), c.code) << c.message;
}

TEST(RequestError, AnAnswerIsItsValueAndAMessageIsEscaped) {
  // A string answer counts as finished JSON and is embedded as it stands: {"a":1} becomes an
  // object under value, not a quoted string.
  EXPECT_EQ(bridge_reply_text(std::string(R"({"a":1})")), R"({"value":{"a":1}})");
  // The quotes and the line break do not hinder the match on "not found", and both leave the reply
  // escaped.
  EXPECT_EQ(bridge_reply_text(fail("a \"quoted\"\nline not found")),
            R"({"error":{"code":"notFound","message":"a \"quoted\"\nline not found"}})");
}

}  // namespace
}  // namespace varnell_core::bridge
