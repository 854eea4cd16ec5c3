#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engineer/rules/engineer_rules.h"
#include "normalized/frame.h"

namespace varnell_core::engineer::rules {

// Frames at 60 Hz on a fake engineer clock through `engineer_rules`, keeping every call that
// leaves with its time. Values stay until changed, as a game would keep sending them.
struct RulesRun {
  EngineerQueue q;
  normalized::Values v = normalized::absent_values();
  double t = 0;
  std::vector<std::pair<double, std::string>> calls;

  void set(std::string_view id, double value) { v[*normalized::find_channel(id)] = value; }
  void frame() {
    if (auto call = engineer_rules(q, v, t)) calls.emplace_back(t, call->id);
  }
  // Frames from the current time up to (and including) `end_ms`.
  void until(double end_ms) {
    while (t <= end_ms) {
      frame();
      t += 1000.0 / 60.0;
    }
  }
  // The car moves off at racing speed (geral_03 leaves at once).
  void arm() {
    set("vehicle.speed", 60);
    frame();
  }
  std::vector<std::string> ids() const {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(c.second);
    return out;
  }
  int count(std::string_view id) const {
    return static_cast<int>(
        std::count_if(calls.begin(), calls.end(), [&](const auto& c) { return c.second == id; }));
  }
  bool pending(std::string_view id) const {
    const auto clip = queue::find_clip(id);
    return std::any_of(q.pending.begin(), q.pending.end(),
                       [&](const queue::PendingCall& p) { return p.clip == *clip; });
  }
};

}  // namespace varnell_core::engineer::rules
