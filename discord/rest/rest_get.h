#pragma once

// One HTTPS GET against Discord's REST API, on the bot's runtime: a fresh connection and TLS
// session each time (no proxy, retry, cache or shared connection), the peer's certificate and
// its host name (or IP address) always verified, 10 s from the connect to the answer's head
// and 30 s more for a body of at most 1 MiB. Its failures are the one-line texts the error
// classes read; none of them holds the request, so the token never reaches a text.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "async/runtime.h"
#include "base/result.h"
#include "discord/rest/endpoints.h"

namespace varnell_discord::rest {

inline constexpr std::string_view kTransportFailed = "parsing or receiving the response failed";
inline constexpr std::string_view kTimedOut = "request timed out";
inline constexpr std::string_view kBodyFailed = "failed to chunk response body";
inline constexpr std::string_view kNotDecompressed = "failed to decompress response body";
inline constexpr std::string_view kBadAuthorization =
    "parsing the value for header authorization failed";
inline constexpr std::size_t kMaxBodyBytes = std::size_t{1} << 20;

// The client of one request (or of the start-up's current-user request): its authorisation
// value and where Discord is.
struct RestClient {
  std::string authorization;  // "Bot " + the token
  DiscordEndpoints endpoints;
};

struct RestLimits {
  std::chrono::milliseconds head{10'000};  // from the connect to the answer's head
  std::chrono::milliseconds body{30'000};  // after the head, for the whole body
};

// Lets the one who waits for a request end it at once (the token check's deadline): the
// connection is closed and the request ends with its transport failure. Any thread.
class RestCancel {
 public:
  void cancel();
  bool cancelled() const;
  // The request's closer; run at once when the cancel came first.
  void set_closer(std::function<void()> closer);

 private:
  mutable std::mutex mutex_;
  bool cancelled_ = false;
  std::function<void()> closer_;
};

// The answer's body when its status is 2xx, otherwise the failure's text. Called once, on one
// of the runtime's workers.
using RestDone = std::function<void(varnell_core::Result<std::string>)>;

// GETs `route` ("applications/@me") below the client's REST address.
void rest_get(varnell_core::async::Runtime& runtime, const RestClient& client,
              std::string_view route, RestDone done, std::shared_ptr<RestCancel> cancel = {},
              RestLimits limits = {});

// From this call on, no request of this process connects anywhere but 127.0.0.0/8 and ::1,
// and none looks up a name: such a request fails with the transport failure's text. Tests
// and the developer tools call it first.
void forbid_non_loopback();
// Whether forbid_non_loopback has been called (the gateway connection keeps the same rule).
bool non_loopback_forbidden();

// "DiscordBot (URL, VERSION)": the build's address and the program's version.
std::string discord_user_agent();

}  // namespace varnell_discord::rest
