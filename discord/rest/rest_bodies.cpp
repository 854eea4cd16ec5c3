/*
 * Turns the bytes of a REST answer into typed values or into an error text. Both body readers pass
 * through one template, which checks the encoding, runs an object reader over the JSON tree and
 * reduces a failure to one of two fixed texts. Answers with a failing status take another path:
 * they are tested for the error object's shape and then quoted whole in the message. Nothing here
 * keeps state between calls.
 */
#include "discord/rest/rest_bodies.h"

#include <array>
#include <charconv>

#include "codec/utf8.h"
#include "json/json.h"
#include "util/unicode.h"

namespace varnell_discord::rest {

namespace json = varnell_core::json;
using varnell_core::fail;

namespace {

// Each of these lists names exactly the keys its reader below asks for, so a change to a reader's
// fields belongs here too.
constexpr std::array<std::string_view, 4> kApplicationKeys = {"id", "name", "owner", "team"};
constexpr std::array<std::string_view, 1> kOwnerKeys = {"id"};
constexpr std::array<std::string_view, 1> kTeamKeys = {"owner_user_id"};
constexpr std::array<std::string_view, 4> kUserKeys = {"id", "username", "discriminator",
                                                       "mfa_enabled"};
constexpr std::array<std::string_view, 2> kErrorKeys = {"code", "message"};

// A snowflake: a decimal text of a non-zero unsigned 64-bit number.
std::uint64_t as_snowflake(const json::Node& node) {
  if (!node.is_string()) json::fail_type(node, "a snowflake text");
  const std::string_view text = node.text.view();
  std::uint64_t id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  // The empty test comes first because front() needs a character. "12x" parses as 12 but ends
  // before the x, and "18446744073709551616" (2 to the 64th) is out of range, so both are refused.
  // Leading zeros pass: "007" is 7.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || id == 0 ||
      text.front() == '+' || text.front() == '-')
    json::fail_at(node, "invalid snowflake");
  return id;
}

ApplicationBody application_of(const json::Node& node) {
  const json::Fields f(node, kApplicationKeys, "struct Application");
  ApplicationBody out;
  out.id = f.require("id", as_snowflake);
  out.name = f.require("name", json::as_string);
  // The object may be missing, but the id inside it is asked for with require, so the two cases
  // are told apart: no owner gives none, while an owner without an id is an error.
  out.owner_id = f.optional("owner", [](const json::Node& owner) {
    const json::Fields o(owner, kOwnerKeys, "struct User");
    return o.require("id", as_snowflake);
  });
  out.team_owner_id = f.optional("team", [](const json::Node& team) {
    const json::Fields t(team, kTeamKeys, "struct Team");
    return t.require("owner_user_id", as_snowflake);
  });
  return out;
}

CurrentUser user_of(const json::Node& node) {
  const json::Fields f(node, kUserKeys, "struct CurrentUser");
  return {f.require("id", as_snowflake), f.require("username", json::as_string),
          f.require("discriminator", json::as_string), f.require("mfa_enabled", json::as_bool)};
}

template <class Read>
auto read_body(std::string_view body, Read read)
    -> varnell_core::Result<decltype(read(std::declval<const json::Node&>()))> {
  // Checked before the JSON is read, so that bad bytes get their own text. The decoder's own error
  // is dropped below, which keeps details of the body out of the result.
  if (!varnell_core::codec::is_valid_utf8(body)) return fail(std::string(kNotUtf8));
  auto decoded = json::read_text(body, read);
  if (!decoded) return fail(std::string(kNotDecoded));
  return std::move(decoded).value();
}

std::string byte_list(std::string_view body) {
  std::string out = "[";
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (i > 0) out += ", ";
    // Where char is signed, the byte 0xFF would print as -1 without the cast.
    out += std::to_string(static_cast<unsigned char>(body[i]));
  }
  return out + "]";
}

}  // namespace

varnell_core::Result<ApplicationBody> read_application_body(std::string_view body) {
  return read_body(body, application_of);
}

varnell_core::Result<CurrentUser> read_current_user(std::string_view body) {
  return read_body(body, user_of);
}

bool is_discord_error_object(std::string_view body) {
  if (!varnell_core::codec::is_valid_utf8(body)) return false;
  auto read = json::read_text(body, [](const json::Node& node) {
    const json::Fields f(node, kErrorKeys, "struct ErrorResponse");
    (void)f.require("code", json::as_i64);
    (void)f.require("message", json::as_string);
    return true;
  });
  // The values read above are thrown away; only whether both keys could be read with their types
  // counts.
  return static_cast<bool>(read);
}

std::string failed_answer_text(unsigned status, std::string_view body) {
  // The whole body is quoted, not just its message. The status number appears in this form alone.
  if (is_discord_error_object(body))
    return "response error: status code " + std::to_string(status) +
           ", error: " + varnell_core::util::utf8_lossy(body);
  const bool text = varnell_core::codec::is_valid_utf8(body);
  return "response body couldn't be deserialized: " + (text ? std::string(body) : byte_list(body));
}

}  // namespace varnell_discord::rest
