/*
 * Moves the goal list between memory and its file. Loading runs from open through a bounded read
 * to parse_training_data, which tests the size, then the JSON, then the rules over the whole list.
 * Saving serializes, tests the same size limit and hands the bytes to the atomic writer.
 */
#include "training/training_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "json/json.h"
#include "util/atomic_file.h"
#include "util/os_error.h"

namespace varnell_core::training {

namespace {

// Up to `limit` bytes of the open file; false with errno set on a read failure.
bool read_up_to(int fd, std::size_t limit, std::string& bytes) {
  bytes.resize(limit);
  std::size_t done = 0;
  // A read may give fewer bytes than asked for, so the loop goes on until the limit or the end of
  // the file; a call interrupted by a signal is repeated.
  while (done < limit) {
    const ssize_t n = ::read(fd, bytes.data() + done, limit - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return true;
}

bool valid_goals(const FileData& data) {
  if (data.version != kTrainingDataVersion || data.goals.size() > kMaxTrainingGoals) return false;
  // The views point into data.goals, which outlives the set, so no id is copied. An insert that
  // reports false means the id was already there.
  std::unordered_set<std::string_view> ids;
  for (const auto& goal : data.goals)
    if (!goal_is_valid(goal) || !ids.insert(goal.id).second) return false;
  return true;
}

}  // namespace

Result<std::vector<TrainingGoal>> parse_training_data(std::string_view bytes) {
  if (bytes.size() > kMaxTrainingDataBytes) return fail(std::string(kTrainingDataTooLarge));
  auto data = json::read_text(bytes, read_file_data);
  if (!data) return fail(json::json_error_text(data.error()));
  if (!valid_goals(*data)) return fail(std::string(kInvalidTrainingData));
  return std::move(data->goals);
}

Result<std::vector<TrainingGoal>> load_training_goals(const std::filesystem::path& data_dir) {
  const auto path = data_dir / kTrainingFileName;
  // Non-blocking, so that a pipe planted at the name reads as empty instead of hanging.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::vector<TrainingGoal>{};
    return fail(util::os_message(errno));
  }
  std::string bytes;
  // The extra byte shows an oversized file without reading the rest: 1,048,576 bytes pass the size
  // test, 1,048,577 do not.
  const bool read = read_up_to(fd, kMaxTrainingDataBytes + 1, bytes);
  // Kept before the close, which may overwrite errno.
  const int error = errno;
  ::close(fd);
  if (!read) return fail(util::os_message(error));
  return parse_training_data(bytes);
}

Status<> save_training_goals(const std::filesystem::path& data_dir,
                             std::vector<TrainingGoal> goals) {
  const std::string bytes = serialize_training_data(goals);
  // The text now holds everything, so the goals are dropped before the write.
  goals = {};
  if (bytes.size() > kMaxTrainingDataBytes) return fail(std::string(kTrainingDataTooLarge));
  return util::write_file_atomic(data_dir / kTrainingFileName, bytes, 1);
}

}  // namespace varnell_core::training
