// Where windows open and which rendering the web views take: pure choices over the monitors'
// work areas and the GL renderer's name.
#include "app/desktop/window_fit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/desktop/web_rendering.h"

namespace {

namespace desktop = varnell_app::desktop;
using desktop::ScreenRect;

// An axis that fits is centred in the work area and one that does not takes the area's whole
// length, each on its own. On the second monitor x is 1920 + (3840 - 1440) / 2 = 3120 and y is
// (2160 - 900) / 2 = 630.
TEST(WindowFirstPlacement, KeepsTheSizeWhereItFitsAndClampsItWhereItDoesNot) {
  struct Case {
    ScreenRect area;
    ScreenRect expected;
    const char* why;
  } cases[] = {
      {{0, 0, 1920, 1080}, {240, 90, 1440, 900}, "full HD holds 1440 × 900: centred"},
      // The fault: on 1280 × 720 the window's bottom 180 px and right 160 px were off screen.
      {{0, 0, 1280, 720}, {0, 0, 1280, 720}, "smaller screen: the work area"},
      {{0, 32, 1280, 688}, {0, 32, 1280, 688}, "a top panel: below it"},
      {{1920, 0, 3840, 2160}, {3120, 630, 1440, 900}, "second monitor: centred there"},
      {{0, 0, 1440, 800}, {0, 0, 1440, 800}, "only the height clamped"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(desktop::first_placement(1440, 900, c.area), c.expected) << c.why;
}

// The monitor with the larger share of the window is the one it is fitted to. At x 1900 and 1200
// wide, 20 px lie on the first monitor and 1180 on the second, so it moves to 1920. At 1800, 900
// the window is below the second monitor, which is 720 high, so the first takes it: 1920 - 400 =
// 1520 and 1080 - 300 = 780.
TEST(WindowSavedPlacement, AStoredStateLargerThanItsMonitorOrOffEveryMonitorIsClamped) {
  const std::vector<ScreenRect> two = {{0, 0, 1920, 1080}, {1920, 0, 1280, 720}};
  const std::optional<ScreenRect> primary = two[0];
  struct Case {
    ScreenRect saved;
    ScreenRect expected;
    const char* why;
  } cases[] = {
      {{100, 50, 1440, 900}, {100, 50, 1440, 900}, "fits on its monitor: kept"},
      {{2000, 10, 2560, 1440}, {1920, 0, 1280, 720}, "larger than the small monitor: clamped"},
      {{1900, 100, 1200, 600}, {1920, 100, 1200, 600}, "mostly on the small one: moved inside"},
      {{-3000, -3000, 1440, 900}, {240, 90, 1440, 900}, "off every monitor: the primary"},
      {{9000, 9000, 4000, 3000}, {0, 0, 1920, 1080}, "off and oversized: clamped on the primary"},
      {{1800, 900, 400, 300}, {1520, 780, 400, 300}, "sticks out of the bottom right: moved"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(desktop::fit_saved(c.saved, two, primary), c.expected) << c.why;
  // Centred on the first: (1920 - 800) / 2 = 560 and (1080 - 600) / 2 = 240.
  EXPECT_EQ(desktop::fit_saved({5000, 0, 800, 600}, two, std::nullopt),
            (ScreenRect{560, 240, 800, 600}))
      << "no primary: the first monitor";
  EXPECT_EQ(desktop::fit_saved({0, 0, 800, 600}, {}, std::nullopt), std::nullopt)
      << "no monitor: nothing to fit to";
}

// A forced "cpu" or "gpu" wins over the name, and another word such as "fast" is ignored. The
// Radeon row holds the word LLVM but is hardware, so that word alone must not select the CPU path.
TEST(WebRendering, ASoftwareGlOrNoGlTakesTheCpuPath) {
  struct Case {
    std::optional<std::string> renderer;
    const char* forced;
    desktop::WebRendering expected;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", "", desktop::WebRendering::Cpu},
      {"softpipe", "", desktop::WebRendering::Cpu},
      {"Mesa Software Rasterizer", "", desktop::WebRendering::Cpu},
      {std::nullopt, "", desktop::WebRendering::Cpu},
      {"AMD Radeon RX 6800 (radeonsi, navi21, LLVM 15.0.6)", "", desktop::WebRendering::Gpu},
      {"NVIDIA GeForce RTX 3070/PCIe/SSE2", "", desktop::WebRendering::Gpu},
      {"llvmpipe (LLVM 15.0.6, 256 bits)", "gpu", desktop::WebRendering::Gpu},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "cpu", desktop::WebRendering::Cpu},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "fast", desktop::WebRendering::Gpu},
  };
  for (const Case& c : cases)
    EXPECT_EQ(desktop::choose_web_rendering(c.renderer, c.forced), c.expected)
        << c.renderer.value_or("no GL") << " forced " << c.forced;
}

}  // namespace
