/*
 * Serves routed replies over TLS on loopback, with a key and certificate made afresh for each
 * server object. The constructor makes them, loads them into the TLS context, opens the socket and
 * starts the thread last, when all it uses is ready. serve() accepts a connection and hands it to
 * answer(), which does the handshake, looks up the path and sends the reply. Routes, counts and
 * the release flag are shared with the test's threads under one mutex.
 */
#include "loopback_https_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "support/run_command.h"

namespace varnell_test {
namespace {

bool write_all(SSL* ssl, const char* data, std::size_t size) {
  while (size > 0) {
    // SSL_write takes its length as an int, so large bodies go out in parts of at most 1 MiB.
    const int n = SSL_write(ssl, data, static_cast<int>(std::min<std::size_t>(size, 1 << 20)));
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The path of a GET, or "" for anything else.
std::string read_request(SSL* ssl) {
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65'536) {
    const int n = SSL_read(ssl, buffer, sizeof buffer);
    if (n <= 0) return {};
    head.append(buffer, static_cast<std::size_t>(n));
  }
  if (!head.starts_with("GET ")) return {};
  // The search starts after "GET ": in "GET /a HTTP/1.1" the next space is at 6, which gives the
  // two characters "/a".
  const std::size_t end = head.find(' ', 4);
  return end == std::string::npos ? std::string{} : head.substr(4, end - 4);
}

}  // namespace

LoopbackHttpsServer::LoopbackHttpsServer() {
  // A client that gave up closes its end; SSL_write must then fail, not end the test program.
  ::signal(SIGPIPE, SIG_IGN);
  // The subjectAltName entry matters because clients reach the server by address, and the
  // certificate has to name that IP for their host check to pass. -nodes leaves the key without a
  // passphrase, so loading it asks for none.
  const CommandOutput made =
      run_command({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                   "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", (dir_ / "key.pem").string(),
                   "-out", ca_file().string(), "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                   "subjectAltName=IP:127.0.0.1"});
  if (made.exit_code != 0) throw std::runtime_error("openssl req failed: " + made.err);
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx || SSL_CTX_use_certificate_file(ctx, ca_file().c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx, (dir_ / "key.pem").c_str(), SSL_FILETYPE_PEM) != 1)
    throw std::runtime_error("loopback https server: no certificate");
  ctx_ = ctx;
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listen_fd_, 16) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("loopback https server: no socket");
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

LoopbackHttpsServer::~LoopbackHttpsServer() {
  stop_ = true;
  release();
  // The thread must have ended before the socket is closed and the context freed, since serve()
  // uses both.
  thread_.join();
  ::close(listen_fd_);
  SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

void LoopbackHttpsServer::route(const std::string& path, HttpsReply reply) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(reply);
}

int LoopbackHttpsServer::requests(const std::string& path) {
  std::lock_guard lock(mutex_);
  // Looking up a path that was not requested adds it with a count of 0.
  return counts_[path];
}

void LoopbackHttpsServer::release() {
  std::lock_guard lock(mutex_);
  released_ = true;
  released_cv_.notify_all();
}

void LoopbackHttpsServer::answer(void* handle) {
  SSL* ssl = static_cast<SSL*>(handle);
  if (SSL_accept(ssl) != 1) return;
  const std::string path = read_request(ssl);
  if (path.empty()) return;
  // The reply is copied under the lock and sent without it, so route() and requests() do not block
  // during a slow send, and a route changed meanwhile applies from the next request. Unrouted
  // paths are counted too.
  HttpsReply r;
  {
    std::lock_guard lock(mutex_);
    ++counts_[path];
    const auto found = routes_.find(path);
    r = found == routes_.end() ? HttpsReply{404, "no such path"} : found->second;
  }
  std::string head = "HTTP/1.1 " + std::to_string(r.status) + " Answer\r\nConnection: close\r\n";
  for (const std::string& line : r.headers) head += line + "\r\n";
  // A 204 response has no body, and HTTP forbids a Content-Length in it.
  if (r.announce_length && r.status != 204)
    head += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
  head += "\r\n";
  if (!write_all(ssl, head.data(), head.size())) return;
  if (r.hold) {
    std::unique_lock lock(mutex_);
    released_cv_.wait(lock, [this] { return released_; });
  }
  // The step must not be 0; the max gives 1 for an empty body, whose loop then does not run. A
  // 10-byte body in pieces of 4 goes out as 4, 4 and 2 bytes.
  const std::size_t piece =
      r.piece_bytes == 0 ? std::max<std::size_t>(r.body.size(), 1) : r.piece_bytes;
  for (std::size_t at = 0; at < r.body.size() && !stop_; at += piece) {
    if (!write_all(ssl, r.body.data() + at, std::min(piece, r.body.size() - at))) return;
    if (r.piece_delay_ms > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(r.piece_delay_ms));
  }
  // Sends the TLS close notice, so that a client can tell a body ended by closing from a
  // connection that was cut off.
  SSL_shutdown(ssl);
}

void LoopbackHttpsServer::serve() {
  while (!stop_) {
    pollfd p{listen_fd_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // A client that connects and then stays silent makes the handshake or read fail after five
    // seconds; otherwise it would hold up later connections, which are served in turn.
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
    SSL_set_fd(ssl, fd);
    answer(ssl);
    SSL_free(ssl);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }
}

}  // namespace varnell_test
