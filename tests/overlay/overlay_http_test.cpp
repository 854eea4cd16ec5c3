/*
 * Checks how the overlay's HTTP front turns a raw request head into a route and then into response
 * bytes. overlay_route receives the head, whether the peer is on this computer, the optional key,
 * the port and an asset link, and yields an answer, a hand-over to the WebSocket session or a
 * close without reply. overlay_http_response then builds the header block from the route's status,
 * type, body size and access context. No socket is opened: FakeAssets stands in for the files and
 * records which paths were requested. The smaller parsing helpers are tested on their own before
 * the routing table combines them.
 */
#include "overlay/overlay_http.h"

#include <gtest/gtest.h>

#include <string>

namespace varnell_core::overlay {
namespace {

// The same number is written out in the Host headers and in policy(), so changing it here means
// changing those texts too.
constexpr std::uint16_t kPort = 37850;
// The request texts below repeat this key literally, and one of them ends in %78, the percent form
// of its last letter x.
const std::string kKey = "abcdefghijklmnopqrstuvwx";  // 24 letters
const std::string kIndex = "<!doctype html><title>index</title>";

// Every path names the index except "gone…" (no file) and "assets/app.js"; the paths it was
// asked for are kept so a test can see what the front asked for.
struct FakeAssets {
  // Stays empty when a request is settled before the asset link is consulted, as with a 403, a 405
  // or a path containing "..".
  std::vector<std::string> asked;
  // The returned callable captures this, so the FakeAssets object has to outlive each call made
  // through the link. The tests keep it as a local variable for that reason.
  AssetLink link() {
    return [this](std::string_view path) -> std::optional<OverlayAsset> {
      asked.emplace_back(path);
      if (path.starts_with("gone")) return std::nullopt;
      if (path == "assets/app.js") return OverlayAsset{{'j', 's'}, "text/javascript"};
      return OverlayAsset{{kIndex.begin(), kIndex.end()}, "text/html"};
    };
  }
};

// Passing a null pointer in place of this result means that the server has no key.
std::shared_ptr<const std::string> key() { return std::make_shared<const std::string>(kKey); }

std::string body_text(const OverlayRoute& route) { return {route.body.begin(), route.body.end()}; }

std::string policy(std::string_view extra) {
  return "Content-Security-Policy: default-src 'self'; script-src 'self'; img-src 'self' data: "
         "blob:; style-src 'self' 'unsafe-inline'; font-src 'self' data:; connect-src 'self' "
         "ws://127.0.0.1:37850 ws://localhost:37850" +
         std::string(extra) +
         "; object-src 'none'; base-uri 'none'; frame-src 'none'; form-action 'none'\r\n";
}

TEST(OverlayHttp, ScanHeadFindsTheBlankLineWithinTheLimit) {
  EXPECT_EQ(scan_head("").state, HeadState::Incomplete);
  EXPECT_EQ(scan_head("GET / HTTP/1.1\r\n").state, HeadState::Incomplete);
  const HeadScan done = scan_head("GET / HTTP/1.1\r\nHost: x\r\n\r\nextra");
  EXPECT_EQ(done.state, HeadState::Complete);
  // The length includes the blank line but not what follows: 16 bytes for the request line, 9 for
  // the Host line and 2 for the empty line make 27, and "extra" is left out.
  EXPECT_EQ(done.length, 27u);
  // A head of exactly the limit whose blank line ends at its last byte is served; one byte
  // more and it is too large.
  std::string head = "GET / HTTP/1.1\r\nX: ";
  // The 4 reserves room for the closing CR LF CR LF, so that the padded head comes to exactly
  // kHeadLimit bytes.
  head += std::string(kHeadLimit - head.size() - 4, 'a') + "\r\n\r\n";
  ASSERT_EQ(head.size(), kHeadLimit);
  EXPECT_EQ(scan_head(head).state, HeadState::Complete);
  EXPECT_EQ(scan_head(head).length, kHeadLimit);
  // The opening text up to the start of the header value is 19 bytes long. Replacing it with the
  // same text plus one more "a" makes the head one byte longer and leaves its end as it was.
  const std::string longer = "GET / HTTP/1.1\r\nX: a" + head.substr(19);
  ASSERT_EQ(longer.size(), kHeadLimit + 1);
  EXPECT_EQ(scan_head(longer).state, HeadState::TooLarge);
  // With no blank line yet but still under the limit, more bytes may complete the head, so it is
  // not rejected.
  EXPECT_EQ(scan_head(std::string(kHeadLimit - 1, 'a')).state, HeadState::Incomplete);
}

TEST(OverlayHttp, RequestPathEndsAtTheFirstQueryOrFragment) {
  EXPECT_EQ(request_path("/a/b"), "/a/b");
  EXPECT_EQ(request_path("/?a=1"), "/");
  // Whichever of the two marks comes first ends the path, so the "?" behind the "#" plays no part.
  EXPECT_EQ(request_path("/x#y?z"), "/x");
  EXPECT_EQ(request_path(""), "");
}

TEST(OverlayHttp, NextHeaderFieldSkipsLinesWithoutAColonAndTrims) {
  // The text holds a line without a colon, blanks around both name and value, a colon inside a
  // value, an empty line in the middle and a field with an empty value.
  HeadLines lines{.rest = "junk\r\n  Host :  a:b \r\n\r\nX:\r\n\r\n"};
  auto f = next_header_field(lines);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->name, "Host");
  // Only the first colon separates name and value, so a Host value keeps the colon before its
  // port.
  EXPECT_EQ(f->value, "a:b");
  f = next_header_field(lines);
  ASSERT_TRUE(f);
  // The empty line in between has no colon and is skipped like any other such line; it does not
  // end the search. Callers who want to stop at the end of a head must pass only the header lines.
  EXPECT_EQ(f->name, "X");
  EXPECT_EQ(f->value, "");
  EXPECT_FALSE(next_header_field(lines));
  // Asking again after the end still gives nothing, so a loop may call once too often without
  // harm.
  EXPECT_FALSE(next_header_field(lines));
}

// A head that cannot be parsed gives no request at all, and the route becomes Close instead of an
// error status such as 400.
TEST(OverlayHttp, HeadsThatAreClosedWithoutAnAnswer) {
  EXPECT_FALSE(parse_request_head("GET\r\nHost: x\r\n\r\n"));          // no target
  EXPECT_FALSE(parse_request_head("GET /\xff HTTP/1.1\r\n\r\n"));      // not UTF-8
  EXPECT_FALSE(parse_request_head("GET /\xc0\xaf HTTP/1.1\r\n\r\n"));  // overlong "/"
  FakeAssets assets;
  EXPECT_EQ(overlay_route("GET\r\n\r\n", true, nullptr, kPort, assets.link()).kind,
            RouteKind::Close);
}

// HEAD has to produce the same header block as GET, including the Content-Length of the full
// index. The route therefore carries the body for both methods, and with_body alone tells the
// sender whether to send it.
TEST(OverlayHttp, GetAndHeadOfTheIndexByteForByte) {
  FakeAssets assets;
  const std::string expected_head =
      "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
      std::to_string(kIndex.size()) +
      "\r\nCache-Control: no-cache\r\nX-Content-Type-Options: "
      "nosniff\r\n" +
      policy("") + "Connection: close\r\n\r\n";
  for (const std::string method : {"GET", "HEAD"}) {
    const std::string head = method + " / HTTP/1.1\r\nHost: 127.0.0.1:37850\r\n\r\n";
    const OverlayRoute r = overlay_route(head, true, nullptr, kPort, assets.link());
    ASSERT_EQ(r.kind, RouteKind::Answer) << method;
    // Equal to the full head here, as nothing follows the blank line.
    EXPECT_EQ(r.head_length, head.size());
    EXPECT_EQ(r.with_body, method == "GET");
    EXPECT_EQ(body_text(r), kIndex);
    // The access context is passed as a pointer, null for requests from this computer; the policy
    // then names just the loopback origins and no cookie is set.
    EXPECT_EQ(overlay_http_response(r.status, r.content_type, r.body.size(), kPort,
                                    r.access ? &*r.access : nullptr),
              expected_head)
        << method;
  }
  // Both methods consult the asset link, and "/" is translated to "index.html" before the link
  // sees it.
  EXPECT_EQ(assets.asked, (std::vector<std::string>{"index.html", "index.html"}));
}

// The rows together pin the order of the decisions. Access comes first, so a POST from the LAN
// without proof gets 403 and not 405. The upgrade comes next, so POST /ws with an Upgrade header
// reaches the WebSocket session although a plain POST gets 405. Then follow the method, the ".."
// check and finally the asset link. Moving one of these steps changes the status in at least one
// row.
TEST(OverlayHttp, RoutingTable) {
  const struct {
    const char* head;
    bool this_computer;
    // Without a key on the server, a LAN request is refused even if it presents one. With a key,
    // the presented text is compared undecoded: a key ending in "w%78" is 26 characters long and
    // does not match the 24 expected, although %78 would decode to x.
    bool with_key;
    const char* status;  // "" : handed to the WebSocket session
    const char* asked;   // the path the asset link got, "" for none
    // Printed with each failed expectation, since the heads differ in small details.
    const char* why;
  } cases[] = {
      {"GET / HTTP/1.1\r\nHost: localhost:37850\r\n\r\n", true, false, "200 OK", "index.html",
       "localhost with our port"},
      {"GET / HTTP/1.1\r\nHost: LOCALHOST:37850\r\n\r\n", true, false, "403 Forbidden", "",
       "Host is case-sensitive: DNS rebinding"},
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1:37851\r\n\r\n", true, false, "403 Forbidden", "",
       "another port"},
      {"GET / HTTP/1.1\r\n\r\n", true, false, "403 Forbidden", "", "no Host"},
      {"GET / HTTP/1.1\r\nX-Host: 127.0.0.1:37850\r\n\r\n", true, false, "403 Forbidden", "",
       "a longer name is not Host"},
      {"GET / HTTP/1.1\r\nHost: evil:1\r\nHost: 127.0.0.1:37850\r\n\r\n", true, false,
       "403 Forbidden", "", "the first Host decides"},
      {"POST / HTTP/1.1\r\nHost: 127.0.0.1:37850\r\n\r\n", true, false, "405 Method Not Allowed",
       "", "POST from this computer"},
      {"get / HTTP/1.1\r\nHost: 127.0.0.1:37850\r\n\r\n", true, false, "405 Method Not Allowed", "",
       "the method is case-sensitive"},
      {"POST / HTTP/1.1\r\nHost: 192.168.1.5:37850\r\n\r\n", false, false, "403 Forbidden", "",
       "the access check comes before the method"},
      {"GET /a/../b HTTP/1.1\r\nHost: 127.0.0.1:37850\r\n\r\n", true, false, "404 Not Found", "",
       "dot-dot"},
      {"GET /x..y HTTP/1.1\r\nHost: 127.0.0.1:37850\r\n\r\n", true, false, "404 Not Found", "",
       "dot-dot inside a name"},
      {"GET //assets/app.js HTTP/1.1\r\nHost: 127.0.0.1:37850\r\n\r\n", true, false, "200 OK",
       "assets/app.js", "leading slashes dropped"},
      {"GET /?a=1 HTTP/1.1\r\nHost: 127.0.0.1:37850\r\n\r\n", true, false, "200 OK", "index.html",
       "query on /"},
      {"GET /#top HTTP/1.1\r\nHost: 127.0.0.1:37850\r\n\r\n", true, false, "200 OK", "index.html",
       "fragment on /"},
      {"GET /nosuch HTTP/1.1\r\nHost: 127.0.0.1:37850\r\n\r\n", true, false, "200 OK", "nosuch",
       "the asset link decides the fallback"},
      {"GET /gone HTTP/1.1\r\nHost: 127.0.0.1:37850\r\n\r\n", true, false, "404 Not Found", "gone",
       "no file"},
      {"GET /ws?x=1 HTTP/1.1\r\nHost: 127.0.0.1:37850\r\nUpgrade: WebSocket\r\n\r\n", true, false,
       "", "", "upgrade on /ws, query ignored"},
      {"POST /ws HTTP/1.1\r\nHost: 127.0.0.1:37850\r\nupgrade: websocket\r\n\r\n", true, false, "",
       "", "no method check on the upgrade road"},
      {"GET /other HTTP/1.1\r\nHost: 127.0.0.1:37850\r\nUpgrade: websocket\r\n\r\n", true, false,
       "404 Not Found", "", "upgrade elsewhere"},
      {"GET /ws HTTP/1.1\r\nHost: 127.0.0.1:37850\r\nUpgrade: websocket, h2c\r\n\r\n", true, false,
       "200 OK", "ws", "two protocols are no upgrade"},
      {"GET /ws HTTP/1.1\r\nHost: 127.0.0.1:37850\r\n\r\n", true, false, "200 OK", "ws",
       "a plain GET of /ws"},
      {"GET /?key=abcdefghijklmnopqrstuvwx HTTP/1.1\r\nHost: 192.168.1.5:37850\r\n\r\n", false,
       false, "403 Forbidden", "", "LAN while the server has no key"},
      {"GET /?key=abcdefghijklmnopqrstuvwx HTTP/1.1\r\nHost: 192.168.1.5:37850\r\n\r\n", false,
       true, "200 OK", "index.html", "query proof"},
      {"GET /?key=abcdefghijklmnopqrstuvwx HTTP/1.1\r\nHost: myhost:37850\r\n\r\n", false, true,
       "403 Forbidden", "", "a host name"},
      {"GET /?key=abcdefghijklmnopqrstuvwx HTTP/1.1\r\nHost: [::1]:37850\r\n\r\n", false, true,
       "403 Forbidden", "", "an IPv6 Host"},
      {"GET /?key=abcdefghijklmnopqrstuvwx HTTP/1.1\r\nHost: 192.168.1.5:37851\r\n\r\n", false,
       true, "403 Forbidden", "", "another port"},
      {"GET /?key=abcdefghijklmnopqrstuvwx HTTP/1.1\r\nHost: 192.168.01.5:37850\r\n\r\n", false,
       true, "403 Forbidden", "", "an octet with a leading zero"},
      {"GET /?key=abcdefghijklmnopqrstuvwx HTTP/1.1\r\n\r\n", false, true, "403 Forbidden", "",
       "no header fields"},
      {"GET /?key=abcdefghijklmnopqrstuvwX HTTP/1.1\r\nHost: 192.168.1.5:37850\r\n\r\n", false,
       true, "403 Forbidden", "", "right length, other content"},
      {"GET /?key=x&key=abcdefghijklmnopqrstuvwx HTTP/1.1\r\nHost: 192.168.1.5:37850\r\n\r\n",
       false, true, "403 Forbidden", "", "the first key decides"},
      {"GET /?a&screen=1&key=abcdefghijklmnopqrstuvwx HTTP/1.1\r\nHost: 192.168.1.5:37850\r\n\r\n",
       false, true, "200 OK", "index.html", "pieces before the key skipped"},
      {"GET /?key=abcdefghijklmnopqrstuvw%78 HTTP/1.1\r\nHost: 192.168.1.5:37850\r\n\r\n", false,
       true, "403 Forbidden", "", "the key is taken raw"},
      {"GET /?key=abcdefghijklmnopqrstuvwx#f HTTP/1.1\r\nHost: 192.168.1.5:37850\r\n\r\n", false,
       true, "200 OK", "index.html", "the fragment is cut off"},
      {"GET /assets/app.js HTTP/1.1\r\nHost: 192.168.1.5:37850\r\nCookie: a=b; "
       "vn=abcdefghijklmnopqrstuvwx\r\n\r\n",
       false, true, "200 OK", "assets/app.js", "cookie proof after another cookie"},
      {"GET / HTTP/1.1\r\nHost: 192.168.1.5:37850\r\nCookie: vn = abcdefghijklmnopqrstuvwx\r\n\r\n",
       false, true, "403 Forbidden", "", "blanks around = make another name"},
      {"GET / HTTP/1.1\r\nHost: 192.168.1.5:37850\r\nCookie: vn=x; "
       "vn=abcdefghijklmnopqrstuvwx\r\n\r\n",
       false, true, "403 Forbidden", "", "the first vn decides"},
      {"GET / HTTP/1.1\r\nHost: 192.168.1.5:37850\r\nCookie: a=b\r\nCookie: "
       "vn=abcdefghijklmnopqrstuvwx\r\n\r\n",
       false, true, "403 Forbidden", "", "only the first Cookie header"},
      {"GET /ws HTTP/1.1\r\nHost: 192.168.1.5:37850\r\nUpgrade: websocket\r\nCookie: "
       "vn=abcdefghijklmnopqrstuvwx\r\n\r\n",
       false, true, "", "", "LAN upgrade with the cookie"},
  };
  for (const auto& c : cases) {
    // A fresh recorder for each row, so that the paths seen below belong to this request alone.
    FakeAssets assets;
    const OverlayRoute r =
        overlay_route(c.head, c.this_computer, c.with_key ? key() : nullptr, kPort, assets.link());
    // An empty status in the table stands for the hand-over, where there is no HTTP answer whose
    // status could be compared.
    if (std::string_view(c.status).empty()) {
      EXPECT_EQ(r.kind, RouteKind::WebSocket) << c.why;
    } else {
      EXPECT_EQ(r.kind, RouteKind::Answer) << c.why;
      EXPECT_EQ(r.status, c.status) << c.why;
    }
    // front() on an empty vector is undefined, so a request that never reached the link is turned
    // into the empty string that the table uses.
    const std::string asked = assets.asked.empty() ? "" : assets.asked.front();
    EXPECT_EQ(asked, c.asked) << c.why;
    // Only a LAN request that passed carries an access context, and from this computer none.
    if (c.this_computer || r.status == "403 Forbidden") {
      // The opposite case, an accepted LAN request that does have a context, is asserted in the
      // next test.
      EXPECT_FALSE(r.access) << c.why;
    }
  }
}

