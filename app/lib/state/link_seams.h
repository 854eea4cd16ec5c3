#pragma once

// The desktop's opener and notifier reach the shell's link and notification methods through
// these seams: the desktop program answers with the system's services, tests with fakes.
// Blocking calls, from any thread.

#include <optional>
#include <string>

namespace varnell_app::lib::state {

class OpenerSeam {
 public:
  virtual ~OpenerSeam() = default;
  // Opens `address` with the system's default handler for it; none, or the opener's error text.
  virtual std::optional<std::string> open_address(const std::string& address) = 0;
};

class NotifierSeam {
 public:
  virtual ~NotifierSeam() = default;
  // Shows one desktop notification; none, or the notification service's error text.
  virtual std::optional<std::string> show(const std::string& title, const std::string& body) = 0;
};

// The build's deployment values: the host name that the link checks allow, replaceable for
// a check run, and the addresses the pages read through `deployment_info`, all from the one
// application configuration so that the pages and the checks cannot disagree.
struct LinkHosts {
  std::string maker_host;       // empty: every online and problem-report address is refused
  std::string gt7_dataset;      // "https://" + dataset host + path; empty: none
  std::string world_dataset;    // "https://" + dataset host + path; empty: none
  std::string online_endpoint;  // the online service's https:// address; empty: none
};

}  // namespace varnell_app::lib::state
