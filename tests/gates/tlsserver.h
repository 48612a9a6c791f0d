// An HTTPS server of the test on 127.0.0.1 with a certificate of the test's
// own CA (data/tls: ca.pem signed server.pem for 127.0.0.1 and localhost,
// valid 2000 to 2100). GET /hello answers "secure". An old one speaks
// TLS 1.0 and nothing newer.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "gates/httptestenv.h"

class TlsServer {
 public:
  explicit TlsServer(bool old = false) : server_([old](SSL_CTX& ctx) { return SetUp(ctx, old); }) {
    server_.Get("/hello", [this](const httplib::Request&, httplib::Response& res) {
      ++requests_;
      res.set_content("secure", "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; i < 1000 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~TlsServer() {
    if (!thread_.joinable()) return;
    server_.stop();
    thread_.join();
  }
  TlsServer(const TlsServer&) = delete;
  TlsServer& operator=(const TlsServer&) = delete;

  bool Valid() const { return server_.is_running(); }
  int Port() const { return port_; }
  std::string URL() const { return "https://127.0.0.1:" + std::to_string(port_) + "/hello"; }
  int Requests() const { return requests_; }

 private:
  static bool SetUp(SSL_CTX& ctx, bool old) {
    if (old) {
      SSL_CTX_set_security_level(&ctx, 0);
      SSL_CTX_set_min_proto_version(&ctx, TLS1_VERSION);
      SSL_CTX_set_max_proto_version(&ctx, TLS1_VERSION);
    }
    return SSL_CTX_use_certificate_chain_file(&ctx, TestData("tls/server.pem").c_str()) == 1 &&
           SSL_CTX_use_PrivateKey_file(&ctx, TestData("tls/server.key").c_str(), SSL_FILETYPE_PEM) == 1;
  }

  std::atomic<int> requests_{0};
  httplib::SSLServer server_;
  int port_ = 0;
  std::thread thread_;
};
