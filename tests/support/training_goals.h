#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "training/training_file.h"
#include "training/training_goal.h"

namespace model = varnell_core::model;

// Valid training goals, and stores of them, for the tests of the training store and requests.
namespace varnell_test::training {

namespace tr = varnell_core::training;

// `piece` `times` over, for texts at and past a length limit.
inline std::string repeat(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// A valid goal "g<n>" on zone n + 1 of session "S" (every goal a different zone).
inline tr::TrainingGoal goal(std::size_t n, const std::string& session_id = "S") {
  tr::TrainingGoal g;
  g.id = "g" + std::to_string(n);
  g.source = {session_id, "L" + std::to_string(n), 3, 91'234.5, 0.25};
  g.context.gameId = varnell_core::model::GameId::Gt7;
  g.context.carKey = "gt7:car:24";
  g.context.trackKey = "gt7:track:spa";
  g.context.contextOrigin = "telemetry";
  g.carName = "Mazda RX-7";
  g.trackName = "Spa";
  g.zone = static_cast<std::uint32_t>(n + 1);
  g.exercise = "brakeLater";
  g.createdMs = 1'700'000'000'000;
  g.updatedMs = 1'700'000'000'000;
  return g;
}

inline std::vector<tr::TrainingGoal> goals(std::size_t count, std::size_t first = 0,
                                           const std::string& session_id = "S") {
  std::vector<tr::TrainingGoal> out;
  for (std::size_t n = first; n < first + count; ++n) out.push_back(goal(n, session_id));
  return out;
}

// Writes "training.json" of `data_dir` through the store.
inline void store(const std::filesystem::path& data_dir, std::vector<tr::TrainingGoal> goals) {
  auto saved = tr::save_training_goals(data_dir, std::move(goals));
  if (!saved) throw std::runtime_error(saved.error());
}

}  // namespace varnell_test::training
