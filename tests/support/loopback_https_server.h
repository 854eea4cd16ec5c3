#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/paths.h"

// An HTTPS server on 127.0.0.1 (a port the system picks) for the updater's tests: its
// certificate (for IP 127.0.0.1, self-signed, so it is its own CA) is made by `openssl` when
// the server starts. Each path answers as routed (404 otherwise), one connection at a time,
// and is counted. Stops with the object.
namespace varnell_test {

struct HttpsReply {
  HttpsReply() = default;
  HttpsReply(int status_code, std::string text, std::vector<std::string> extra = {})
      : status(status_code), body(std::move(text)), headers(std::move(extra)) {}
  int status = 200;
  std::string body;
  std::vector<std::string> headers;  // extra header lines ("Location: …")
  // false sends no length and ends the body by closing the connection.
  bool announce_length = true;
  // The body in pieces of this many bytes (0: at once), `piece_delay_ms` apart.
  std::size_t piece_bytes = 0;
  int piece_delay_ms = 0;
  // While set, the server waits for `release()` before it sends the body.
  bool hold = false;
};

class LoopbackHttpsServer {
 public:
  LoopbackHttpsServer();
  ~LoopbackHttpsServer();
  LoopbackHttpsServer(const LoopbackHttpsServer&) = delete;
  LoopbackHttpsServer& operator=(const LoopbackHttpsServer&) = delete;

  void route(const std::string& path, HttpsReply reply);
  // "127.0.0.1:<port>"
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  // "https://127.0.0.1:<port>" + path
  std::string url(const std::string& path) const { return "https://" + host() + path; }
  // The certificate to trust.
  std::filesystem::path ca_file() const { return dir_ / "cert.pem"; }
  int requests(const std::string& path);
  void release();

 private:
  void serve();
  void answer(void* ssl);

  TempDir dir_;
  void* ctx_ = nullptr;  // SSL_CTX, kept out of this header
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable released_cv_;
  bool released_ = false;
  std::map<std::string, HttpsReply> routes_;
  std::map<std::string, int> counts_;
  std::thread thread_;
};

}  // namespace varnell_test
