#pragma once

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

// Racetrack-database CSV texts for the world-circuit tests.
namespace varnell_test {

// A closed circle of `rows` rows ("x,y,right,left" under a "#" header), radius r metres
// around (cx, cy), widths 5 and 6 m.
inline std::string circle_csv(int rows = 60, double r = 200, double cx = 0, double cy = 0) {
  std::string text = "# x_m,y_m,w_tr_right_m,w_tr_left_m\n";
  for (int i = 0; i < rows; ++i) {
    const double a = 2 * std::numbers::pi * i / rows;
    char line[96];
    std::snprintf(line, sizeof line, "%.6f,%.6f,5.0,6.0\n", cx + r * std::cos(a),
                  cy + r * std::sin(a));
    text += line;
  }
  return text;
}

}  // namespace varnell_test
