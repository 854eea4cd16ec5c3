#include "log/log.h"

#include <gtest/gtest.h>

namespace varnell_core::log {

TEST(LogCapture, CollectsRecordsByTargetAndLevel) {
  Capture capture;
  warn("varnell_core::cars", "ignoring invalid x");
  info("varnell_core::cars", "loaded");
  warn("varnell_core::track::pack", "other");
  EXPECT_EQ(capture.messages("varnell_core::cars", Level::Warn),
            std::vector<std::string>{"ignoring invalid x"});
  EXPECT_EQ(capture.records().size(), 3u);
}

TEST(LogCapture, RestoresPreviousSinkWhenDone) {
  std::vector<std::string> outer;
  auto previous = set_sink([&](const Record& r) { outer.push_back(r.message); });
  {
    Capture capture;
    info("t", "inner");
  }
  info("t", "outer");
  set_sink(std::move(previous));
  EXPECT_EQ(outer, std::vector<std::string>{"outer"});
}

}  // namespace varnell_core::log
