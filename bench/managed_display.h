#pragma once

#include "support/x_display.h"

namespace varnell_bench {

// The benchmarks' one private X display, with openbox: full screen, maximise and decorations
// go through a window manager. Started on first use, kept until the process ends.
inline varnell_test::XDisplay& managed_display() {
  static auto* shared = new varnell_test::XDisplay(true);
  return *shared;
}

}  // namespace varnell_bench
