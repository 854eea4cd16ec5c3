#pragma once

#include <pcap/pcap.h>

#include <string>

namespace varnell_devtools {

// The libpcap calls the capture readers make, from the library loaded at the first capture
// read: the tool starts thousands of times in a test run and reads a capture in a few.
struct PcapFunctions {
  decltype(&::pcap_open_offline) open_offline;
  decltype(&::pcap_datalink) datalink;
  decltype(&::pcap_next_ex) next_ex;
  decltype(&::pcap_geterr) geterr;
  decltype(&::pcap_close) close;
};

// libpcap, loaded at the first call; null with the reason in `error` when it cannot be.
const PcapFunctions* pcap_functions(std::string& error);

}  // namespace varnell_devtools
