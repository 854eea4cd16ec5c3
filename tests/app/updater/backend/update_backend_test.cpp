/*
 * Runs the update backend against an HTTPS server on the loopback address: asking for a release,
 * downloading and verifying its package, and installing it. The rig holds the server, the clock,
 * the package and a list of recorded installer starts, and builds signed releases that match them.
 * Tests set a route on the server, make a backend from the rig's settings and then look at the
 * result, the request count or the recorded starts. The last two tests need no server: one starts
 * real processes, the other covers the settings and their config file.
 */
#include "app/updater/backend/update_backend.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/loopback_https_server.h"
#include "support/manual_clock.h"
#include "support/minisign_tool.h"

namespace varnell_app::updater::backend {
namespace {

using namespace std::chrono_literals;

// The endpoint template from Rig::settings() with its three placeholders filled in. A request
// reaches this route only if the backend substituted all of them.
constexpr const char* kEndpointPath = "/api/updates/beta/linux/x86_64/0.7.0";

using varnell_test::shared_key_pair;

// The backend's spawn callback captures this, so a rig must stay in place and outlive the backends
// it makes.
struct Rig {
  varnell_test::LoopbackHttpsServer server;
  varnell_test::ManualClock clock;
  std::vector<std::vector<std::string>> spawned;
  // 200,003 bytes, large enough to arrive in several pieces. The distinct ending makes a truncated
  // package differ from a complete one.
  std::string package = std::string(200'000, 'p') + "end";

  // Returns a fresh set that works as it stands. Tests change one field of their copy, so a
  // failure can be traced to that field.
  UpdateSettings settings() const {
    UpdateSettings s;
    s.endpoint = server.url("/api/updates/beta/{{target}}/{{arch}}/{{current_version}}");
    s.publicKey = shared_key_pair().public_key();
    s.makerHost = server.host();
    s.installer = "/usr/bin/true";
    // The server's certificate is accepted through this file. Clearing the field falls back to the
    // system's CAs, which refuse it.
    s.caFile = server.ca_file().string();
    return s;
  }
  // Without a clock the backend uses the rig's manual one. A clock passed in stays the caller's
  // property and has to live as long as the backend. The callback records the command line and
  // reports success without starting anything.
  UpdateBackend backend(UpdateSettings s, varnell_core::platform::MonotonicClock* c = nullptr) {
    return UpdateBackend(std::move(s), c ? *c : clock,
                         [this](const std::vector<std::string>& argv) {
                           spawned.push_back(argv);
                           return varnell_core::ok_status();
                         });
  }
  // Signs the package as it is at the time of the call and for the given version. Changing the
  // package afterwards makes the signature stale, so the order matters.
  Release release(const std::string& version = "0.8.1") const {
    return {version, "notes",
            server.url("/api/downloads/v" + version + "/Varnell_" + version + "_x64-setup.exe"),
            shared_key_pair().signature(package, version)};
  }
  // Joins the text without escaping, so the version, address and signature must contain no quotes
  // or backslashes. Notes are sent as null whatever the release holds.
  std::string release_json(const Release& r) const {
    return R"({"version":")" + r.version + R"(","notes":null,"url":")" + r.url +
           R"(","signature":")" + r.signature + "\"}";
  }
};

TEST(UpdateBackend, ChecksTheEndpointWithTheProgramsVersion) {
  Rig rig;
  const Release offered = rig.release();
  rig.server.route(kEndpointPath, {200, rig.release_json(offered)});
  auto backend = rig.backend(rig.settings());
  const auto found = backend.check("0.7.0");
  ASSERT_TRUE(found) << found.error().detail;
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ((*found)->version, "0.8.1");
  EXPECT_EQ((*found)->url, offered.url);
  EXPECT_EQ(rig.server.requests(kEndpointPath), 1);

  // Replaces the route for the same backend. A 204 is a successful check without a release, so the
  // outer result holds and the inner optional is empty.
  rig.server.route(kEndpointPath, {204, ""});
  const auto none = backend.check("0.7.0");
  ASSERT_TRUE(none) << none.error().detail;
  EXPECT_FALSE(none->has_value());
}

TEST(UpdateBackend, CheckFailures) {
  Rig rig;
  auto backend = rig.backend(rig.settings());
  Release garbled = rig.release();
  // The signature is already read during the check, so a broken one is reported before any package
  // is fetched. The signature flag separates this from network trouble such as the 503 below.
  garbled.signature = "bm90IGEgc2lnbmF0dXJl";
  rig.server.route(kEndpointPath, {200, rig.release_json(garbled)});
  const auto undecodable = backend.check("0.7.0");
  ASSERT_FALSE(undecodable);
  EXPECT_TRUE(undecodable.error().signature) << "a signature that cannot be decoded";
  EXPECT_EQ(undecodable.error().detail, "invalid update signature: not a minisign signature file");

  rig.server.route(kEndpointPath, {503, "down"});
  const auto down = backend.check("0.7.0");
  ASSERT_FALSE(down);
  EXPECT_FALSE(down.error().signature);
  EXPECT_EQ(down.error().detail, "update server answered HTTP 503");

  // Ten bytes past the limit, all blanks. The expected text is the size error, so the body is not
  // judged as JSON first.
  rig.server.route(kEndpointPath, {200, std::string(kMaxReleaseBytes + 10, ' ')});
  const auto huge = backend.check("0.7.0");
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().detail, "release document exceeds 1 MiB");
}

TEST(UpdateBackend, CertificateHostAndSchemeChecksStayOn) {
  Rig rig;
  rig.server.route(kEndpointPath, {204, ""});
  UpdateSettings untrusted = rig.settings();
  untrusted.caFile.clear();  // the system's CAs do not know the test's certificate
  const auto refused = rig.backend(untrusted).check("0.7.0");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().detail.find("certificate"), std::string::npos)
      << refused.error().detail;

