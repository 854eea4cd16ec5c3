/*
 * Serves one fixed HTTP response over loopback from a background thread, which the constructor
 * starts once the socket listens and its port is known. The thread polls for a connection, reads
 * the request head, sends the response head, waits for a release or a delay where asked, sends the
 * body and closes the connection before it takes the next.
 */
#include "loopback_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace varnell_test {
namespace {

bool send_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    // send may take just part of the data, so the loop advances by what went out. MSG_NOSIGNAL
    // makes a client that hung up a failed send instead of a SIGPIPE.
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Reads the request head; true when it was a GET.
bool read_request(int fd) {
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65'536) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5'000) <= 0) return false;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    head.append(buffer, static_cast<std::size_t>(n));
  }
  return head.starts_with("GET ");
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer(HttpResponse response) : response_(std::move(response)) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listen_fd_, 8) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("loopback server: no socket");
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  // The flag is set before the release so that a thread woken from a hold finds it; without the
  // release, join could wait for good on a held response.
  stop_ = true;
  release();
  thread_.join();
  ::close(listen_fd_);
}

std::string LoopbackHttpServer::url(const std::string& name) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + name;
}

void LoopbackHttpServer::release() {
  std::lock_guard lock(mutex_);
  // Stays set, so later held responses no longer wait.
  released_ = true;
  released_cv_.notify_all();
}

void LoopbackHttpServer::serve() {
  while (!stop_) {
    pollfd p{listen_fd_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    if (read_request(fd)) {
      ++gets_;
      const HttpResponse& r = response_;
      std::string head = "HTTP/1.1 " + std::to_string(r.status) +
                         (r.status == 200 ? " OK" : " Failed") + "\r\nConnection: close\r\n";
      // A given length may differ from the body: 10 with a 4-byte body announces more than arrives
      // before the close.
      if (r.announce_length)
        head +=
            "Content-Length: " + std::to_string(r.content_length.value_or(r.body.size())) + "\r\n";
      head += "\r\n";
      if (send_all(fd, head.data(), head.size())) {
        if (r.hold) {
          std::unique_lock lock(mutex_);
          released_cv_.wait(lock, [this] { return released_; });
        }
        if (r.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(r.delay_ms));
        // The send sits in the condition, so the body goes out once even when not endless; an
        // empty body ends the loop, which would otherwise spin.
        while (send_all(fd, r.body.data(), r.body.size()) && r.endless && !stop_ &&
               !r.body.empty()) {
        }
      }
    }
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
  }
}

}  // namespace varnell_test
