#pragma once

// Whether the web views draw with the GPU or on the CPU. A software GL (Mesa's llvmpipe or
// softpipe, or no GL at all) rasterises WebKit's GPU path on the CPU anyway, with many threads
// and far more work than WebKit's own CPU rendering; there the CPU path is chosen.

#include <optional>
#include <string>
#include <string_view>

namespace varnell_app::desktop {

enum class WebRendering : unsigned char { Gpu, Cpu };

// Overrides the choice for measurements: "gpu" or "cpu"; anything else leaves it to the probe.
inline constexpr std::string_view kWebRenderingVariable = "VARNELL_WEBKIT_RENDERING";

// `renderer`: the GL renderer's name, none when no GL context could be made.
WebRendering choose_web_rendering(const std::optional<std::string>& renderer,
                                  std::string_view forced);

// The GL renderer of the display, asked in a child process (at most 3 s); none without GL.
std::optional<std::string> probe_gl_renderer();

}  // namespace varnell_app::desktop
