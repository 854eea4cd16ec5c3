// Any bytes as the bodies of Discord's answers: the application and the current user's
// readers and the failed answer's text. An accepted body has non-zero ids and names that are
// valid UTF-8; a refusal is one of the two texts; the failed answer's text has one of its two
// forms and is valid UTF-8 whenever the body is.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "codec/utf8.h"
#include "discord/rest/rest_bodies.h"

namespace rest = varnell_discord::rest;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

template <class Read>
void check_refusal(const Read& read) {
  if (read) return;
  check(read.error() == rest::kNotUtf8 || read.error() == rest::kNotDecoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const bool text = varnell_core::codec::is_valid_utf8(body);

  const auto application = rest::read_application_body(body);
  check_refusal(application);
  if (application) {
    check(text);
    check(application->id != 0);
    check(varnell_core::codec::is_valid_utf8(application->name));
    check(!application->owner_id || *application->owner_id != 0);
    check(!application->team_owner_id || *application->team_owner_id != 0);
  }

  const auto user = rest::read_current_user(body);
  check_refusal(user);
  if (user) {
    check(text);
    check(user->id != 0);
    check(varnell_core::codec::is_valid_utf8(user->username));
    check(varnell_core::codec::is_valid_utf8(user->discriminator));
  }

  const std::string failed = rest::failed_answer_text(401, body);
  const bool error_object = rest::is_discord_error_object(body);
  check(failed.starts_with(error_object ? "response error: status code 401, error: "
                                        : "response body couldn't be deserialized: "));
  check(varnell_core::codec::is_valid_utf8(failed));
  check(!error_object || text);
  return 0;
}
