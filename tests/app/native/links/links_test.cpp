#include <gtest/gtest.h>

#include <vector>

#include "app/native/links/link_checks.h"
#include "app/native/links/links_requests.h"
#include "app/native/links/url_reader.h"
#include "json/json.h"
#include "support/native_rows.h"
#include "support/shell_fixture.h"

namespace varnell_app::native::links {
namespace {

namespace json = varnell_core::json;
namespace state = varnell_app::lib::state;
using Kind = varnell_core::bridge::BridgeOutcome::Kind;

constexpr std::string_view kMaker = "varnell.example";

struct RecordingOpener final : state::OpenerSeam {
  std::vector<std::string> opened;
  std::optional<std::string> failure;
  std::optional<std::string> open_address(const std::string& address) override {
    opened.push_back(address);
    return failure;
  }
};

struct RecordingNotifier final : state::NotifierSeam {
  std::vector<std::pair<std::string, std::string>> shown;
  std::optional<std::string> failure;
  std::optional<std::string> show(const std::string& title, const std::string& body) override {
    shown.emplace_back(title, body);
    return failure;
  }
};

struct LinksFixture {
  std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
  std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
  varnell_test::ShellFixture shell{"/tmp/varnell-shell-test", nullptr, nullptr,
                                   [this](state::ShellParts& parts) {
                                     parts.opener = opener;
                                     parts.notifier = notifier;
                                     parts.link_hosts.maker_host = std::string(kMaker);
                                   }};
  std::unique_ptr<varnell_app::lib::runtime::Runtime> rt =
      varnell_app::lib::runtime::Runtime::start({1, 1}).value();
  varnell_core::bridge::BridgeOutcome call(const std::string& method, const json::Value& params) {
    return varnell_test::call_sync_row(links_requests(), *rt, *shell.shell, method, params);
  }
};

struct Case {
  std::string address;
  bool allowed;
};

TEST(OnlineUrl, OnlyTheMakersSignInAndDashboardPages) {
  const std::vector<Case> cases = {
      {"https://varnell.example/en/login", true},
      {"https://varnell.example/en/login?next=%2Fx&a=b#top", true},
      {"https://varnell.example:443/en/dashboard", true},
      {"HTTPS://VARNELL.EXAMPLE/pt/entrar", true},
      {"https://varnell.example/pt/painel", true},
      {"https://varnell.example/en/login/", false},
      {"https://varnell.example/EN/LOGIN", false},
      {"https://www.varnell.example/en/login", false},
      {"http://varnell.example/en/login", false},
      {"https://varnell.example:8443/en/login", false},
      {"https://user@varnell.example/en/login", false},
      {"https://user:secret@varnell.example/en/login", false},
      {"https://:secret@varnell.example/en/login", false},
      {"https://varnell.example\\@evil/en/login", false},
      {"https://evil#@varnell.example/en/login", false},
      {"https://varnell.example.evil.com/en/login", false},
      {"https://varnell.example/en/\tlogin", false},
      {"https://varnell.example/en/log in", false},
      {"https://varnell.example/en/x/../login", false},
      {"https://varnell.example/en/%2e%2E/en/login", false},
      {"https:varnell.example/en/login", false},
      {"https:///varnell.example/en/login", false},
      {"https://varnell%2Eexample/en/login", false},
      {"https://varnell.example./en/login", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(check_online_url(c.address, kMaker), c.allowed) << c.address;
  EXPECT_FALSE(check_online_url("https://varnell.example/en/login", ""));
  EXPECT_FALSE(check_online_url("https:///en/login", ""));
}

TEST(BugReportUrl, TheReportPathsUpToEightKibibytes) {
  const std::string head = "https://varnell.example/en/report-bug?text=";
  const std::string at_limit = head + std::string(kMaxBugReportBytes - head.size(), 'a');
  EXPECT_TRUE(check_bug_report_url(at_limit, kMaker));
  EXPECT_FALSE(check_bug_report_url(at_limit + "a", kMaker));
  const std::vector<Case> cases = {
      {"https://varnell.example/report-bug", true},
      {"https://varnell.example/pt/reportar-bug?x=1", true},
      {"https://varnell.example/pt/report-bug", false},
      {"https://varnell.example/en/login", false},
      {"http://varnell.example/report-bug", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(check_bug_report_url(c.address, kMaker), c.allowed) << c.address;
  EXPECT_FALSE(check_bug_report_url("https://varnell.example/report-bug", ""));
}

TEST(SupportUrl, WhatsAppsFourLinkHostsOverHttps) {
  const std::vector<Case> cases = {
      {"https://wa.me/5511999999999?text=hello", true},
      {"https://whatsapp.com/channel/abc", true},
      {"https://www.whatsapp.com/", true},
      {"https://chat.whatsapp.com/AbCdEf#x", true},
      {"https://CHAT.WhatsApp.com/AbCdEf", true},
      {"https://chat.whatsapp.com:8443/AbCdEf", true},
      {"http://chat.whatsapp.com/AbCdEf", false},
      {"https://web.whatsapp.com/", false},
      {"https://whatsapp.com.evil.com/", false},
      {"https://user@wa.me/1", false},
      {"https://wa.me/a/./b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(check_support_url(c.address), c.allowed) << c.address;
}

TEST(UrlReader, GivesTheParsedFormAndReadsItsOwnWrittenFormTheSame) {
  const auto url = read_url("HTTPS://Varnell.Example:443?q=1#f");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme, "https");
  EXPECT_EQ(url->host, "varnell.example");
  EXPECT_FALSE(url->port);
  EXPECT_EQ(url->path, "/");
  EXPECT_EQ(url->query, "q=1");
  EXPECT_EQ(url->fragment, "f");
  EXPECT_EQ(written_url(*url), "https://varnell.example/?q=1#f");
  for (const char* text :
       {"https://a.example:0080/x?#", "http://a-b.example:80/", "https://x.y/%41?a@b#c@d"}) {
    const auto first = read_url(text);
    ASSERT_TRUE(first) << text;
    EXPECT_EQ(read_url(written_url(*first)), first) << text;
  }
  EXPECT_EQ(read_url("http://a.example:8080")->port, 8080);
  for (const char* refused :
       {"https://127.0.0.1/", "https://0x7f.1/", "https://1.2.3/", "https://[::1]/",
        "https://a..b/", "https://a.example:65536/", "https://a.example:/", "https://a.example:x/",
        "ftp://a.example/", "https://xn--abc.example/", "https://a_b.example/",
        "https://a.example/{x}", "https://a.example/caf\xc3\xa9", "https://a.example/x\x7f",
        "https://a.example/.", "https://a.example/a/%2e/b", "mailto:a@b.example", "https://",
        "https://a.example/'"})
    EXPECT_FALSE(read_url(refused)) << refused;
}

TEST(LinksDispatch, OpensAllowedAddressesUnchangedAndRefusesBeforeOpening) {
  LinksFixture f;
  const std::string online = "https://VARNELL.example:443/en/login?q=1";
  EXPECT_EQ(f.call("open_online", json::Value::object({{"url", online}})).kind, Kind::Value);
  const auto refused =
      f.call("open_online", json::Value::object({{"url", "https://evil.example/en/login"}}));
  EXPECT_EQ(refused.error, "invalid online URL");
  EXPECT_EQ(f.call("open_online", json::Value::object({{"url", 7}})).error, "invalid online URL");
  EXPECT_EQ(f.call("open_bug_report", json::Value::object()).error, "invalid bug report URL");
  EXPECT_EQ(f.call("open_support", json::Value::object({{"url", "http://wa.me/1"}})).error,
            "not a support link");
  EXPECT_EQ(f.call("open_support", json::Value::object({{"url", "https://wa.me/1"}})).kind,
            Kind::Value);
  EXPECT_EQ(f.call("open_mic_settings", json::Value::object()).error,
            "no microphone settings page on this system");
  EXPECT_EQ(f.opener->opened, (std::vector<std::string>{online, "https://wa.me/1"}));

  f.opener->failure = "no handler for the address";
  EXPECT_EQ(f.call("open_support", json::Value::object({{"url", "https://wa.me/2"}})).error,
            "no handler for the address");
}

TEST(LinksDispatch, NotificationsAreCleanedCutAndNeedNoPermission) {
  LinksFixture f;
  EXPECT_EQ(
      f.call("notify", json::Value::object({{"title", "\x01\x1f\x7f\u0085"}, {"body", "b"}})).error,
      "empty notification");
  EXPECT_EQ(f.call("notify", json::Value::object({{"body", "b"}})).error, "empty notification");
  const std::string title = "La\tp " + std::string(100, 'x');
  std::string body;
  for (int i = 0; i < 300; ++i) body += i % 2 ? "é" : "\n";
  for (int i = 0; i < 300; ++i) body += "ã";
  EXPECT_EQ(f.call("notify", json::Value::object({{"title", title}, {"body", body}})).kind,
            Kind::Value);
  ASSERT_EQ(f.notifier->shown.size(), 1u);
  EXPECT_EQ(f.notifier->shown[0].first, "Lap " + std::string(76, 'x'));
  std::string expected;
  for (int i = 0; i < 150; ++i) expected += "é";
  for (int i = 0; i < 90; ++i) expected += "ã";
  EXPECT_EQ(f.notifier->shown[0].second, expected);
  EXPECT_EQ(f.call("notify", json::Value::object({{"title", "t"}})).kind, Kind::Value);

  f.notifier->failure = "The name is not activatable";
  EXPECT_EQ(f.call("notify", json::Value::object({{"title", "t"}})).error,
            "The name is not activatable");
  for (const char* ask : {R"({})", R"({"ask":true})", R"({"ask":"no"})", R"(null)"}) {
    const auto answer = f.call("notify_permission", json::parse(ask).value());
    ASSERT_EQ(answer.kind, Kind::Value);
    EXPECT_EQ(answer.value, json::Value(true));
  }
  for (const char* other : {"Notify", "open_window", "pick_open_path", ""})
    EXPECT_EQ(f.call(other, json::Value::object()).kind, Kind::NotHandled) << other;
}

}  // namespace
}  // namespace varnell_app::native::links