  UpdateSettings other_name = rig.settings();  // the certificate is for 127.0.0.1 only
  // Still the same server and port, reached by a name the certificate does not carry. The
  // signature flag must stay false, as it stands for the package signature and not for TLS.
  other_name.endpoint.replace(other_name.endpoint.find("127.0.0.1"), 9, "localhost");
  const auto wrong_host = rig.backend(other_name).check("0.7.0");
  ASSERT_FALSE(wrong_host);
  EXPECT_FALSE(wrong_host.error().signature);

  UpdateSettings plain = rig.settings();
  // Replaces the five letters of https and leaves the rest of the address as it was.
  plain.endpoint.replace(0, 5, "http");
  EXPECT_FALSE(rig.backend(plain).check("0.7.0").ok()) << "plain http is never fetched";

  // The target answers 204 over https, so the scheme in the redirect decides the result. The
  // second redirect differs in that alone and succeeds.
  rig.server.route("/moved", {302, "", {"Location: http://" + rig.server.host() + kEndpointPath}});
  UpdateSettings moved = rig.settings();
  moved.endpoint = rig.server.url("/moved");
  EXPECT_FALSE(rig.backend(moved).check("0.7.0").ok()) << "nor a redirect to it";
  rig.server.route("/moved", {302, "", {"Location: " + rig.server.url(kEndpointPath)}});
  EXPECT_TRUE(rig.backend(moved).check("0.7.0").ok()) << "an https redirect is followed";
}

TEST(UpdateBackend, DownloadVerifiesAndReportsEveryChunk) {
  Rig rig;
  const Release r = rig.release();
  varnell_test::HttpsReply pieces(200, rig.package);
  // 200,003 bytes in pieces of 50,000 make four full pieces and a last one of 3 bytes.
  pieces.piece_bytes = 50'000;
  // Routes are keyed by path, so the scheme and host are cut off the release's address.
  rig.server.route(r.url.substr(r.url.find("/api")), pieces);
  auto backend = rig.backend(rig.settings());
  std::vector<std::pair<std::uint64_t, std::optional<std::uint64_t>>> reports;
  const auto package = backend.download(
      r, [&](std::uint64_t n, std::optional<std::uint64_t> t) { reports.emplace_back(n, t); });
  ASSERT_TRUE(package) << package.error().detail;
  EXPECT_EQ(std::string((*package)->begin(), (*package)->end()), rig.package);
  ASSERT_FALSE(reports.empty());
  // Only the last report is compared: it must have reached the full size and carry the announced
  // length as the total. How many reports come before it depends on how the data arrives.
  EXPECT_EQ(reports.back().first, rig.package.size());
  EXPECT_EQ(reports.back().second, rig.package.size());
}

