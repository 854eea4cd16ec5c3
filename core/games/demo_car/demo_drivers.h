#pragma once

// The fictitious drivers of the nine-game demo, by car index: each an initial (A for car
// index 0 up to L for car index 11), a point, a space and a surname, except car index 3,
// the demo car itself, which is "Demo Driver". The demos that name other cars take their
// names from here, so the same car has the same driver in every game.

#include <array>
#include <cstddef>
#include <string_view>

namespace varnell_core::games::demo_car {

inline constexpr std::size_t kDemoPlayerCarIndex = 3;

inline constexpr std::array<std::string_view, 12> kDemoDriverNames = {
    "A. Costa", "B. Lindqvist", "C. Moreau", "Demo Driver", "E. Tanaka",   "F. Rossi",
    "G. Novak", "H. Okafor",    "I. Berg",   "J. Silva",    "K. Kowalski", "L. Dubois",
};

}  // namespace varnell_core::games::demo_car
