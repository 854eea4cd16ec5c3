#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "training/training_goal.h"

// "training.json" in the data directory: every goal of the user in one document, read afresh
// and rewritten whole by each operation (no cache). The safe writer keeps the previous
// document as "training.bak1" and writes through a fresh "training.tmp-<hex>". Callers hold
// training_lock (training/training_lock.h) around a read-modify-write, and the data
// directory's lock around one that writes; nothing here takes either.
namespace varnell_core::training {

inline constexpr std::string_view kTrainingFileName = "training.json";
inline constexpr std::string_view kTrainingTemporaryName = "training.tmp";
inline constexpr std::string_view kTrainingCopyName = "training.bak1";
inline constexpr std::size_t kMaxTrainingDataBytes = 1'048'576;

inline constexpr std::string_view kTrainingDataTooLarge = "training data is too large";
inline constexpr std::string_view kInvalidTrainingData = "unsupported or invalid training data";

// The goals of a document in its order: kTrainingDataTooLarge above 1 MiB; the JSON reader's
// message with line and column for a document that does not read strictly; then
// kInvalidTrainingData for a version other than 1, more than 200 goals, an invalid goal or
// an id given twice. Pure: the local file and a backup's entry alike.
Result<std::vector<TrainingGoal>> parse_training_data(std::string_view bytes);

// The stored goals; none when the file or the folder is missing. Reads at most one byte
// past the limit. The operating system's text when the file cannot be opened or read.
Result<std::vector<TrainingGoal>> load_training_goals(const std::filesystem::path& data_dir);

// Writes the document of `goals` (not checked again) through the safe writer, keeping one
// copy; kTrainingDataTooLarge, and nothing written, above 1 MiB. The operating system's text
// when the write fails; the previous document then stays.
Status<> save_training_goals(const std::filesystem::path& data_dir,
                             std::vector<TrainingGoal> goals);

}  // namespace varnell_core::training
