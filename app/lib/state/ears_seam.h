#pragma once

// The speech state is built beside the shell (app/ears/); the shell only keeps it for the
// requests and jobs that use it, so a declaration is all it needs here.
namespace varnell_app::ears {
class Ears;
}  // namespace varnell_app::ears