TEST(UpdateBackend, DownloadFailures) {
  Rig rig;
  const Release r = rig.release();
  const std::string path = r.url.substr(r.url.find("/api"));
  {
    rig.server.route(path, {200, rig.package});
    UpdateSettings small = rig.settings();
    // Far below the package's 200,003 bytes, so the announced length alone is enough to refuse the
    // download.
    small.maxBytes = 1000;
    const auto announced = rig.backend(small).download(r, {});
    ASSERT_FALSE(announced);
    EXPECT_EQ(announced.error().detail, kPackageTooLarge) << "the announced length is too large";
    varnell_test::HttpsReply unannounced(200, rig.package);
    // With no length to judge by, the limit has to apply while the body grows. In pieces of 400
    // bytes the third brings it to 1,200, past the 1,000 allowed.
    unannounced.announce_length = false;
    unannounced.piece_bytes = 400;
    rig.server.route(path, unannounced);
    const auto grown = rig.backend(small).download(r, {});
    ASSERT_FALSE(grown);
    EXPECT_EQ(grown.error().detail, kPackageTooLarge) << "no length, the body grows past it";
  }
  {
    // The additional bytes arrive as an ordinary, complete reply. Only the check against the
    // signature can tell, hence the signature flag.
    rig.server.route(path, {200, rig.package + "tampered"});
    const auto tampered = rig.backend(rig.settings()).download(r, {});
    ASSERT_FALSE(tampered);
    EXPECT_TRUE(tampered.error().signature);
    EXPECT_EQ(tampered.error().detail, "update signature does not verify");
  }
  {
    rig.server.route(path, {404, "gone"});
    const auto missing = rig.backend(rig.settings()).download(r, {});
    ASSERT_FALSE(missing);
    EXPECT_FALSE(missing.error().signature);
    EXPECT_EQ(missing.error().detail, "update download failed: HTTP 404");
  }
  {
    // The server holds the body; on the clock every look is 301 s later.
    varnell_test::HttpsReply held(200, rig.package);
    held.hold = true;
    rig.server.route(path, held);
    // Counting from the first look, the later ones read 301, 602 and 903 s. The third of them is
    // past the 900 s limit, so the test needs no real wait of that length.
    varnell_test::SteppingClock slow(301s);
    const auto late = rig.backend(rig.settings(), &slow).download(r, {});
    // Lets the held reply go before the assertions, because a failing ASSERT leaves the function
    // at once and would skip it.
    rig.server.release();
    ASSERT_FALSE(late);
    EXPECT_FALSE(late.error().signature);
    EXPECT_EQ(late.error().detail, "update download timed out after 900 s");
  }
}

TEST(UpdateBackend, InstallWritesThePackagePrivatelyAndStartsTheInstaller) {
  Rig rig;
  varnell_test::TempDir data;
  const Release r = rig.release();
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(rig.package.begin(), rig.package.end());
  auto backend = rig.backend(rig.settings());
  const auto path = backend.install(r, bytes, data.path());
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, data.path() / "updates" / "Varnell_0.8.1_x64-setup.exe");
  EXPECT_EQ(varnell_test::read_file(*path), rig.package);
  struct stat st {};
  ASSERT_EQ(::stat(path->c_str(), &st), 0);
  // Read and write for the owner and nothing for others. The mask drops the file type bits that
  // st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0600U);
  ASSERT_EQ(rig.spawned.size(), 1U);
  EXPECT_EQ(rig.spawned[0], (std::vector<std::string>{"/usr/bin/true", path->string()}));

  // Five bytes that the release's signature does not cover. Install verifies the package itself
  // and does not rely on an earlier download having done so. The count of starts staying at 1
  // shows that the refusal comes before the spawn.
  auto other = std::make_shared<std::vector<std::uint8_t>>(5, 'x');
  const auto refused = backend.install(r, other, data.path());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "update signature does not verify");
  EXPECT_EQ(rig.spawned.size(), 1U) << "nothing unverified is started";
}

TEST(UpdateBackend, SpawnReportsTheSystemsText) {
  // Uses the real spawn function, not the rig's recorder. A program that cannot be executed must
  // be reported to the caller, although the child is detached.
  const auto missing = spawn_detached({"/nonexistent/installer", "/tmp/x"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(),
            "could not start the installer /nonexistent/installer: No such file or directory "
            "(os error 2)");
  EXPECT_TRUE(spawn_detached({"/usr/bin/true", "/tmp/x"}).ok());
}

// The reasons come in a fixed order: development until both the endpoint and the key are set, then
// package until there is an installer, then none.
TEST(UpdateSettings, ReasonsAndTheCheckFile) {
  UpdateSettings s;
  EXPECT_EQ(unsupported_reason(s), "development");
  s.endpoint = "https://h/{{target}}/{{arch}}/{{current_version}}";
  EXPECT_EQ(unsupported_reason(s), "development") << "an endpoint without a key";
  s.publicKey = "k";
  EXPECT_EQ(unsupported_reason(s), "package");
  s.installer = "/usr/bin/true";
  EXPECT_EQ(unsupported_reason(s), std::nullopt);
  // The expected address names linux and x86_64, so this line holds on that platform.
  EXPECT_EQ(release_check_url(s, "0.7.0"), "https://h/linux/x86_64/0.7.0");

  // The config text is laid over the given settings: keys it names replace their values and the
  // others stay. An unknown key is an error and not ignored, unlike in the release document, so a
  // misspelt key is noticed.
  const auto read = read_update_config(R"({"makerHost":"127.0.0.1:4443","maxBytes":12})", s);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->makerHost, "127.0.0.1:4443");
  EXPECT_EQ(read->maxBytes, 12U);
  EXPECT_EQ(read->installer, "/usr/bin/true") << "absent keys keep the build's value";
  const auto unknown = read_update_config(R"({"endpoints":[]})", s);
  ASSERT_FALSE(unknown);
  EXPECT_TRUE(unknown.error().starts_with("invalid update config: unknown field `endpoints`"))
      << unknown.error();
}

}  // namespace
}  // namespace varnell_app::updater::backend
