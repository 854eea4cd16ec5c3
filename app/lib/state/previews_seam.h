#pragma once

// The backup previews reach the shell through this seam: the store of staged archives under
// their tokens (app/native/backup/previews/) is built beside the shell, which keeps it for the
// backup requests and empties it when a driver is followed. A folder crosses the seam as its
// path, with its ownership: `add` takes it, `take` hands it back. Any thread.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace varnell_app::lib::state {

class PreviewsSeam {
 public:
  virtual ~PreviewsSeam() = default;
  // Keeps the staged folder `folder` under a new token; on a refusal the folder is removed.
  virtual varnell_core::Result<std::string> add(std::filesystem::path folder) = 0;
  // Hands the token's folder to the caller, who owns (and removes) it from now.
  virtual varnell_core::Result<std::filesystem::path> take(std::string_view token) = 0;
  // Removes the token's preview with its folder; an unknown token is no error.
  virtual varnell_core::Status<> discard(std::string_view token) = 0;
  // Removes every preview with its folder.
  virtual void clear() = 0;
  // How many previews are held.
  virtual std::size_t size() = 0;
};

}  // namespace varnell_app::lib::state
