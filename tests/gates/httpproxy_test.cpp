// Proxies: the options and the system setting the client takes them from, the
// bytes a plain request puts on an HTTP proxy, and real tinyproxy and
// microsocks started by the tests.
#include <gtest/gtest.h>


#include "gates/childprocess.h"
#include "gates/httptestenv.h"
#include "gates/rawserver.h"
#include "gates/tlsserver.h"
#include "httpsend.h"

namespace {

// A 200 answer with an HTML content type and the given body.
std::string Ok(const std::string& body = "ok") { return Answer("200 OK", "Content-Type: text/html\r\n", body); }

// Joins the client's proxy fields with '|'. The table maps SocksType by its integer value, so it
// expects 0, 1 or 2.
std::string Fields(const TMyHTTPSend& c) {
  const char* socks[] = {"-", "4", "5"};
  return c.ProxyHost + "|" + c.ProxyPort + "|" + c.ProxyUser + "|" + c.ProxyPass + "|" + c.ProxyBypass + "|" +
         socks[static_cast<int>(c.SocksType)] + "|" + c.SocksIP + "|" + c.SocksPort + "|" + c.SocksUsername + "|" +
         c.SocksPassword;
}

// Each test gets a fresh profile, which holds the proxy options and environment variables the
// client reads.
class ProxyTest : public ::testing::Test {
 protected:
  HttpProfile env;
};

TEST_F(ProxyTest, OptionsChooseTheProxy) {
  // Mode names are read without regard to case. HTTP fills the Proxy fields, and SOCKS4 or SOCKS5
  // fill the Socks fields.
  env.SetProxy("HTTP", "proxy.lan", "3128", "user", "secret");
  EXPECT_EQ(Fields(TMyHTTPSend()), "proxy.lan|3128|user|secret||-||||");
  env.SetProxy("http", "proxy.lan", "3128");
  EXPECT_EQ(Fields(TMyHTTPSend()), "proxy.lan|3128||||-||||");
  env.SetProxy("SOCKS5", "socks.lan", "1080", "u", "p");
  EXPECT_EQ(Fields(TMyHTTPSend()), "|||||5|socks.lan|1080|u|p");
  env.SetProxy("socks4", "socks.lan", "1081");
  EXPECT_EQ(Fields(TMyHTTPSend()), "|||||4|socks.lan|1081||");
  // Any other mode clears both sets of fields and drops the credentials.
  for (const char* mode : {"", "DIRECT", "HTTPS", "socks"}) {
    env.SetProxy(mode, "proxy.lan", "3128", "user", "secret");
    EXPECT_EQ(Fields(TMyHTTPSend()), "|||||-||||") << mode;
  }
}

TEST_F(ProxyTest, IeModeTakesTheEnvironmentWithoutCredentials) {
  // IE mode ignores the option host and credentials. It takes http_proxy, drops the user info in
  // that URL, and uses no_proxy as the bypass list.
  env.SetProxy("IE", "ignored", "1", "user", "secret");
  EXPECT_EQ(Fields(TMyHTTPSend()), "|||||-||||");
  env.SetEnv("http_proxy", "http://who:pw@proxy.lan:8080/");
  env.SetEnv("no_proxy", "localhost,.corp");
  EXPECT_EQ(Fields(TMyHTTPSend()), "proxy.lan|8080|||localhost,.corp|-||||");
  env.SetProxy("ie");
  EXPECT_EQ(TMyHTTPSend().ProxyHost, "proxy.lan");
}

TEST_F(ProxyTest, TheProxyIsFixedWhenTheClientIsMade) {
  // The options are read when the client is constructed; later changes reach only new clients.
  env.SetProxy("HTTP", "first", "1");
  TMyHTTPSend client;
  env.SetProxy("HTTP", "second", "2");
  EXPECT_EQ(client.ProxyHost, "first");
  EXPECT_EQ(TMyHTTPSend().ProxyHost, "second");
}

TEST_F(ProxyTest, APlainRequestGoesToAnHttpProxyWithTheFullUrlAndCredentials) {
  // The fake proxy records each raw request and answers 200.
  RawServer proxy(Replying([](const std::string&) { return Ok(); }));
  env.SetProxy("HTTP", "127.0.0.1", std::to_string(proxy.Port()), "us er", "pa:ss");
  TMyHTTPSend client;
  client.UserAgent = "A";
  ASSERT_TRUE(client.HTTPMethod("GET", "http://gate.example/x?y=1"));
  ASSERT_TRUE(client.HTTPMethod("GET", "http://gate.example:8080/"));
  auto requests = proxy.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // Through an HTTP proxy, the request line carries the full URL and a Proxy-Authorization header
  // is added.
  EXPECT_EQ(requests[0],
            "GET http://gate.example/x?y=1 HTTP/1.0\r\n"
            "Host: gate.example\r\n"
            "Proxy-Authorization: Basic dXMgZXI6cGE6c3M=\r\n"
            "Connection: close\r\n"
            "User-Agent: A\r\n\r\n");
  // A port other than the default stays in the Host header.
  EXPECT_TRUE(requests[1].starts_with("GET http://gate.example:8080/ HTTP/1.0\r\nHost: gate.example:8080\r\n"));
}

TEST_F(ProxyTest, AProxyThatRefusesTheCredentialsIsASocketError) {
  // The proxy answers 407, which becomes a failed call with a socket-level error code and its
  // description.
  RawServer proxy(Replying([](const std::string&) {
    return Answer("407 Proxy Authentication Required", "Proxy-Authenticate: Basic realm=\"p\"\r\n", "no");
  }));
  env.SetProxy("HTTP", "127.0.0.1", std::to_string(proxy.Port()), "user", "wrong");
  TMyHTTPSend client;
  EXPECT_FALSE(client.HTTPMethod("GET", "http://gate.example/"));
  EXPECT_EQ(client.LastError(), 10013);
  EXPECT_EQ(client.LastErrorDesc(), "Proxy authentication failed");
}

TEST_F(ProxyTest, TheSystemSettingIsUsedAndItsBypassListHonoured) {
  RawServer proxy(Replying([](const std::string&) { return Ok("via proxy"); }));
  RawServer server(Replying([](const std::string&) { return Ok("direct"); }));
  // IE mode sends the request to the address in http_proxy with a full URL.
  env.SetProxy("IE");
  env.SetEnv("http_proxy", "http://127.0.0.1:" + std::to_string(proxy.Port()));
  TMyHTTPSend viaProxy;
  ASSERT_TRUE(viaProxy.HTTPMethod("GET", server.URL("/a")));
  EXPECT_EQ(viaProxy.Document, "via proxy");
  ASSERT_EQ(proxy.Requests().size(), 1u);
  EXPECT_TRUE(proxy.Requests()[0].starts_with("GET " + server.URL("/a") + " HTTP/1.0\r\n"));

  env.SetEnv("no_proxy", "localhost,127.0.0.1");
  TMyHTTPSend bypassing;
  ASSERT_TRUE(bypassing.HTTPMethod("GET", server.URL("/b")));
  EXPECT_EQ(bypassing.Document, "direct");
  EXPECT_TRUE(server.Requests().at(0).starts_with("GET /b HTTP/1.0\r\n"));
}

TEST_F(ProxyTest, OtherModesIgnoreTheEnvironment) {
  RawServer proxy(Replying([](const std::string&) { return Ok("via proxy"); }));
  RawServer server(Replying([](const std::string&) { return Ok("direct"); }));
  // HTTP mode ignores http_proxy and even a no_proxy of "*".
  env.SetEnv("http_proxy", "http://127.0.0.1:" + std::to_string(server.Port()));
  env.SetEnv("no_proxy", "*");
  env.SetProxy("HTTP", "127.0.0.1", std::to_string(proxy.Port()));
  TMyHTTPSend configured;
  ASSERT_TRUE(configured.HTTPMethod("GET", "http://gate.example/"));
  EXPECT_EQ(configured.Document, "via proxy");
  env.SetEnv("http_proxy", "http://127.0.0.1:" + std::to_string(proxy.Port()));
  // The empty mode also ignores http_proxy, so the proxy only ever saw the one configured request.
  env.SetProxy("");
  TMyHTTPSend direct;
  ASSERT_TRUE(direct.HTTPMethod("GET", server.URL("/d")));
  EXPECT_EQ(direct.Document, "direct");
  EXPECT_EQ(proxy.Requests().size(), 1u);
}

TEST_F(ProxyTest, APortThatIsNoPortSendsNothingAnywhere) {
  RawServer server(Replying([](const std::string&) { return Ok("direct"); }));
  // In every mode, a port of 0, empty, not a number, above 65535 or negative fails before any
  // connection, with the same error code.
  for (const char* mode : {"HTTP", "SOCKS5", "IE"})
    for (const char* port : {"0", "", "proxy", "65536", "-1"}) {
      env.SetProxy(mode, "127.0.0.1", port, "user", "secret");
      env.SetEnv("http_proxy", std::string("http://127.0.0.1:") + port);
      TMyHTTPSend client;
      EXPECT_FALSE(client.HTTPMethod("GET", server.URL("/")));
      EXPECT_EQ(client.LastError(), 10049) << mode << " " << port;
    }
}

// A real proxy on a free port that asks for user "user" and password "secret".
class RealProxyTest : public ProxyTest {
 protected:
  // Starts the proxy on port_. A fatal failure here is recorded during SetUp, so gtest skips the
  // test body.
  void Launch(const std::vector<std::string>& argv) {
    proxy_ = std::make_unique<ChildProcess>(argv, port_);
    ASSERT_TRUE(proxy_->Running()) << argv[0] << " did not start (make deps installs it)";
  }
  void Use(const std::string& mode, const std::string& password) {
    // Points the options at the local proxy with user "user" and the given password.
    env.SetProxy(mode, "127.0.0.1", std::to_string(port_), "user", password);
  }

