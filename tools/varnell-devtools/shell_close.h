#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/lib/close/close.h"
#include "shell_windows.h"

// The windows of `varnell-devtools shell` as the close handshake sees them: opened by their
// first subscribe, gone when the shell destroys or closes them, each printed as
// {"window":L,"destroyed":true,"ms":T}.
namespace varnell_devtools {

class ToolWindowOps final : public varnell_app::lib::close::WindowOps {
 public:
  ToolWindowOps(LineOut& out, ShellClock::time_point start) : out_(out), start_(start) {}
  void set_closer(varnell_app::lib::close::Closer& closer) { closer_ = &closer; }
  void open(const std::string& label, std::shared_ptr<ToolWindow> channel);

  void answer_close(std::string_view label, bool allow) override;
  void destroy(std::string_view label) override;
  bool close(std::string_view label) override;
  bool exists(std::string_view label) override;
  std::vector<std::string> labels() override;
  void save_window_state() override {}
  void leave_borderless(std::string_view /*label*/) override {}

  // Waits until `at`; true at once when every window opened so far is gone (the event loop
  // ends then).
  bool wait_last_gone_until(ShellClock::time_point at);

 private:
  void remove(std::string_view label);
  LineOut& out_;
  const ShellClock::time_point start_;
  varnell_app::lib::close::Closer* closer_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, std::shared_ptr<ToolWindow>, std::less<>> open_;
  bool opened_any_ = false;
};

}  // namespace varnell_devtools
