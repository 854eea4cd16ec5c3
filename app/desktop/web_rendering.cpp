#include "app/desktop/web_rendering.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>

namespace varnell_app::desktop {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

WebRendering choose_web_rendering(const std::optional<std::string>& renderer,
                                  std::string_view forced) {
  if (forced == "gpu") return WebRendering::Gpu;
  if (forced == "cpu") return WebRendering::Cpu;
  if (!renderer) return WebRendering::Cpu;
  constexpr std::array<std::string_view, 3> kSoftware = {"llvmpipe", "softpipe",
                                                         "software rasterizer"};
  const std::string name = lower(*renderer);
  for (std::string_view software : kSoftware)
    if (name.find(software) != std::string::npos) return WebRendering::Cpu;
  return WebRendering::Gpu;
}

namespace {

// In the probe's child: the renderer of a surfaceless OpenGL ES context on the default
// display, as WebKit makes one; empty without one.
std::string egl_renderer() {
  EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return {};
  if (!eglBindAPI(EGL_OPENGL_ES_API)) return {};
  const EGLint context_wanted[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, context_wanted);
  if (context == EGL_NO_CONTEXT ||
      !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
    return {};
  // Asked of EGL itself: the process may hold GLX already, and a dispatcher that guesses the
  // current API would ask the wrong one.
  using GetString = const GLubyte* (*)(GLenum);
  const auto get_string = reinterpret_cast<GetString>(eglGetProcAddress("glGetString"));
  const auto* text = get_string ? reinterpret_cast<const char*>(get_string(GL_RENDERER)) : nullptr;
  return text ? std::string(text) : std::string();
}

constexpr int kProbeWaitMs = 3000;

}  // namespace

// The GL driver is loaded in a child process of its own: a software driver brings its own
// compiler (LLVM) and threads, which the program itself never needs, and a driver that hangs
// or crashes costs the probe only.
std::optional<std::string> probe_gl_renderer() {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return std::nullopt;
  }
  if (child == 0) {
    ::close(fds[0]);
    const std::string name = egl_renderer();
    const ssize_t written = ::write(fds[1], name.data(), name.size());
    ::_exit(written == static_cast<ssize_t>(name.size()) ? 0 : 1);
  }
  ::close(fds[1]);
  std::string name;
  char buffer[256];
  pollfd wait{fds[0], POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProbeWaitMs);
  bool ended = false;
  while (!ended && name.size() < 4096) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n <= 0) {
      ended = n == 0;
      break;
    }
    name.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  if (!ended) ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || name.empty()) return std::nullopt;
  return name;
}

}  // namespace varnell_app::desktop