  // Picked before the child starts, so the port is known to both the proxy's arguments and the
  // options.
  int port_ = FreePort();
  std::unique_ptr<ChildProcess> proxy_;
};

class TinyproxyTest : public RealProxyTest {
 protected:
  void SetUp() override {
    // The config file lives in the test's temporary directory.
    Launch(TinyproxyCommand(config_.File("tinyproxy.conf"), port_));
  }
  void Use(const std::string& password) { RealProxyTest::Use("HTTP", password); }

  TempDir config_;
};

TEST_F(TinyproxyTest, APlainRequestReachesTheServerThroughTheProxy) {
  RawServer server(Replying([](const std::string&) { return Ok("hello"); }));
  Use("secret");
  TMyHTTPSend client;
  // The gate client setup is applied, and then its headers are reset.
  MakeGateClient(client);
  client.ResetHeaders();
  ASSERT_TRUE(client.HTTPMethod("GET", server.URL("/through?x=1"))) << client.LastErrorDesc();
  EXPECT_EQ(client.ResultCode, 200);
  EXPECT_EQ(client.Document, "hello");
  ASSERT_EQ(server.Requests().size(), 1u);
  std::string request = server.Requests()[0];
  EXPECT_TRUE(request.starts_with("GET /through?x=1 HTTP/1.")) << request;
  // The server sees tinyproxy's mark in the request, and the credentials are not passed on.
  EXPECT_NE(request.find("(tinyproxy/"), std::string::npos) << request;
  EXPECT_EQ(request.find("Proxy-Authorization"), std::string::npos) << request;
}

TEST_F(TinyproxyTest, AWrongPasswordNeverReachesTheServer) {
  RawServer server(Replying([](const std::string&) { return Ok("hello"); }));
  Use("wrong");
  TMyHTTPSend client;
  client.HTTPMethod("GET", server.URL("/through"));
  // This tinyproxy answers a plain request it refuses with 401, which no
  // client can tell from the server's own; only a 407 is the proxy's for sure.
  EXPECT_NE(client.ResultCode, 200);
  EXPECT_NE(client.Document, "hello");
  // With no connection at the server, the refusal came from the proxy.
  EXPECT_EQ(server.Connections(), 0);
}

TEST_F(TinyproxyTest, TlsIsTunnelledWithTheCredentials) {
  TlsServer server;
  ASSERT_TRUE(server.Valid());
  Use("secret");
  TMyHTTPSend client;
  MakeGateClient(client);
  // The server's certificate is checked against the test CA.
  client.CAFile = TestData("tls/ca.pem");
  ASSERT_TRUE(client.HTTPMethod("GET", server.URL())) << client.LastErrorDesc();
  EXPECT_EQ(client.Document, "secure");
}

TEST_F(TinyproxyTest, ARefusedTunnelIsASocketError) {
  TlsServer server;
  ASSERT_TRUE(server.Valid());
  Use("wrong");
  TMyHTTPSend client;
  client.CAFile = TestData("tls/ca.pem");
  EXPECT_FALSE(client.HTTPMethod("GET", server.URL()));
  // A refused tunnel gives the same error code as a 407 on a plain request.
  EXPECT_EQ(client.LastError(), 10013) << client.LastErrorDesc();
  EXPECT_NE(client.Document, "secure");
}

class MicrosocksTest : public RealProxyTest {
 protected:
  void SetUp() override {
    Launch({"microsocks", "-i", "127.0.0.1", "-p", std::to_string(port_), "-u", "user", "-P", "secret"});
  }
  void Use(const std::string& password) { RealProxyTest::Use("SOCKS5", password); }
};

TEST_F(MicrosocksTest, ARequestReachesTheServerThroughSocks5) {
  RawServer server(Replying([](const std::string&) { return Ok("hello"); }));
  Use("secret");
  TMyHTTPSend client;
  client.UserAgent = "A";
  ASSERT_TRUE(client.HTTPMethod("GET", server.URL("/socks"))) << client.LastErrorDesc();
  EXPECT_EQ(client.Document, "hello");
  // Through SOCKS5 the request is exactly as for a direct connection: a path-only line, with the
  // port in Host.
  EXPECT_EQ(server.Requests().at(0), "GET /socks HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) +
                                         "\r\nConnection: close\r\nUser-Agent: A\r\n\r\n");
}

TEST_F(MicrosocksTest, TlsGoesThroughSocks5Too) {
  TlsServer server;
  ASSERT_TRUE(server.Valid());
  Use("secret");
  TMyHTTPSend client;
  client.CAFile = TestData("tls/ca.pem");
  ASSERT_TRUE(client.HTTPMethod("GET", server.URL())) << client.LastErrorDesc();
  EXPECT_EQ(client.Document, "secure");
}

TEST_F(MicrosocksTest, AWrongPasswordIsASocketError) {
  RawServer server(Replying([](const std::string&) { return Ok("hello"); }));
  Use("wrong");
  TMyHTTPSend client;
  EXPECT_FALSE(client.HTTPMethod("GET", server.URL("/socks")));
  // A SOCKS5 refusal gives the same error code as an HTTP proxy refusal, and nothing reaches the
  // server.
  EXPECT_EQ(client.LastError(), 10013) << client.LastErrorDesc();
  EXPECT_EQ(server.Connections(), 0);
}

TEST_F(MicrosocksTest, AProxyThatIsGoneIsRefused) {
  RawServer server(Replying([](const std::string&) { return Ok("hello"); }));
  // A fresh free port has no proxy listening, so the connection is refused.
  env.SetProxy("SOCKS5", "127.0.0.1", std::to_string(FreePort()), "user", "secret");
  TMyHTTPSend client;
  EXPECT_FALSE(client.HTTPMethod("GET", server.URL("/")));
  EXPECT_EQ(client.LastError(), 10061);
  EXPECT_EQ(server.Connections(), 0);
}

}  // namespace
