// Any bytes as "training.json" (the local file or a backup's entry): the reader refuses
// with a text or gives goals that serialize, and save and load again, to the same goals.
// One data directory for the run, on tmpfs when scripts/fuzz.sh runs it.
#include <cstdint>
#include <string_view>

#include "fuzz_data_dir.h"
#include "training/training_file.h"
#include "training/training_goal.h"

namespace training = varnell_core::training;

namespace {

varnell_fuzz::FreshDataDir g_dir;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto goals = training::parse_training_data(bytes);
  if (!goals) {
    if (goals.error().empty()) __builtin_trap();
    return 0;
  }
  auto again = training::parse_training_data(training::serialize_training_data(*goals));
  if (!again || *again != *goals) __builtin_trap();
  if (!training::save_training_goals(g_dir.path(), *goals)) __builtin_trap();
  auto loaded = training::load_training_goals(g_dir.path());
  if (!loaded || *loaded != *goals) __builtin_trap();
  return 0;
}
