#include "x_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace varnell_test {

namespace {

// Starts `argv` with `keep_fd` left open in the child; -1 when it cannot be started.
pid_t spawn(const std::vector<std::string>& argv, int keep_fd) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  const int null = ::open("/dev/null", O_RDWR);
  if (null >= 0) {
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
  }
  for (int fd = 3; fd < 1024; ++fd)
    if (fd != keep_fd) ::close(fd);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  ::_exit(127);
}

// The first line written to `fd` within 20 s; empty on a timeout or end of file.
std::string read_line(int fd) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  ::fcntl(fd, F_SETFL, O_NONBLOCK);
  while (std::chrono::steady_clock::now() < deadline) {
    char c = 0;
    const ssize_t n = ::read(fd, &c, 1);
    if (n == 1) {
      if (c == '\n') return line;
      line += c;
    } else if (n == 0) {
      return line;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return {};
}

// The line a program prints on the pipe it is given as `{fd}` in argv.
std::string start_and_read(std::vector<std::string> argv, pid_t& pid) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  for (std::string& a : argv)
    if (const auto at = a.find("{fd}"); at != std::string::npos)
      a.replace(at, 4, std::to_string(fds[1]));
  pid = spawn(argv, fds[1]);
  ::close(fds[1]);
  std::string line = pid > 0 ? read_line(fds[0]) : std::string();
  ::close(fds[0]);
  return line;
}

// Whether a window manager manages `display`'s screen within 20 s: a compliant one names
// its check window on the root window once it has taken the screen over. Until then a
// window mapped by a test would be adopted later, in whatever state it reached alone.
bool window_manager_ready(const std::string& display) {
  Display* x = ::XOpenDisplay(display.c_str());
  if (!x) return false;
  const Atom check = ::XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
  bool ready = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!ready && std::chrono::steady_clock::now() < deadline) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (::XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, XA_WINDOW, &type, &format,
                             &count, &after, &data) == Success &&
        data != nullptr) {
      ready = type == XA_WINDOW && count == 1;
      ::XFree(data);
    }
    if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::XCloseDisplay(x);
  return ready;
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

}  // namespace

XDisplay::XDisplay(bool window_manager, const std::string& screen) {
  for (const char* name : {"DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"}) {
    const char* value = ::getenv(name);
    previous_env_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  const std::string number = start_and_read(
      {"Xvfb", "-displayfd", "{fd}", "-screen", "0", screen, "-nolisten", "tcp"}, xvfb_);
  if (number.empty()) {
    error_ = "Xvfb did not start";
    return;
  }
  display_ = ":" + number;
  ::setenv("DISPLAY", display_.c_str(), 1);
  ::unsetenv("WAYLAND_DISPLAY");
  ::setenv("GDK_BACKEND", "x11", 1);
  // No accessibility bridge: the tests read no accessible tree, and the bridge's D-Bus
  // library keeps its connection to the accessibility bus past the end of the process.
  ::setenv("NO_AT_BRIDGE", "1", 1);
  char dir[] = "/tmp/varnell-xdg-XXXXXX";
  if (::mkdtemp(dir)) {
    runtime_dir_ = dir;
    ::setenv("XDG_RUNTIME_DIR", dir, 1);
  }
  const std::string bus = start_and_read(
      {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address={fd}"}, dbus_);
  if (bus.empty()) {
    error_ = "dbus-daemon did not start";
    return;
  }
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
  if (window_manager) {
    openbox_ = spawn({"openbox", "--sm-disable"}, -1);
    if (openbox_ <= 0 || !window_manager_ready(display_)) error_ = "openbox did not start";
  }
}

XDisplay::~XDisplay() {
  stop(openbox_);
  stop(dbus_);
  stop(xvfb_);
  if (!runtime_dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(runtime_dir_, ignored);
  }
  for (const auto& [name, value] : previous_env_) {
    if (value)
      ::setenv(name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
}

XDisplay& shared_x_display() {
  static XDisplay display;
  return display;
}

}  // namespace varnell_test
