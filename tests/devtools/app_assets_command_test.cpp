/*
 * Runs the devtools program and compares its exit code, output and error text with what is
 * expected. The app-config answer must match fixed literals, while the assets list and cat answers
 * must agree with the web-assets folder on disk, so the list test follows the web build and needs
 * an edit only for a new file extension. Exit code 0 means an answer, 1 a refusal with a message,
 * and 2 wrong arguments.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/paths.h"
#include "support/run_command.h"

namespace {

using varnell_test::run_devtools;

TEST(DevtoolsAppConfig, PrintsTheConfigurationWithBothPolicies) {
  const auto result = run_devtools({"app-config"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto doc = nlohmann::json::parse(result.out);
  EXPECT_EQ(doc.at("csp"),
            "default-src 'self'; script-src 'self'; img-src 'self' data: blob:; style-src 'self' "
            "'unsafe-inline'; font-src 'self' data:; connect-src 'self'; object-src 'none'; "
            "base-uri 'none'; frame-src 'none'; form-action 'none'");
  // Differs from the first policy only in connect-src, which adds ws: and http: here.
  EXPECT_EQ(doc.at("devCsp"),
            "default-src 'self'; script-src 'self'; img-src 'self' data: blob:; style-src 'self' "
            "'unsafe-inline'; font-src 'self' data:; connect-src 'self' ws: http:; object-src "
            "'none'; base-uri 'none'; frame-src 'none'; form-action 'none'");
  EXPECT_EQ(doc.at("devBuild"), false);
  // The default build sets no deployment value.
  for (const char* key : {"gt7DatasetPath", "worldDatasetPath", "onlineEndpoint"})
    EXPECT_EQ(doc.at(key), "") << key;
  EXPECT_EQ(doc.at("identifier"), "com.varnell.app");
  EXPECT_EQ(doc.at("windows").at(0).at("label"), "main");
  EXPECT_EQ(doc.at("capability").at("identifier"), "varnell-app");
  EXPECT_EQ(doc.at("updater").at("windowsInstallMode"), "passive");
  EXPECT_EQ(run_devtools({"app-config", "extra"}).exit_code, 2);
}

TEST(DevtoolsAssets, ListHoldsEveryFileOfWebAssetsInByteOrderAndCatGivesItsBytes) {
  const auto result = run_devtools({"assets", "list"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto doc = nlohmann::json::parse(result.out);
  // The build folder of the program under test.
  const auto root = varnell_test::devtools_path().parent_path().parent_path() / "web-assets";
  std::vector<std::string> files;
  // Builds each key as the command prints it: a leading slash, then forward slashes on any
  // platform, which generic_string gives.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.is_regular_file())
      files.push_back("/" + entry.path().lexically_relative(root).generic_string());
  // std::string compares bytes as unsigned values, so this gives byte order whatever order the
  // directory walk had.
  std::sort(files.begin(), files.end());

  const auto& list = doc.at("assets");
  // The loop indexes files by positions of the list, so a count mismatch must end the test here.
  ASSERT_EQ(doc.at("entries"), files.size());
  ASSERT_EQ(list.size(), files.size());
  std::uint64_t stored = 0, raw = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string key = list[i].at("key");
    EXPECT_EQ(key, files[i]);
    stored += list[i].at("storedBytes").get<std::uint64_t>();
    raw += list[i].at("rawBytes").get<std::uint64_t>();
    // Without substr(1), "/index.html" would count as an absolute path and replace root in the
    // join.
    const auto bytes = varnell_test::read_file(root / key.substr(1));
    EXPECT_EQ(list[i].at("rawBytes"), bytes.size()) << key;
    const auto cat = run_devtools({"assets", "cat", key});
    EXPECT_EQ(cat.exit_code, 0) << key << ": " << cat.err;
    // EXPECT_TRUE keeps a failure from printing two whole files, some of them binary.
    EXPECT_TRUE(cat.out == bytes) << key;
    const std::map<std::string, std::string> kMime = {
        {"html", "text/html; charset=utf-8"},
        {"js", "text/javascript; charset=utf-8"},
        {"css", "text/css; charset=utf-8"},
        {"svg", "image/svg+xml"},
        {"mp3", "audio/mpeg"},
        {"woff", "font/woff"},
        {"woff2", "font/woff2"},
        {"txt", "text/plain; charset=utf-8"},  // the fonts' licences
    };
    // "/a/b.woff2" looks up "woff2"; a key with no dot gives npos + 1 = 0, so the whole key is
    // looked up and the next assertion fails.
    const auto type = kMime.find(key.substr(key.rfind('.') + 1));
    ASSERT_NE(type, kMime.end()) << key << ": the web build has no other kind of file";
    EXPECT_EQ(list[i].at("mime"), type->second) << key;
  }
  EXPECT_EQ(doc.at("storedBytes"), stored);
  EXPECT_EQ(doc.at("rawBytes"), raw);
}

TEST(DevtoolsAssets, CatTakesThePathWithoutItsSlashAndRefusesAnUnknownOne) {
  const auto index = run_devtools({"assets", "cat", "index.html"});
  EXPECT_EQ(index.exit_code, 0) << index.err;
  EXPECT_NE(index.out.find("<title>Varnell</title>"), std::string::npos);

  const auto missing = run_devtools({"assets", "cat", "nope"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.err, "error: no asset: nope\n");
  EXPECT_EQ(missing.out, "");

  EXPECT_EQ(run_devtools({"assets"}).exit_code, 2);
  EXPECT_EQ(run_devtools({"assets", "cat"}).exit_code, 2);
  EXPECT_EQ(run_devtools({"assets", "list", "x"}).exit_code, 2);
}

}  // namespace
