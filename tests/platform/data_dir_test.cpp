#include "platform/data_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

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

TEST(DataDir, FollowsXdgThenHomeThenTheTemporaryFolder) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* tmpdir;
    const char* expected;
  };
  const Case cases[] = {
      {"/x/data", "/home/u", nullptr, "/x/data/com.varnell.app"},
      {nullptr, "/home/u", nullptr, "/home/u/.local/share/com.varnell.app"},
      {"", "/home/u", nullptr, "/home/u/.local/share/com.varnell.app"},
      {"relative/data", "/home/u", nullptr, "/home/u/.local/share/com.varnell.app"},
      {nullptr, nullptr, "/var/tmp", "/var/tmp/varnell-appdata"},
      {"", "", "/var/tmp", "/var/tmp/varnell-appdata"},
      {nullptr, "not/absolute", "/var/tmp", "/var/tmp/varnell-appdata"},
  };
  for (const auto& c : cases) {
    EnvOverride env;
    env.set("XDG_DATA_HOME", c.xdg);
    env.set("HOME", c.home);
    env.set("TMPDIR", c.tmpdir);
    EXPECT_EQ(data_dir(), std::filesystem::path(c.expected))
        << (c.xdg ? c.xdg : "(unset)") << " / " << (c.home ? c.home : "(unset)");
  }
}

}  // namespace
}  // namespace varnell_core::platform
