/*
 * Checks how the text of a page's request becomes one reply, which methods the overlay offers, and
 * which Origin headers may open a session. A fake link stands in for the core and writes down what
 * reaches it, so the tables can check the reply and also whether the core was asked at all.
 * Origins go through a filter first; the decision and the refusal line both work on the filtered
 * value. No socket is opened: the functions are called directly with texts.
 */
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bridge/method_index.h"
#include "json/json.h"
#include "overlay/overlay_ws.h"

namespace varnell_core::overlay {
namespace {

using bridge::BridgeOutcome;
using bridge::Overlay;

// What reached the request link, as method and compact params.
struct LinkCall {
  std::string method;
  std::string params;
  // Lets whole lists of calls be compared, so the number and the order of the calls count as well
  // as their content.
  bool operator==(const LinkCall&) const = default;
};

// A core that serves "games" and "load_document" (its params back), fails "track_map" and
// handles nothing else, as the core entry answers "channels".
RequestLink recording_link(std::vector<LinkCall>& calls) {
  // Keeps a reference to the caller's list, which must therefore live as long as the link is used.
  return [&calls](std::string_view method, const json::Value& params) {
    // Recorded before the method is looked at, so calls that fail or are not handled show up too.
    // The params are stored as text, independent of the caller's value.
    calls.push_back({std::string(method), json::dump(params)});
    if (method == "games") return BridgeOutcome::answer(json::Value::array({"gt7", "acc"}));
    if (method == "load_document") return BridgeOutcome::answer(params);
    if (method == "track_map") return BridgeOutcome::failure("no track matches the path");
    // The overlay turns this into an "unavailable" reply, a different error from the one for names
    // it does not offer.
    return BridgeOutcome::not_handled();
  };
}

TEST(OverlayRequests, RepliesAreCompactWithSortedKeysAndTheIdInItsOwnType) {
  const struct {
    std::string message;
    // Compared as exact text, so key order, spacing and the type of the id all count: 7 and "7"
    // would be different replies.
    std::string reply;
    // Empty where the overlay must answer by itself. A reply with the right text still fails the
    // case if the core was asked for it.
    std::vector<LinkCall> calls;
    const char* why;
  } cases[] = {
      {R"({"id":7,"method":"log","params":{"message":"hi","level":"error"}})",
       R"({"id":7,"ok":true,"result":null,"t":"reply"})",
       {},
       "log answers here and writes no line"},
      {R"({"id":4,"method":"engine_command","params":{"type":"requestSnapshot"}})",
       R"({"error":"engine_command is not available in the overlay","id":4,"ok":false,"t":"reply"})",
       {},
       "the engine is out of the overlay's reach"},
      {R"({"id":5,"method":"Games"})",
       R"({"error":"Games is not available in the overlay","id":5,"ok":false,"t":"reply"})",
       {},
       "names are compared with their case"},
      {R"({"id":6,"method":"games "})",
       R"({"error":"games  is not available in the overlay","id":6,"ok":false,"t":"reply"})",
       {},
       "nothing is trimmed"},
      {"not json",
       R"({"error":" is not available in the overlay","id":null,"ok":false,"t":"reply"})",
       {},
       "a text that is not JSON counts as null"},
      {R"({"id":1,"method":"games"} x)",
       R"({"error":" is not available in the overlay","id":null,"ok":false,"t":"reply"})",
       {},
       "trailing characters make it no JSON"},
      {"[1,2]",
       R"({"error":" is not available in the overlay","id":null,"ok":false,"t":"reply"})",
       {},
       "an array has no id"},
      {R"({"id":3})",
       R"({"error":" is not available in the overlay","id":3,"ok":false,"t":"reply"})",
       {},
       "no method: the empty name, the id kept"},
      {R"({"id":3,"method":42})",
       R"({"error":" is not available in the overlay","id":3,"ok":false,"t":"reply"})",
       {},
       "a numeric method counts as the empty name"},
      {R"({"id":2,"method":"channels"})",
       R"({"error":"unavailable","id":2,"ok":false,"t":"reply"})",
       {{"channels", "{}"}},
       "on the list, but the core serves no such method"},
      {R"({"id":8,"method":"load_document"})",
       R"({"id":8,"ok":true,"result":{},"t":"reply"})",
       {{"load_document", "{}"}},
       "params default to an empty object"},
      {R"({"method":"load_document","params":[1,"x"],"id":9})",
       R"({"id":9,"ok":true,"result":[1,"x"],"t":"reply"})",
       {{"load_document", R"([1,"x"])"}},
       "params of any type pass whole"},
      {R"({"id":"a","method":"games"})",
       R"({"id":"a","ok":true,"result":["gt7","acc"],"t":"reply"})",
       {{"games", "{}"}},
       "a string id comes back a string"},
      {R"({"id":{"z":1,"a":[true]},"method":"save_document","params":{"json":"{}"}})",
       R"({"id":{"a":[true],"z":1},"ok":true,"result":null,"t":"reply"})",
       {},
       "an object id comes back an object; the save stores nothing"},
      {R"({"id":1.5,"method":"save_app_settings","params":{"json":"{}"}})",
       R"({"id":1.5,"ok":true,"result":null,"t":"reply"})",
       {},
       "settings are not saved from a page"},
      {R"({"id":-2,"method":"frame_ack"})",
       R"({"id":-2,"ok":true,"result":null,"t":"reply"})",
       {},
       "frame acks pace nothing"},
      {R"({"id":null,"method":"track_map","params":{"points":[]}})",
       R"({"error":"no track matches the path","id":null,"ok":false,"t":"reply"})",
       {{"track_map", R"({"points":[]})"}},
       "the core's error text passes unchanged"},
      {R"({"id":10,"method":"registry"})",
       R"({"error":"unavailable","id":10,"ok":false,"t":"reply"})",
       {{"registry", "{}"}},
       "a forwarded method the link does not handle"},
      {R"({"id":11,"method":"overlay_start"})",
       R"({"error":"overlay_start is not available in the overlay","id":11,"ok":false,"t":"reply"})",
       {},
       "a page cannot start or stop the server"},
      {R"({"id":12,"method":"gam\u0000es"})",
       R"({"error":"gam\u0000es is not available in the overlay","id":12,"ok":false,"t":"reply"})",
       {},
       "a NUL in the name is kept, escaped"},
  };
  for (const auto& c : cases) {
    // A new list for each case, so calls from an earlier row cannot leak into the comparison.
    std::vector<LinkCall> calls;
    EXPECT_EQ(answer_overlay_request(c.message, recording_link(calls)), c.reply) << c.why;
    EXPECT_EQ(calls, c.calls) << c.why;
  }
}

TEST(OverlayRequests, ALinkThatThrowsOrIsMissingStillGetsOneReply) {
  // The return type has to be written out: the body only throws, so it would otherwise be deduced
  // as void and not fit the link's type.
  const RequestLink throwing = [](std::string_view, const json::Value&) -> BridgeOutcome {
    throw std::runtime_error("link gone");
  };
  // The exception is caught inside the call and its text goes into the reply, with the id kept so
  // that the page can match it to its request.
  EXPECT_EQ(answer_overlay_request(R"({"id":1,"method":"games"})", throwing),
            R"({"error":"internal error: link gone","id":1,"ok":false,"t":"reply"})");
  // A null link counts as a core that handles nothing: the reply is the same as for a forwarded
  // method the core does not serve.
  EXPECT_EQ(answer_overlay_request(R"({"id":1,"method":"games"})", nullptr),
            R"({"error":"unavailable","id":1,"ok":false,"t":"reply"})");
}

// The overlay's list is exactly these eleven names; every other row of the core is refused.
TEST(OverlayRequests, TheListHoldsElevenNamesAndNoOtherRow) {
  // Forwarded methods go to the core through the link. Those without effect are answered with a
  // null result and never reach it, so a page that calls them sees success although nothing is
  // stored.
  const std::map<std::string_view, Overlay> list = {
      {"games", Overlay::Forwarded},
      {"registry", Overlay::Forwarded},
      {"channels", Overlay::Forwarded},
      {"app_info", Overlay::Forwarded},
      {"track_map", Overlay::Forwarded},
      {"load_document", Overlay::Forwarded},
      {"load_app_settings", Overlay::Forwarded},
      {"log", Overlay::WithoutEffect},
      {"frame_ack", Overlay::WithoutEffect},
      {"save_document", Overlay::WithoutEffect},
      {"save_app_settings", Overlay::WithoutEffect},
  };
  for (const auto& [name, use] : list) EXPECT_EQ(overlay_method_use(name), use) << name;
  std::size_t refused = 0;
  // Walks the core's own method table, so a method added there later must be refused by the
  // overlay or be entered in the list above.
  for (const bridge::Method& row : bridge::all_methods()) {
    if (list.contains(row.name)) continue;
    EXPECT_EQ(overlay_method_use(row.name), Overlay::Refused) << row.name;
    ++refused;
  }
  // Guards the loop itself: with an empty or cut-down table it would check little or nothing and
  // still pass.
  EXPECT_GT(refused, 50u);
  // The empty name is what a request without a usable method turns into. The last two show that
  // case and a trailing space are enough to miss the list.
  for (const std::string_view other : {"", "overlay_stop", "subscribe", "LOG", "log "})
    EXPECT_EQ(overlay_method_use(other), Overlay::Refused) << other;
}

TEST(OverlayOrigin, ExactOriginsOnlyAndTheRefusalLineInDebugForm) {
  const OverlayAccess lan{.host = "192.168.1.20:37850", .cookie_key = nullptr};
  const struct {
    // An empty optional means that the request had no Origin header.
    std::optional<std::string_view> header;
    // Null for a page on this computer, where the two loopback origins with the server's port are
    // accepted. When set, only the origin made from its host is.
    const OverlayAccess* access;
    bool allowed;
    // Left empty for allowed origins, where it is not compared.
    std::string line;
    const char* why;
  } cases[] = {
      {"http://127.0.0.1:37850", nullptr, true, {}, "this computer by address"},
      {"http://localhost:37850", nullptr, true, {}, "this computer by name"},
      {"http://localhost:37851", nullptr, false,
       R"(overlay: refused a page from Some("http://localhost:37851"))", "another port"},
      {"http://LOCALHOST:37850", nullptr, false,
       R"(overlay: refused a page from Some("http://LOCALHOST:37850"))", "case counts"},
      {"https://localhost:37850", nullptr, false,
       R"(overlay: refused a page from Some("https://localhost:37850"))", "another scheme"},
      {"http://localhost:37850/", nullptr, false,
       R"(overlay: refused a page from Some("http://localhost:37850/"))", "a trailing slash"},
      {std::nullopt, nullptr, false, "overlay: refused a page from None", "no Origin at all"},
      {"http://local\thost:37850", nullptr, false,
       R"(overlay: refused a page from Some("http://local\thost:37850"))",
       "a tab is visible enough, and written \\t"},
      {"http://localhost:37850\xc3\xa9", nullptr, false, "overlay: refused a page from None",
       "a byte above 126: no origin"},
      {"http://x\x7f", nullptr, false, "overlay: refused a page from None", "DEL: no origin"},
      {R"(http://"a\b")", nullptr, false, R"(overlay: refused a page from Some("http://\"a\\b\""))",
       "quotes and backslashes escaped"},
      {"http://192.168.1.20:37850", &lan, true, {}, "a LAN page by the Host it used"},
      {"http://127.0.0.1:37850", &lan, false,
       R"(overlay: refused a page from Some("http://127.0.0.1:37850"))",
       "loopback origins are not a LAN page's"},
      {"http://localhost:37850", &lan, false,
       R"(overlay: refused a page from Some("http://localhost:37850"))", "nor by name"},
      {"192.168.1.20:37850", &lan, false,
       R"(overlay: refused a page from Some("192.168.1.20:37850"))", "the Host without a scheme"},
      {std::nullopt, &lan, false, "overlay: refused a page from None", "none from the LAN either"},
  };
  for (const auto& c : cases) {
    // A header with a byte that is not allowed, such as DEL or one above 126, becomes no origin
    // here. It is then refused and reported as None, so those bytes do not reach the refusal line.
    const auto origin = visible_origin(c.header);
    EXPECT_EQ(overlay_origin_allowed(origin, 37850, c.access), c.allowed) << c.why;
    if (!c.allowed) {
      // Made from the filtered origin, with tabs, quotes and backslashes escaped, so the text
      // stays on one line and its end is easy to see.
      EXPECT_EQ(origin_refusal_line(origin), c.line) << c.why;
    }
  }
}

}  // namespace
}  // namespace varnell_core::overlay
