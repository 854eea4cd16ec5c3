// The Online page in the real window of a build without an online endpoint: the sign-in card,
// and a sign-in attempt answered by the page's banner for a service it cannot reach, the
// password still in its field (only a successful sign-in clears it). VARNELL_PROGRAM_SHOTS
// names a folder that keeps the screenshot the case takes.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "json/json.h"
#include "program_fixture.h"
#include "support/paths.h"
#include "support/run_command.h"

namespace {

namespace fs = std::filesystem;
namespace json = varnell_core::json;
using varnell_program_test::last_value;
using varnell_program_test::program;
using varnell_program_test::ProgramTest;

TEST_F(ProgramTest, OnlinePageWithoutAnEndpointShowsTheSignInCardAndTheServiceBanner) {
  const fs::path data = dir_ / "data";
  const std::string tool = (varnell_test::binary_dir() / "tools" / "varnell-devtools").string();
  const auto settings = varnell_test::run_command(
      {tool, "request", "save_app_settings",
       R"({"json":"{\"wizardDone\":true,\"termsAccepted\":2,\"tourDone\":1}"})", "--data-dir",
       data.string()});
  ASSERT_EQ(settings.exit_code, 0) << settings.out << settings.err;
  const fs::path shot = dir_ / "online-banner.png";
  const fs::path script = dir_ / "drive.jsonl";
  // The page opens from the navigation (or its "More" menu), the fields are typed as input
  // events, and the step answers once the banner is there.
  std::ofstream(script)
      << R"js({"window":"main","at_ms":2000,"js":"(async () => { const wait = async (find) => { for (let i = 0; i < 300; ++i) { const got = find(); if (got) return got; await new Promise((r) => setTimeout(r, 50)); } return null; }; const nav = () => document.querySelector('[data-tour=\"nav-online\"]'); if (!nav()) (await wait(() => document.querySelector('[data-tour=\"nav-more\"]')))?.click(); (await wait(nav))?.click(); const card = await wait(() => document.querySelector('[data-page=\"online\"] [data-part=\"signin\"] h3')); const set = (name, value) => { const input = document.querySelector('input[name=\"' + name + '\"]'); Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, value); input.dispatchEvent(new Event('input', { bubbles: true })); }; set('username', 'ana'); set('password', 'pit-lane-7'); await new Promise((r) => setTimeout(r, 300)); document.querySelector('[data-action=\"sign-in\"]').click(); const banner = await wait(() => document.querySelector('.online-banner')); return { card: card ? card.textContent : null, error: banner ? banner.getAttribute('data-error') : null, banner: banner ? banner.querySelector('span').textContent : null, password: document.querySelector('input[name=\"password\"]')?.value.length ?? -1 }; })()"}
{"window":"main","at_ms":9000,"screenshot":")js"
      << shot.string() << R"js("}
{"quit":true}
)js";
  const auto run = varnell_test::run_command(
      {program(), "--data-dir", data.string(), "--demo", "gt7", "--drive", script.string()});
  ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
  const auto seen = last_value(run.out);
  ASSERT_TRUE(seen && seen->is_object()) << run.out;
  const json::Value& v = *seen;
  EXPECT_EQ(v.at("card").get<std::string>(), "Sign in") << run.out;
  // No endpoint in this build: the client refuses the empty address before any request.
  EXPECT_EQ(v.at("error").get<std::string>(), "invalidURL") << run.out;
  EXPECT_EQ(v.at("banner").get<std::string>(),
            "Something went wrong with the online service. Try again.")
      << run.out;
  EXPECT_EQ(v.at("password"), 10) << run.out;
  EXPECT_TRUE(fs::is_regular_file(shot)) << run.out;
  if (const char* keep = std::getenv("VARNELL_PROGRAM_SHOTS"))
    fs::copy_file(shot, fs::path(keep) / "online-banner.png", fs::copy_options::overwrite_existing);
}

}  // namespace
