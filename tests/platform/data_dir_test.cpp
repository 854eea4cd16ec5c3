#include "platform/data_dir.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>

namespace varnell_core::platform {
namespace {

// Sets or clears environment variables for one test and puts them back afterwards.
class EnvOverride {
 public:
  void set(const char* name, const char* value) {
    if (!saved_.count(name)) {
      const char* old = getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvOverride() {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// The user's home folder as the password database has it (the last fallback).
std::string password_home() {
  const struct passwd* entry = getpwuid(geteuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// Mended fault: without XDG_DATA_HOME and HOME the data directory was a predictable folder in
// the shared temporary directory, which another local user could prepare in advance. It now
// comes from the user's entry in the password database; TMPDIR never matters.
TEST(DataDir, FollowsXdgThenHomeThenThePasswordDatabase) {
  const std::string from_passwd = password_home() + "/.local/share/com.varnell.app";
  struct Case {
    const char* xdg;
    const char* home;
    std::string expected;
  };
  const Case cases[] = {
      {"/x/data", "/home/u", "/x/data/com.varnell.app"},
      {nullptr, "/home/u", "/home/u/.local/share/com.varnell.app"},
      {"", "/home/u", "/home/u/.local/share/com.varnell.app"},
      {"relative/data", "/home/u", "/home/u/.local/share/com.varnell.app"},
      {nullptr, nullptr, from_passwd},
      {"", "", from_passwd},
      {nullptr, "not/absolute", from_passwd},
  };
  ASSERT_FALSE(password_home().empty()) << "the test user needs an entry with a home folder";
  for (const auto& c : cases) {
    EnvOverride env;
    env.set("XDG_DATA_HOME", c.xdg);
    env.set("HOME", c.home);
    env.set("TMPDIR", "/var/tmp");
    EXPECT_EQ(data_dir(), std::filesystem::path(c.expected))
        << (c.xdg ? c.xdg : "(unset)") << " / " << (c.home ? c.home : "(unset)");
    EXPECT_TRUE(usable_data_dir(data_dir()));
  }
}

TEST(CacheAndConfigDirs, FollowXdgThenHomeAndAreEmptyOtherwise) {
  struct Dir {
    const char* variable;
    std::filesystem::path (*path)();
    const char* home_folder;
  };
  const Dir dirs[] = {{"XDG_CACHE_HOME", cache_dir, ".cache"},
                      {"XDG_CONFIG_HOME", config_dir, ".config"}};
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;  // "~" stands for the home folder's name of the directory
  };
  const Case cases[] = {
      {"/x/own", "/home/u", "/x/own/com.varnell.app"},
      {nullptr, "/home/u", "/home/u/~/com.varnell.app"},
      {"relative/own", "/home/u", "/home/u/~/com.varnell.app"},
      {"", "", ""},
      {nullptr, "not/absolute", ""},
  };
  for (const auto& dir : dirs) {
    for (const auto& c : cases) {
      EnvOverride env;
      env.set(dir.variable, c.xdg);
      env.set("HOME", c.home);
      std::string expected = c.expected;
      if (const auto at = expected.find('~'); at != std::string::npos)
        expected.replace(at, 1, dir.home_folder);
      EXPECT_EQ(dir.path(), std::filesystem::path(expected))
          << dir.variable << " " << (c.xdg ? c.xdg : "(unset)") << " / "
          << (c.home ? c.home : "(unset)");
    }
  }
}

TEST(DataDir, OnlyAnAbsolutePathIsUsable) {
  EXPECT_FALSE(usable_data_dir(""));
  EXPECT_FALSE(usable_data_dir("relative"));
  EXPECT_FALSE(usable_data_dir("./here"));
  EXPECT_TRUE(usable_data_dir("/abs/dir"));
}

}  // namespace
}  // namespace varnell_core::platform