// Follows the first visit and a later one. The first proves itself with the key in the query and
// receives it back as a cookie; the later one proves itself with that cookie and is not sent
// another.
TEST(OverlayHttp, LanAnswersCarryTheHostAndTheCookieOnlyAfterTheQueryProof) {
  FakeAssets assets;
  const auto by_query = overlay_route(
      "GET /?key=abcdefghijklmnopqrstuvwx HTTP/1.1\r\nHost: 192.168.1.5:37850\r\n\r\n", false,
      key(), kPort, assets.link());
  ASSERT_TRUE(by_query.access);
  const std::string head = overlay_http_response(by_query.status, by_query.content_type,
                                                 by_query.body.size(), kPort, &*by_query.access);
  // The page has to be able to open its WebSocket at the address it was loaded from, so the
  // request's Host is added to connect-src.
  EXPECT_NE(head.find(policy(" ws://192.168.1.5:37850")), std::string::npos) << head;
  // The expected text runs through to the final blank line, which pins the cookie as the last
  // header before Connection. Max-Age is in seconds: 31536000 is 365 days.
  EXPECT_NE(head.find("\r\nSet-Cookie: vn=abcdefghijklmnopqrstuvwx; Path=/; HttpOnly; "
                      "SameSite=Strict; Max-Age=31536000\r\nConnection: close\r\n\r\n"),
            std::string::npos)
      << head;

  const auto by_cookie = overlay_route(
      "GET /assets/app.js HTTP/1.1\r\nHost: 192.168.1.5:37850\r\nCookie: "
      "vn=abcdefghijklmnopqrstuvwx\r\n\r\n",
      false, key(), kPort, assets.link());
  // ASSERT ends the test here if there is no context, as the lines below dereference it.
  ASSERT_TRUE(by_cookie.access);
  // cookie_key is filled only when a cookie is to be set, so it has to be empty after a proof by
  // cookie.
  EXPECT_FALSE(by_cookie.access->cookie_key);
  EXPECT_EQ(overlay_http_response(by_cookie.status, by_cookie.content_type, by_cookie.body.size(),
                                  kPort, &*by_cookie.access)
                .find("Set-Cookie"),
            std::string::npos);

  // A 404 of an upgrade elsewhere from the LAN keeps the access context's headers.
  const auto elsewhere =
      overlay_route("GET /x HTTP/1.1\r\nHost: 192.168.1.5:37850\r\nUpgrade: websocket\r\n\r\n",
                    false, key(), kPort, assets.link());
  EXPECT_EQ(elsewhere.status, "403 Forbidden");  // no proof: refused first
  EXPECT_FALSE(elsewhere.access);
  const auto elsewhere_with_key = overlay_route(
      "GET /x?key=abcdefghijklmnopqrstuvwx HTTP/1.1\r\nHost: 192.168.1.5:37850\r\nUpgrade: "
      "websocket\r\n\r\n",
      false, key(), kPort, assets.link());
  // The same kind of request with proof gets past the access check and fails only because its path
  // is not /ws.
  EXPECT_EQ(elsewhere_with_key.status, "404 Not Found");
  ASSERT_TRUE(elsewhere_with_key.access);
  EXPECT_EQ(elsewhere_with_key.access->host, "192.168.1.5:37850");
}

