#pragma once

// The bodies of Discord's answers as the bot reads them: pure functions over the bytes. A body
// that is not UTF-8 is "response body is not a utf-8 valid string"; one that is not the
// object asked for (a key given twice, a known key of the wrong type, a required key missing,
// anything but white space after the value, an id that is not a decimal text of a non-zero
// 64-bit number) is "failed to deserialize response body". Keys the bot does not read are
// skipped.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace varnell_discord::rest {

inline constexpr std::string_view kNotUtf8 = "response body is not a utf-8 valid string";
inline constexpr std::string_view kNotDecoded = "failed to deserialize response body";

// The application object of "applications/@me": its id and name (required), the id of its
// owner user (`owner`, a user object with an `id`) and of its team's owner (`team`'s
// `owner_user_id`), each optional (null counts as absent).
struct ApplicationBody {
  std::uint64_t id = 0;
  std::string name;
  std::optional<std::uint64_t> owner_id;
  std::optional<std::uint64_t> team_owner_id;
};

// The user object of "users/@me": "id", "username", "discriminator" and "mfa_enabled" are
// required.
struct CurrentUser {
  std::uint64_t id = 0;
  std::string username;
  std::string discriminator;
  bool mfa_enabled = false;
};

varnell_core::Result<ApplicationBody> read_application_body(std::string_view body);
varnell_core::Result<CurrentUser> read_current_user(std::string_view body);

// Whether a failed answer's body is Discord's error object: an object with an integer
// `code` and a text `message`.
bool is_discord_error_object(std::string_view body);

// The one-line text of an answer with a status other than 2xx: "response error: status code
// N, error: BODY" for Discord's error object (the body as text, invalid UTF-8 replaced), else
// "response body couldn't be deserialized: " and the body (as text when it is UTF-8, else as
// the list of its byte values, "[1, 255]").
std::string failed_answer_text(unsigned status, std::string_view body);

}  // namespace varnell_discord::rest
