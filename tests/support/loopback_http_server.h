#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// A one-file HTTP server on 127.0.0.1 (a port the system picks) for download tests: every GET
// is answered with the same response, one connection at a time, and counted. Stops with the
// object.
namespace varnell_test {

struct HttpResponse {
  int status = 200;
  std::string body;
  // The announced length: the body's size when none is given; `announce_length` false sends
  // none and ends the body by closing the connection.
  std::optional<std::uint64_t> content_length;
  bool announce_length = true;
  // While set, the server waits for `release()` before it sends the body.
  bool hold = false;
  // A pause before the body, for a client in another process that cannot release it.
  int delay_ms = 0;
  // Sends the body again and again until the client goes (with `announce_length` false, a
  // server that never ends its body).
  bool endless = false;
};

class LoopbackHttpServer {
 public:
  explicit LoopbackHttpServer(HttpResponse response);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  // "http://127.0.0.1:<port>/<name>"
  std::string url(const std::string& name = "ggml-base-q5_1.bin") const;
  int gets() const { return gets_.load(); }
  // Lets a held response go on.
  void release();

 private:
  void serve();

  HttpResponse response_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> gets_{0};
  std::mutex mutex_;
  std::condition_variable released_cv_;
  bool released_ = false;
  std::thread thread_;
};

}  // namespace varnell_test