TEST(OverlayHttp, ErrorAnswersArePlainText) {
  FakeAssets assets;
  const auto refused = overlay_route("GET / HTTP/1.1\r\nHost: LOCALHOST:37850\r\n\r\n", true,
                                     nullptr, kPort, assets.link());
  EXPECT_EQ(refused.content_type, "text/plain");
  EXPECT_EQ(body_text(refused), "forbidden");
  // The missing Host gets this request refused, and even then a HEAD must not be answered with a
  // body.
  const auto head_refused =
      overlay_route("HEAD / HTTP/1.1\r\n\r\n", true, nullptr, kPort, assets.link());
  EXPECT_FALSE(head_refused.with_body);
  // The Host is valid here, so the request passes the access check and the method is what stops
  // it.
  EXPECT_EQ(body_text(overlay_route("PUT / HTTP/1.1\r\nHost: 127.0.0.1:37850\r\n\r\n", true,
                                    nullptr, kPort, assets.link())),
            "method not allowed");
  EXPECT_EQ(body_text(overlay_route("GET /gone HTTP/1.1\r\nHost: 127.0.0.1:37850\r\n\r\n", true,
                                    nullptr, kPort, assets.link())),
            "not found");
}

// The function judges raw address bytes, four for IPv4 and sixteen for IPv6.
TEST(OverlayHttp, ThisComputerIsLoopbackV4OrTheV6LoopbackOnly) {
  const std::uint8_t v4_loop[] = {127, 9, 9, 9};
  const std::uint8_t v4_lan[] = {192, 168, 1, 5};
  const std::uint8_t v6_loop[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  const std::uint8_t v6_mapped[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1};
  EXPECT_TRUE(peer_on_this_computer(v4_loop));
  EXPECT_FALSE(peer_on_this_computer(v4_lan));
  EXPECT_TRUE(peer_on_this_computer(v6_loop));
  EXPECT_FALSE(peer_on_this_computer(v6_mapped));
}

TEST(OverlayHttp, SameKeyNeedsTheSameLengthAndBytes) {
  EXPECT_TRUE(same_key(kKey, kKey));
  // The first 23 letters agree, so this fails only if the lengths are compared too; the next line
  // checks the same with one letter too many.
  EXPECT_FALSE(same_key(kKey.substr(0, 23), kKey));
  EXPECT_FALSE(same_key(kKey + "y", kKey));
  EXPECT_FALSE(same_key("", kKey));
}

}  // namespace
}  // namespace varnell_core::overlay
