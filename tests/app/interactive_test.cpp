// The interactive front end: the page's server (who may connect, what the page
// receives and sends) and its protocol, driven in-process over 127.0.0.1.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/interactive.h"
#include "app/page_protocol.h"
#include "app/server.h"
#include "designer/designer.h"
#include "editor/editor.h"
#include "host/lifecycle.h"
#include "platform/display.h"
#include "platform/profile.h"
#include "resources/resources.h"
#include "support/fixture.h"

namespace {

// A blocking socket to the server; every read gives up after a while so a
// fault cannot hang the suite.
class Client {
 public:
  // A failed connect is only recorded in connected_, so a test can ask Connected() and fail with
  // its own message.
  explicit Client(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    // Ten seconds bound each single recv or send call, not a whole reply: a server that keeps
    // sending a little at a time can hold a reader for longer.
    timeval tv{10, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  // The object owns the descriptor. A socket() that failed leaves -1, which must not be closed.
  ~Client() {
    if (fd_ >= 0) close(fd_);
  }
  bool Connected() const { return connected_; }
  bool Send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      // send may take only part of the bytes, so the loop goes on from where it stopped. Without
      // MSG_NOSIGNAL, writing to a connection the server has already closed would raise SIGPIPE
      // and end the whole test process; with it the call fails and Send returns false.
      const ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
  // Exactly `count` bytes, or nothing on end or timeout.
  std::optional<std::string> Read(std::size_t count) {
    std::string out;
    while (out.size() < count) {
      if (buffered_.empty() && !Fill()) return std::nullopt;
      // One recv may bring more than was asked for. With ten bytes buffered, Read(2) takes two and
      // leaves eight for the next call, so a frame's header and payload can be read in separate
      // steps however they arrived.
      const std::size_t take = std::min(count - out.size(), buffered_.size());
      out += buffered_.substr(0, take);
      buffered_.erase(0, take);
    }
    return out;
  }
  // Up to the blank line after the headers.
  std::string ReadHead() {
    // Only the head is taken out of the buffer. The server may send its first WebSocket frame
    // right behind the 101 response, and those bytes must remain for ReadText.
    for (;;) {
      const std::size_t end = buffered_.find("\r\n\r\n");
      if (end != std::string::npos) {
        std::string head = buffered_.substr(0, end + 4);
        buffered_.erase(0, end + 4);
        return head;
      }
      // When the stream ends early, the partial head is returned as it is, and StatusOf makes 0 of
      // it if it holds no status line.
      if (!Fill()) return buffered_;
    }
  }
  // True when the server closes this connection within `ms` without a word.
  bool ClosedWithin(int ms) {
    // The socket turns readable on data and on end of stream alike, so poll alone cannot tell them
    // apart. A peeking recv can: it returns 0 only for an orderly close, and it leaves any data in
    // place for a later read.
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char c;
    return recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
  }
  // Reads until the server closes the connection or a recv times out. A caller must therefore have
  // asked for the connection to be closed, or it waits out the whole timeout.
  std::string ReadAll() {
    while (Fill()) {
    }
    // A moved-from string has an unspecified value, so it is cleared before the buffer can be used
    // again.
    std::string all = std::move(buffered_);
    buffered_.clear();
    return all;
  }

 private:
  // The one place that reads from the socket into the buffer. End of stream, timeout and error all
  // come back as false, and callers treat them alike.
  bool Fill() {
    char chunk[4096];
    const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffered_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
  int fd_ = -1;
  bool connected_ = false;
  std::string buffered_;
};

// "HTTP/1.1 " is nine characters, so the three digits sit at 9 to 11 and at least twelve
// characters are needed. An empty response, such as Get returns when it cannot connect, gives 0,
// which matches no expected status.
int StatusOf(const std::string& response) {
  if (response.rfind("HTTP/1.1 ", 0) != 0 || response.size() < 12) return 0;
  return std::stoi(response.substr(9, 3));
}

// The client end of one upgraded connection. OpenWebSocket makes it, ReadText takes messages off
// it, and SnapshotWith keeps tree, serial and lastType up to date as messages are read. Reading
// with ReadText directly would leave those fields behind the server. The unique_ptr lets the
// struct be returned by move while the socket keeps one owner.
struct WebSocket {
  std::unique_ptr<Client> client;
  int status = 0;
  std::string tree;          // the newest tree as the page would hold it
  std::uint64_t serial = 0;  // and its serial
  std::string lastType;      // of the last tree that came: "snapshot" or "patch"

  bool SendText(const std::string& text) { return SendFrame(0x1, text); }

  // Sends one unfragmented frame with any opcode, so that tests can also send kinds a page should
  // not. The text may be at most 65,535 bytes, because the 64-bit length form is not written here.
  bool SendFrame(unsigned opcode, const std::string& text) {
    std::string frame;
    frame.push_back(static_cast<char>(0x80 | opcode));
    // The protocol requires frames from a client to be masked. The key travels in the frame and
    // the masking is a plain XOR, so a fixed key serves a test as well as a random one.
    const unsigned char mask[4] = {0x12, 0x34, 0x56, 0x78};
    // Lengths below 126 fit in the second byte beside the mask bit. For longer texts that byte
    // holds 126 and two more bytes give the length, high byte first: 300 bytes go out as 0xFE 0x01
    // 0x2C.
    if (text.size() < 126) {
      frame.push_back(static_cast<char>(0x80 | text.size()));
    } else {
      frame.push_back(static_cast<char>(0x80 | 126));
      frame.push_back(static_cast<char>((text.size() >> 8) & 0xFF));
      frame.push_back(static_cast<char>(text.size() & 0xFF));
    }
    frame.append(reinterpret_cast<const char*>(mask), 4);
    for (std::size_t i = 0; i < text.size(); ++i) frame.push_back(static_cast<char>(text[i] ^ mask[i % 4]));
    return client->Send(frame);
  }

  // The next text message, its fragments joined; nothing when the connection
  // ends or stays silent.
  std::optional<std::string> ReadText() {
    // The message and the flag live outside the loop because a control frame may arrive between
    // two fragments of one text.
    std::string message;
    bool inText = false;
    for (;;) {
      auto head = client->Read(2);
      if (!head) return std::nullopt;
      const auto b0 = static_cast<unsigned char>((*head)[0]);
      // The top bit of this byte is the mask bit. Frames from a server are not masked, so it is
      // dropped and no key is read.
      std::uint64_t len = static_cast<unsigned char>((*head)[1]) & 0x7Fu;
      if (len == 126) {
        auto ext = client->Read(2);
        if (!ext) return std::nullopt;
        len = (static_cast<std::uint64_t>(static_cast<unsigned char>((*ext)[0])) << 8) |
              static_cast<unsigned char>((*ext)[1]);
      } else if (len == 127) {
        auto ext = client->Read(8);
        if (!ext) return std::nullopt;
        len = 0;
        for (char c : *ext) len = (len << 8) | static_cast<unsigned char>(c);
      }
      // The payload is read before the opcode is looked at. Frames of other kinds, such as a ping,
      // are thereby consumed whole and skipped, and the next header is read from the right place.
      auto payload = client->Read(static_cast<std::size_t>(len));
      if (!payload) return std::nullopt;
      const unsigned op = b0 & 0x0Fu;
      const bool fin = (b0 & 0x80u) != 0;
      // A close frame counts as the end of the stream, just like a closed socket.
      if (op == 0x8) return std::nullopt;
      // A continuation frame has opcode 0 and counts only after an unfinished text frame, so the
      // fragments of a binary message are not taken for text.
      if (op == 0x1 || (op == 0x0 && inText)) {
        message += *payload;
        inText = !fin;
        if (fin) return message;
      }
    }
  }
};

// Performs the upgrade handshake and reports only the status; the server's accept key is not
// checked. The Host header is the right one here, so a refusal must come from the target or the
// origin. An empty origin leaves that header out, and a failed connect or send leaves status at 0.
WebSocket OpenWebSocket(int port, const std::string& target, const std::string& origin) {
  WebSocket ws;
  ws.client = std::make_unique<Client>(port);
  std::string req = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                    "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
  if (!origin.empty()) req += "Origin: " + origin + "\r\n";
  req += "\r\n";
  if (ws.client->Connected() && ws.client->Send(req)) ws.status = StatusOf(ws.client->ReadHead());
  return ws;
}

// The editor and the designer with the page's server in front, the host loop
// on a thread of its own.
class InteractiveTest : public QuilmarkTest {
 protected:
  void SetUp() override {
    QuilmarkTest::SetUp();
    SetProfileReadOnly(true);
    // TearDown requests a quit after each test, so the request is reset here, before the new host
    // loop starts.
    ResetInteractiveQuit();
    ASSERT_TRUE(designer::OpenSampleProject().ok);
    RegisterResources();
    ASSERT_NE(LibMain(1, 0, 0, ""), 0);
    (void)VBINITCC(0, FALSE);
    std::string why;
    // The probe, the server, the front end and the live runs are all in place before the host
    // thread starts, so the loop does not run against a half-built setup.
    server_.SetRunningProbe(&ScriptRunning);
    // The port is given as 0 and read back below through Port(), so tests do not depend on a fixed
    // number. The callback is how a quit message from the page reaches the host loop.
    ASSERT_TRUE(server_.Start(0, &RequestInteractiveQuit, &why)) << why;
    AttachFrontEnd();
    InstallLiveRuns();
    // launch::async forces a thread of its own; without it the loop might run only when waited
    // for. The future lets a test wait for the loop's end with a time limit.
    host_ = std::async(std::launch::async, [] { RunHostLoop(); });
    port_ = server_.Port();
    token_ = server_.Token();
  }
  // The quit has to come before the wait, or the wait would not end. The loop is over before
  // anything it uses is taken down, and the rest goes in the reverse order of SetUp.
  void TearDown() override {
    RequestInteractiveQuit();
    // SetUp may have failed an assertion before the loop was launched; the future is then empty,
    // and waiting on it would be an error.
    if (host_.valid()) host_.wait();
    RemoveLiveRuns();
    DetachFrontEnd();
    server_.Stop();
    VBTERMCC();
    QuilmarkTest::TearDown();
  }

  // One request on a connection of its own. extra is pasted in as it stands, so it must consist of
  // whole header lines, each ending in CR LF. "Connection: close" is what lets ReadAll finish
  // without waiting for the timeout.
  std::string Get(const std::string& target, const std::string& host, const std::string& extra = "",
                  const std::string& method = "GET") {
    Client c(port_);
    if (!c.Connected()) return {};
    c.Send(method + " " + target + " HTTP/1.1\r\nHost: " + host + "\r\n" + extra +
           "Connection: close\r\n\r\n");
    return c.ReadAll();
  }
  std::string Here() const { return "127.0.0.1:" + std::to_string(port_); }

  // Snapshots until one holds `needle`; nothing when the stream ends first.
  // Messages until one holds `needle`; a patch is applied to the tree the page
  // holds, and the whole tree is what is looked in (in the server's ASCII form
  // and with its texts as UTF-8). Nothing when the stream ends first.
  static std::optional<std::string> SnapshotWith(WebSocket& ws, const std::string& needle) {
    // The limit ends the search when the server keeps sending but the needle does not appear; the
    // read timeout covers only a silent server.
    for (int i = 0; i < 200; ++i) {
      auto m = ws.ReadText();
      if (!m) return std::nullopt;
      std::string whole = *m;
      // With exceptions turned off, text that is not JSON gives a discarded value, whose type is
      // then taken as empty.
      const nlohmann::json j = nlohmann::json::parse(*m, nullptr, false);
      const std::string type = j.is_object() && j.contains("type") ? j["type"].get<std::string>() : "";
      if (type == "snapshot") {
        // Only the part from ,"windows": to the end is kept, because that is the text the patch
        // steps apply to. The type and serial in front are not part of it.
        ws.tree = m->substr(m->find(",\"windows\":"));
        ws.serial = j["serial"].get<std::uint64_t>();
      } else if (type == "patch") {
        // Steps are made from the tree the page was sent last.
        EXPECT_EQ(j["base"].get<std::uint64_t>(), ws.serial);
        ws.serial = j["serial"].get<std::uint64_t>();
        // Each step travels as an array of two numbers and the text to insert, in the field order
        // of PatchOp.
        std::vector<PatchOp> ops;
        for (const auto& op : j["ops"])
          ops.push_back(
              PatchOp{op[0].get<std::size_t>(), op[1].get<std::size_t>(), op[2].get<std::string>()});
        // The steps are applied to the kept text, and a snapshot head with the new serial is put
        // in front, so callers see the same form whether the tree came whole or as a patch.
        ws.tree = ApplyPatch(ws.tree, ops);
        whole =
            "{\"type\":\"snapshot\",\"serial\":" + std::to_string(j["serial"].get<std::uint64_t>()) + ws.tree;
      }
      if (type == "snapshot" || type == "patch") {
        ws.lastType = type;
        const nlohmann::json tree = nlohmann::json::parse(whole, nullptr, false);
        EXPECT_FALSE(tree.is_discarded()) << "a patch must give a whole tree";
        if (!tree.is_discarded()) whole += "\n" + tree.dump();
      }
      // An empty needle is found in every message, so SnapshotWith(ws, "") simply takes the next
      // one.
      if (whole.find(needle) != std::string::npos) return whole;
    }
    return std::nullopt;
  }

  PageServer server_;
  std::future<void> host_;
  int port_ = 0;
  std::string token_;
};

TEST_F(InteractiveTest, OnlyRequestsWithTheTokenTheRightHostAndNoForeignOriginGetIn) {
  struct Case {
    const char* what;
    std::string target, host, extra, method;
    int status;
  };
  const std::string t = "/?token=" + token_;
  const std::string local = "localhost:" + std::to_string(port_);
  // Most rows change one thing in a request that otherwise gets in, so the status points at the
  // check that acted. A POST with a good token gives 405, but from a foreign origin 403: who is
  // asking is judged before the method. An unknown path gives 404 even with the token.
  const Case cases[] = {
      {"no token", "/", Here(), "", "GET", 403},
      {"the token", t, Here(), "", "GET", 200},
      {"localhost", t, local, "", "GET", 200},
      {"a wrong token", "/?token=" + std::string(token_.size(), '0'), Here(), "", "GET", 403},
      {"a prefix of the token", "/?token=" + token_.substr(0, 16), Here(), "", "GET", 403},
      {"the token and more", t + "0", Here(), "", "GET", 403},
      {"a foreign Host", t, "evil.example:" + std::to_string(port_), "", "GET", 403},
      {"another port in Host", t, "127.0.0.1:1", "", "GET", 403},
      {"a foreign Origin", t, Here(), "Origin: http://evil.example\r\n", "GET", 403},
      {"our own Origin", t, Here(), "Origin: http://" + Here() + "\r\n", "GET", 200},
      {"the cookie", "/", Here(), "Cookie: a=b; qm_token=" + token_ + "\r\n", "GET", 200},
      {"a wrong cookie", "/", Here(), "Cookie: qm_token=x" + token_ + "\r\n", "GET", 403},
      {"a POST", t, Here(), "Content-Length: 0\r\n", "POST", 405},
      {"a POST from elsewhere", t, Here(), "Origin: http://evil.example\r\nContent-Length: 0\r\n", "POST",
       403},
      {"another path", "/etc/passwd?token=" + token_, Here(), "", "GET", 404},
  };
  for (const Case& c : cases) {
    const std::string res = Get(c.target, c.host, c.extra, c.method);
    EXPECT_EQ(StatusOf(res), c.status) << c.what;
    // A refusal must not carry the page along with its status.
    if (c.status == 403) {
      EXPECT_EQ(res.find("<html"), std::string::npos) << c.what;
    }
  }
}

TEST_F(InteractiveTest, IdleConnectionsWithoutTheTokenAreHeldToAFewAndThePageStillGetsIn) {
  std::vector<std::unique_ptr<Client>> idle;
  for (int i = 0; i < 200; ++i) {
    idle.push_back(std::make_unique<Client>(port_));
    ASSERT_TRUE(idle.back()->Connected());
  }
  EXPECT_EQ(StatusOf(Get("/?token=" + token_, Here())), 200);
  // The oldest were closed to make room for the newer; the newest are kept.
  EXPECT_TRUE(idle.front()->ClosedWithin(2000));
  // On a connection that is open and silent, the poll runs its full 100 ms and gives false.
  EXPECT_FALSE(idle.back()->ClosedWithin(100));
}

TEST_F(InteractiveTest, WithNoDescriptorLeftTheServerFreesAStrangersAndAnswersThePage) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers read memory through a pipe of their own when they check an
  // object: with no descriptor left they report faults that are not there.
  GTEST_SKIP() << "needs descriptors the sanitizers' own checks would lack";
#endif
  // Hold the process (server and these clients alike) to a few descriptors
  // more than it has, and fill them with connections that never speak.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  // The limit bounds descriptor numbers, not how many are open, so both the count and the highest
  // number in use are needed to work out the new one.
  int inUse = 0, highest = 0;
  for (int fd = 0; fd < 4096; ++fd)
    if (fcntl(fd, F_GETFD) != -1) {
      ++inUse;
      highest = fd;
    }
  // 150 free: the 100 connections below and all but 50 of the server's ends.
  rlimit low = old;
  // With 20 open and the highest numbered 24, the limit becomes max(170, 25) = 170, which leaves
  // 150 free numbers. The second term keeps the limit above each descriptor the scan found.
  low.rlim_cur = static_cast<rlim_t>(std::max(inUse + 150, highest + 1));
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<std::unique_ptr<Client>> idle;
  for (int i = 0; i < 100; ++i) idle.push_back(std::make_unique<Client>(port_));
  // Gives the server time to accept what it can, so that its own ends are counted among the used
  // descriptors before the rest are filled.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Every descriptor left is taken; one is given back for the page's own
  // connection on this side, so the server has none to take it with.
  std::vector<int> filler;
  // Opens until the process can open no more. The descriptors the server holds and these come out
  // of the same allowance, as both live in this process.
  for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) filler.push_back(fd);
  ASSERT_FALSE(filler.empty());
  ::close(filler.back());
  filler.pop_back();
  const auto start = std::chrono::steady_clock::now();
  // The result is only stored here. It is checked after the fillers are closed and the old limit
  // is back, so that reporting a failure has descriptors to work with.
  const int status = StatusOf(Get("/?token=" + token_, Here()));
  const auto took = std::chrono::steady_clock::now() - start;
  for (int fd : filler) ::close(fd);
  idle.clear();
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
  EXPECT_EQ(status, 200);
  // Five seconds is half the client's receive timeout, so a reply that merely arrives before the
  // client gives up is not enough.
  EXPECT_LT(took, std::chrono::seconds(5));
}

TEST_F(InteractiveTest, ThePageComesWithTheCookieAndStrictHeaders) {
  const std::string res = Get("/?token=" + token_, Here());
  ASSERT_EQ(StatusOf(res), 200);
  EXPECT_NE(res.find("<html"), std::string::npos);
  EXPECT_NE(res.find("new WebSocket"), std::string::npos);
  // The cookie carries the same token as the address, and a request with this cookie alone gets
  // in. HttpOnly keeps it from the page's scripts, and SameSite=Strict from requests that start on
  // other sites.
  EXPECT_NE(res.find("Set-Cookie: qm_token=" + token_ + "; Path=/; HttpOnly; SameSite=Strict"),
            std::string::npos);
  EXPECT_NE(res.find("X-Frame-Options: DENY"), std::string::npos);
  EXPECT_NE(res.find("Referrer-Policy: no-referrer"), std::string::npos);
}

// Origin and token must both be right. The second call uses "null", which browsers send for pages
// without a real origin, and the third has the right origin but no token.
TEST_F(InteractiveTest, TheWebSocketUpgradeChecksOriginAndToken) {
  EXPECT_EQ(OpenWebSocket(port_, "/ws?token=" + token_, "http://evil.example").status, 403);
  EXPECT_EQ(OpenWebSocket(port_, "/ws?token=" + token_, "null").status, 403);
  EXPECT_EQ(OpenWebSocket(port_, "/ws", "http://" + Here()).status, 403);
  EXPECT_EQ(OpenWebSocket(port_, "/ws?token=" + token_, "http://" + Here()).status, 101);
}

TEST_F(InteractiveTest, ThePageSeesTheEditorAndTypesIntoIt) {
  WebSocket ws = OpenWebSocket(port_, "/ws?token=" + token_, "http://" + Here());
  ASSERT_EQ(ws.status, 101);
  auto first = SnapshotWith(ws, "Quilmark - (Untitled)");
  ASSERT_TRUE(first.has_value());
  // SnapshotWith puts this same head on a tree rebuilt from a patch, so the check is on the form
  // of the result; lastType tells how the tree came.
  EXPECT_EQ(first->rfind("{\"type\":\"snapshot\"", 0), 0u);
  EXPECT_NE(first->find("\"class\":\"ThunderForm\""), std::string::npos);

  // Typed text reaches the edit control, and a character beyond ASCII goes
  // through Windows-1252 and comes back as the same character.
  ASSERT_TRUE(ws.SendText(R"({"type":"char","text":"Hi \u00e9"})"));
  // The needle is the UTF-8 form, found in the text that dump() adds.
  auto typed = SnapshotWith(ws, "Hi \xc3\xa9");
  ASSERT_TRUE(typed.has_value());
  ASSERT_NE(EditControl, 0u);

  // A malformed message is ignored and the connection stays.
  ASSERT_TRUE(ws.SendText("{not json"));
  ASSERT_TRUE(ws.SendText(R"({"type":"key","down":true,"vk":9999})"));
  ASSERT_TRUE(ws.SendText(R"({"type":"char","text":"!"})"));
  // The "!" lands right after the earlier text, which shows that neither bad message typed
  // anything and that the connection still takes input.
  EXPECT_TRUE(SnapshotWith(ws, "Hi \xc3\xa9!").has_value());
}

TEST_F(InteractiveTest, APageThatLostItsTreeGetsItWholeAndStepsFromThere) {
  WebSocket ws = OpenWebSocket(port_, "/ws?token=" + token_, "http://" + Here());
  ASSERT_EQ(ws.status, 101);
  ASSERT_TRUE(SnapshotWith(ws, "Quilmark - (Untitled)").has_value());
  ASSERT_TRUE(ws.SendText(R"({"type":"char","text":"ab"})"));
  // The closing quote in the needle makes this the whole text, not just its beginning.
  ASSERT_TRUE(SnapshotWith(ws, "\"text\":\"ab\"").has_value());
  EXPECT_EQ(ws.lastType, "patch");
  // Asked again, the tree comes whole: the one the steps sent before it made.
  ASSERT_TRUE(ws.SendText(R"({"type":"resync"})"));
  std::string held;
  // Patches may still be on their way when the resync is sent. Each turn remembers the tree before
  // reading one more message, so when the snapshot arrives, held is the tree made by the last step
  // before it.
  do {
    held = ws.tree;
    ASSERT_TRUE(SnapshotWith(ws, "").has_value());
  } while (ws.lastType != "snapshot");
  EXPECT_EQ(ws.tree, held);
  // And the next key's steps are made from that tree.
  ASSERT_TRUE(ws.SendText(R"({"type":"char","text":"c"})"));
  ASSERT_TRUE(SnapshotWith(ws, "\"text\":\"abc\"").has_value());
  EXPECT_EQ(ws.lastType, "patch");
}

TEST_F(InteractiveTest, QuitFromThePageEndsTheHostLoop) {
  WebSocket ws = OpenWebSocket(port_, "/ws?token=" + token_, "http://" + Here());
  ASSERT_EQ(ws.status, 101);
  ASSERT_TRUE(ws.SendText(R"({"type":"quit"})"));
  // Bounded so that a fault fails instead of hanging; no assertion on time.
  ASSERT_EQ(host_.wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

TEST_F(InteractiveTest, ARunShowsItselfLiveAndQuitStopsIt) {
  WebSocket ws = OpenWebSocket(port_, "/ws?token=" + token_, "http://" + Here());
  ASSERT_EQ(ws.status, 101);
  ASSERT_TRUE(SnapshotWith(ws, "Quilmark - (Untitled)").has_value());
  // A loop that never ends by itself, typed and started as a person does.
  const std::string lines[] = {"Dim i As Variant", "Do While i >= 0", "i = i + 1",
                               "If i Mod 200000 = 1 Then Form1.Caption = \\\"Pass \\\" & i",
                               "Loop"};  // quotes escaped for JSON
  for (const std::string& line : lines) {
    // The line is pasted straight into a JSON string, so it must already be escaped. That is why
    // the quotes in the caption line carry backslashes.
    ASSERT_TRUE(ws.SendText(R"({"type":"char","text":")" + line + R"("})"));
    // 13 is the virtual key code of Enter. Each line needs its key down and key up, as from a
    // keyboard.
    ASSERT_TRUE(ws.SendText(R"({"type":"key","down":true,"vk":13})"));
    ASSERT_TRUE(ws.SendText(R"({"type":"key","down":false,"vk":13})"));
  }
  // 116 is the virtual key code of F5, which starts the script.
  ASSERT_TRUE(ws.SendText(R"({"type":"key","down":true,"vk":116})"));
  ASSERT_TRUE(ws.SendText(R"({"type":"key","down":false,"vk":116})"));
  // The page is told a run goes on, and sees the form change while it does.
  EXPECT_TRUE(SnapshotWith(ws, R"("running":true)").has_value());
  auto first = SnapshotWith(ws, "\"text\":\"Pass ");
  ASSERT_TRUE(first.has_value());
  auto later = SnapshotWith(ws, "\"text\":\"Pass ");
  ASSERT_TRUE(later.has_value());
  EXPECT_NE(*first, *later);
  // Quit stops the run, and the host loop ends.
  ASSERT_TRUE(ws.SendText(R"({"type":"quit"})"));
  ASSERT_EQ(host_.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // The loop's end alone would not show that the script had stopped, so that is asked separately.
  EXPECT_FALSE(ScriptRunning());
}

TEST_F(InteractiveTest, OnlyTextFramesAreTaken) {
  WebSocket ws = OpenWebSocket(port_, "/ws?token=" + token_, "http://" + Here());
  ASSERT_EQ(ws.status, 101);
  ASSERT_TRUE(SnapshotWith(ws, "Quilmark - (Untitled)").has_value());
  // The content is a valid char message, so only the frame's opcode, 0x2 for binary, can be the
  // reason it is not taken.
  ASSERT_TRUE(ws.SendFrame(0x2, R"({"type":"char","text":"binary"})"));
  // The server closes the connection: reading ends without the text typed.
  EXPECT_FALSE(SnapshotWith(ws, "binary").has_value());
  // A second connection gets the current tree from the start. It shows that the text did not reach
  // the editor at all, not merely that the first connection missed it.
  WebSocket again = OpenWebSocket(port_, "/ws?token=" + token_, "http://" + Here());
  ASSERT_EQ(again.status, 101);
  auto snap = SnapshotWith(again, "Quilmark - (Untitled)");
  ASSERT_TRUE(snap.has_value());
  EXPECT_EQ(snap->find("binary"), std::string::npos);
}

TEST(PageProtocol, TextsFromThePageBecomeWindows1252) {
  struct Case {
    const char* utf8;
    std::string bytes;
  };
  // Characters the code page lacks vanish without a substitute, and so do malformed sequences.
  // Skipping must stop at the right byte: the "x" after the emoji and the "z" after the stray byte
  // both survive.
  const Case cases[] = {
      {"abc", "abc"},
      {"\xc3\xa9\xc3\xbf", "\xe9\xff"},
      {"\xe2\x82\xac\xe2\x84\xa2", "\x80\x99"},  // euro sign, trade mark
      {"\xc2\x81", "\x81"},                      // an undefined byte travels as its C1 control
      {"\xe4\xb8\xad", ""},                      // not in the code page
      {"\xf0\x9f\x98\x80x", "x"},                // neither is an emoji
      {"\xc3", ""},                              // cut short
      {"\x80z", "z"},                            // a stray continuation byte
      {"\xc0\xaf", ""},                          // overlong
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToWindows1252(c.utf8), c.bytes) << c.utf8;
}

TEST(PageProtocol, AMessageNestedDeeperThanThePageEverNestsIsRefusedWithoutBeingBuilt) {
  // 32,000 arrays in one 64 KB message once overflowed the stack.
  std::string deep = R"({"type":"paste","text":"x","extra":)";
  deep += std::string(32000, '[') + std::string(32000, ']') + "}";
  EXPECT_EQ(ParsePageMessage(deep).kind, PageMessage::Kind::Invalid);
  std::string deepObjects = R"({"type":"quit","a":)";
  // The outer object and these 20,000 make 20,001 levels, which is why as many closing braces
  // follow. The JSON is well formed, so only its depth can get it refused.
  for (int i = 0; i < 20000; ++i) deepObjects += R"({"a":)";
  deepObjects += "1" + std::string(20001, '}');
  EXPECT_EQ(ParsePageMessage(deepObjects).kind, PageMessage::Kind::Invalid);
  // Brackets inside a text are the text, however many; escaped quotes do not end it.
  const std::string brackets(40000, '[');
  // The text opens with an escaped quote and an escaped backslash. A depth check that took either
  // one wrongly would lose track of where the string ends and count the 40,000 brackets as
  // nesting.
  const PageMessage paste = ParsePageMessage(R"({"type":"paste","text":"\"\\)" + brackets + R"("})");
  ASSERT_EQ(paste.kind, PageMessage::Kind::Input);
  EXPECT_EQ(paste.events[0].text, "\"\\" + brackets);
  // A few levels are fine.
  EXPECT_EQ(ParsePageMessage(R"({"type":"quit","a":[[[{"b":[1]}]]]})").kind, PageMessage::Kind::Quit);
}

TEST(PageProtocol, MessagesFromThePageAreCheckedBeforeTheyBecomeInput) {
  // 3221225473 is 0xC0000001, which is more than a signed 32-bit number holds, so it must be
  // carried unsigned. Bits 30 and 31 are set, as Windows sets them for a key that comes up, and
  // the repeat count is 1.
  PageMessage key = ParsePageMessage(R"({"type":"key","down":false,"vk":65,"data":3221225473})");
  ASSERT_EQ(key.kind, PageMessage::Kind::Input);
  ASSERT_EQ(key.events.size(), 1u);
  EXPECT_EQ(key.events[0].kind, InputKind::KeyUp);
  EXPECT_EQ(key.events[0].virtualKey, 65);
  EXPECT_EQ(key.events[0].keyData, 0xC0000001u);

  // Coordinates may be fractions and are rounded: 10.6 becomes 11, where cutting off would give
  // 10. Negative ones are allowed.
  PageMessage mouse = ParsePageMessage(R"({"type":"mouse","action":"dblclick","hwnd":7,"x":10.6,"y":-3})");
  ASSERT_EQ(mouse.kind, PageMessage::Kind::Input);
  EXPECT_EQ(mouse.events[0].kind, InputKind::MouseDoubleClick);
  EXPECT_EQ(mouse.events[0].hwnd, 7u);
  EXPECT_EQ(mouse.events[0].x, 11);
  EXPECT_EQ(mouse.events[0].y, -3);

  PageMessage menu = ParsePageMessage(R"({"type":"menuChoose","hwnd":2,"id":301})");
  ASSERT_EQ(menu.kind, PageMessage::Kind::Input);
  EXPECT_EQ(menu.events[0].commandId, 301u);

  EXPECT_EQ(ParsePageMessage(R"({"type":"quit"})").kind, PageMessage::Kind::Quit);
  EXPECT_EQ(ParsePageMessage(R"({"type":"resync"})").kind, PageMessage::Kind::Resync);

  // A paste's text comes with the code page's bytes and CR LF line ends, whatever the browser used.
  struct Paste {
    const char* json;
    std::string text;
  };
  // A lone LF, a lone CR and a CR LF pair each become one CR LF, so an existing pair is not
  // doubled. The character outside the code page is dropped while the space before it stays. An
  // empty text is still a valid paste.
  const Paste pastes[] = {
      {R"({"type":"paste","text":"a\nb"})", "a\r\nb"},
      {R"({"type":"paste","text":"a\r\nb\n"})", "a\r\nb\r\n"},
      {R"({"type":"paste","text":"a\rb"})", "a\r\nb"},
      {R"({"type":"paste","text":"\n\n"})", "\r\n\r\n"},
      {R"({"type":"paste","text":"caf\u00e9 \u4e2d"})", "caf\xe9 "},
      {R"({"type":"paste","text":""})", ""},
  };
  for (const Paste& p : pastes) {
    PageMessage m = ParsePageMessage(p.json);
    ASSERT_EQ(m.kind, PageMessage::Kind::Input) << p.json;
    EXPECT_EQ(m.events[0].kind, InputKind::ClipboardText);
    EXPECT_EQ(m.events[0].text, p.text) << p.json;
  }
  // The way back: the byte 0xE9 leaves as UTF-8, and the line ends stay CR LF in escaped form.
  EXPECT_EQ(ClipboardToJson("a\r\n\xe9"), "{\"type\":\"clipboard\",\"text\":\"a\\r\\n\xc3\xa9\"}");

  PageMessage scroll = ParsePageMessage(R"({"type":"scroll","hwnd":3,"lines":-3})");
  ASSERT_EQ(scroll.kind, PageMessage::Kind::Input);
  EXPECT_EQ(scroll.events[0].kind, InputKind::Scroll);
  EXPECT_EQ(scroll.events[0].lines, -3);

  struct Sys {
    const char* command;
    std::uint32_t sc;
  };
  // The page names a command and the parser turns the name into the Windows code. "activate" is
  // accepted too but carries 0 instead of a code.
  const Sys sys[] = {
      {"minimize", 0xF020}, {"maximize", 0xF030}, {"restore", 0xF120}, {"close", 0xF060}, {"activate", 0}};
  for (const Sys& c : sys) {
    PageMessage m =
        ParsePageMessage(std::string(R"({"type":"sysCommand","hwnd":4,"command":")") + c.command + "\"}");
    ASSERT_EQ(m.kind, PageMessage::Kind::Input) << c.command;
    EXPECT_EQ(m.events[0].kind, InputKind::SysCommand);
    EXPECT_EQ(m.events[0].sysCommand, c.sc) << c.command;
    EXPECT_EQ(m.events[0].hwnd, 4u);
  }

  // Besides malformed JSON, the rows cover missing fields, wrong types and numbers out of range.
  // 1e300 and 1e40 are valid JSON but fit no integer field, so the range must be checked before
  // converting. 61472 is 0xF020, the code for minimize, and is refused because a command must come
  // by name.
  const char* invalid[] = {
      "",
      "[]",
      "{}",
      "nonsense",
      R"({"type":5})",
      R"({"type":"key","vk":65})",
      R"({"type":"key","down":true,"vk":0})",
      R"({"type":"key","down":true,"vk":300})",
      R"({"type":"key","down":true,"vk":"65"})",
      R"({"type":"key","down":true,"vk":1e300})",
      R"({"type":"mouse","action":"down","hwnd":1,"x":1e40,"y":0})",
      R"({"type":"mouse","action":"down","hwnd":0,"x":1,"y":0})",
      R"({"type":"mouse","action":"wiggle","hwnd":1,"x":1,"y":0})",
      R"({"type":"size","hwnd":1,"width":-5,"height":10})",
      R"({"type":"menuChoose","hwnd":1,"id":70000})",
      R"({"type":"close","hwnd":18446744073709551615})",
      R"({"type":"reboot"})",
      R"({"type":"sysCommand","hwnd":4,"command":"explode"})",
      R"({"type":"sysCommand","hwnd":4,"command":61472})",
      R"({"type":"sysCommand","hwnd":0,"command":"minimize"})",
      R"({"type":"scroll","hwnd":3,"lines":40000})",
      R"({"type":"scroll","hwnd":3})",
      R"({"type":"paste"})",
      R"({"type":"paste","text":5})",
  };
  for (const char* j : invalid) {
    PageMessage m = ParsePageMessage(j);
    EXPECT_EQ(m.kind, PageMessage::Kind::Invalid) << j;
    // No event may be left over from a message that failed partway through its checks.
    EXPECT_TRUE(m.events.empty()) << j;
  }
}

TEST(PageProtocol, SnapshotsCarryTextsAsUtf8AndTheWholeTree) {
  DisplaySnapshot s;
  s.serial = 9;
  WindowSnapshot w;
  w.hwnd = 3;
  w.className = "QuilmarkEditor";
  // The text mixes a byte above ASCII, quotes that JSON must escape, and 0x80, which is the euro
  // sign in Windows-1252 and takes three bytes in UTF-8.
  w.text = "Caf\xe9 \"1\"\x80";
  w.rect = RECT{1, 2, 30, 40};
  MenuItemSnapshot file;
  file.text = "&File";
  MenuItemSnapshot sep;
  sep.separator = true;
  file.children.push_back(sep);
  w.menu.push_back(file);
  WindowSnapshot child;
  child.hwnd = 4;
  child.className = "Edit";
  child.selStart = 2;
  child.selEnd = 5;
  w.children.push_back(child);
  s.topLevel.push_back(w);
  const std::string j = SnapshotToJson(s);
  EXPECT_EQ(j.rfind(R"({"type":"snapshot","serial":9,"windows":[{"hwnd":3,)", 0), 0u);
  EXPECT_NE(j.find("\"text\":\"Caf\xc3\xa9 \\\"1\\\"\xe2\x82\xac\""), std::string::npos) << j;
  EXPECT_NE(j.find(R"("menu":[{"id":0,"text":"&File")"), std::string::npos);
  EXPECT_NE(j.find(R"("separator":true)"), std::string::npos);
  EXPECT_NE(j.find(R"("children":[{"hwnd":4,"class":"Edit")"), std::string::npos);
  EXPECT_NE(j.find(R"("selStart":2,"selEnd":5)"), std::string::npos);
  // Neither window sets check, so the key must be absent altogether, not written with a default.
  for (const char* state : {"\"checked\":-", "\"checked\":0"})
    EXPECT_EQ(j.find(state), std::string::npos) << "only a check box or option button has a state";
}

TEST(PageProtocol, ACheckBoxsStateTravelsWithIt) {
  DisplaySnapshot s;
  // 0 is a state of its own and has to be written, unlike a window that has no state. The comma in
  // the needle below ends the number, so a longer one cannot match.
  for (int check : {0, 1, 2}) {
    WindowSnapshot box;
    box.hwnd = static_cast<HWND>(10 + check);
    box.className = "button";
    box.check = check;
    s.topLevel.push_back(box);
  }
  const std::string j = SnapshotToJson(s);
  for (int check : {0, 1, 2})
    EXPECT_NE(j.find("\"checked\":" + std::to_string(check) + ","), std::string::npos) << j;
}

TEST(PagePatch, StepsTurnTheOldTreeIntoTheNewOne) {
  const std::string text(30000, 'x');
  struct Case {
    const char* what;
    std::string from, to;
    std::size_t mostBytes;  // what the steps may carry at most
  };
  // Each limit counts inserted text only; removed text costs nothing, so "abcdef" to "abef" must
  // carry 0 bytes. In the two last rows the limit is the length of the whole new text, 300 + 1 +
  // 300 = 601 and 30000 + 1 + 30000 = 60001, so there only the result has to be exact.
  const Case cases[] = {
      {"the same", "abc", "abc", 0},
      {"a key at the end", "[" + text + "]", "[" + text + "y]", 1},
      {"a key in the middle and the caret's number after it",
       R"({"text":")" + text.substr(0, 15000) + text.substr(15000) + R"(","caret":15000})",
       R"({"text":")" + text.substr(0, 15000) + "y" + text.substr(15000) + R"(","caret":15001})", 8},
      {"everything new", "abc", "xyz", 3},
      {"from nothing", "", "abc", 3},
      {"to nothing", "abc", "", 0},
      {"a deletion", "abcdef", "abef", 0},
      {"a long text much shorter", text + "a" + text, text.substr(0, 300) + "b" + text.substr(0, 300), 601},
      {"a long text much longer", text.substr(0, 300) + "b" + text.substr(0, 300), text + "a" + text, 60001},
  };
  for (const Case& c : cases) {
    const std::vector<PatchOp> ops = DiffText(c.from, c.to);
    EXPECT_EQ(ApplyPatch(c.from, ops), c.to) << c.what;
    std::size_t carried = 0;
    for (const PatchOp& op : ops) carried += op.insert.size();
    EXPECT_LE(carried, c.mostBytes) << c.what;
  }
  EXPECT_EQ(PatchToJson(3, 2, {{1, 2, "a\"\\\n"}}),
            R"({"type":"patch","serial":3,"base":2,"ops":[[1,2,"a\"\\\u000a"]]})");
  EXPECT_EQ(AsciiJson("caf\xc3\xa9 \xe2\x82\xac"), "caf\\u00e9 \\u20ac");
}

// A desktop as the page is sent it: the editor with a long script, a form,
// and a message box over them when `box` is set.
DisplaySnapshot Desktop(const std::string& script, std::uint32_t caret, bool box) {
  DisplaySnapshot d;
  WindowSnapshot editor;
  editor.hwnd = 10;
  editor.className = "QuilmarkClass";
  editor.text = "Quilmark - (Untitled)";
  editor.visible = editor.enabled = true;
  editor.menu = {MenuItemSnapshot{1, "&File", false, false, false, {}}};
  WindowSnapshot edit;
  edit.hwnd = 11;
  edit.className = "Edit";
  edit.text = script;
  edit.visible = edit.enabled = edit.focused = true;
  edit.selStart = edit.selEnd = edit.caret = caret;
  // The first visible line follows the caret, so moving the caret by one can change this number as
  // well, as in a real editor: 16000 / 64 = 250.
  edit.firstVisibleLine = caret / 64;
  editor.children.push_back(edit);
  WindowSnapshot form;
  form.hwnd = 20;
  form.className = "ThunderForm";
  form.text = "Form1";
  form.visible = form.enabled = true;
  // The box goes in ahead of the editor, so opening it moves the other windows' text further back
  // without changing it.
  if (box) {
    WindowSnapshot msg;
    msg.hwnd = 30;
    msg.className = "#32770";
    msg.text = "Quilmark";
    msg.visible = msg.enabled = true;
    WindowSnapshot ok;
    ok.hwnd = 31;
    ok.className = "Button";
    ok.text = "OK";
    ok.visible = ok.enabled = true;
    msg.children.push_back(ok);
    d.topLevel.push_back(msg);
  }
  d.topLevel.push_back(editor);
  d.topLevel.push_back(form);
  return d;
}

// Gives the same part of the message that SnapshotWith keeps. The serial is cut off, so equal
// desktops give equal texts.
std::string TreeText(const DisplaySnapshot& d) {
  const std::string json = AsciiJson(SnapshotToJson(d));
  return json.substr(json.find(",\"windows\":"));
}

TEST(PagePatch, ATreeChangedInOnePlaceTravelsAsThatChange) {
  std::string script;
  // The lines are nearly alike and their numbers repeat every 97 lines, so the text offers many
  // false matches to a comparison that looks for shared parts.
  for (int i = 0; script.size() < 32000; ++i)
    script += "Form1!Command1.Left = Form1!Command1.Left + " + std::to_string(i % 97) + "\r\n";
  const std::size_t middle = script.find("\r\n", 16000) - 3;  // inside a line in the middle
  std::string typed = script;
  typed.insert(middle, "x");
  const std::string box = TreeText(Desktop(script, middle, true));
  struct Case {
    const char* what;
    std::string from, to;
    std::size_t mostBytes;  // what the steps may carry at most
  };
  // A key in the middle changes the text and also the selection, the caret and perhaps the first
  // visible line, all further on in the tree, hence 48 bytes. The key at the end leaves the caret
  // at 0, so one byte must do. Closing the box is almost purely a removal.
  const Case cases[] = {
      {"a key in the middle of the script", TreeText(Desktop(script, middle, false)),
       TreeText(Desktop(typed, middle + 1, false)), 48},
      {"a key at its end", TreeText(Desktop(script, 0, false)), TreeText(Desktop(script + "x", 0, false)), 1},
      {"a box opened over the editor", TreeText(Desktop(script, middle, false)), box, 1200},
      {"the box closed", box, TreeText(Desktop(script, middle, false)), 2},
  };
  for (const Case& c : cases) {
    const std::vector<PatchOp> ops = DiffText(c.from, c.to);
    EXPECT_EQ(ApplyPatch(c.from, ops), c.to) << c.what;
    std::size_t carried = 0;
    for (const PatchOp& op : ops) carried += op.insert.size();
    EXPECT_LE(carried, c.mostBytes) << c.what;
    // What the page is sent is a smaller message than the whole tree.
    EXPECT_LT(PatchToJson(2, 1, ops).size(), c.to.size() / 4) << c.what;
  }
}

TEST(PageTree, EachWindowIsWrittenAgainOnlyWhenItChanged) {
  std::string script;
  for (int i = 0; script.size() < 32000; ++i)
    script += "Form1!Command1.Left = Form1!Command1.Left + " + std::to_string(i % 97) + "\r\n";
  const std::size_t middle = script.find("\r\n", 16000) - 3;
  std::string typed = script;
  typed.insert(middle, "x");
  const DisplaySnapshot plain = Desktop(script, middle, false);
  const DisplaySnapshot key = Desktop(typed, middle + 1, false);
  // From here on the form is at index 0 and the editor at 1. The changes below build on this order
  // and on each other, so each snapshot differs from the one before it in one place.
  DisplaySnapshot swapped = key;
  std::swap(swapped.topLevel[0], swapped.topLevel[1]);
  DisplaySnapshot grayed = swapped;
  grayed.topLevel[1].menu[0].grayed = true;
  DisplaySnapshot decorated = grayed;
  DecorationSnapshot control;
  control.id = 7;
  control.kind = "CommandButton";
  control.caption = "Caf\xe9 \x80";  // beyond ASCII, as \uXXXX
  decorated.topLevel[0].decorations.push_back(control);
  DisplaySnapshot scrolled = decorated;
  scrolled.topLevel[1].children[0].firstVisibleLine += 1;
  DisplaySnapshot twice = scrolled;  // no front end should see this, but it must still read right
  twice.topLevel.push_back(scrolled.topLevel[1]);
  struct Step {
    const char* what;
    DisplaySnapshot snapshot;
    std::size_t written;  // top-level windows written afresh
  };
  // Each count depends on the tree of the step before. When the box closes, the editor and the
  // form are as they were, so nothing is written; a change of order alone writes nothing either.
  // After everything has closed there is nothing to reuse, and both windows are written again.
  const Step steps[] = {
      {"the first tree", plain, 2},
      {"the same again (a key coming up)", plain, 0},
      {"a key typed in the middle of the script", key, 1},
      {"a box opened over the editor", Desktop(typed, middle + 1, true), 1},
      {"the box closed", key, 0},
      {"the form brought over the editor", swapped, 0},
      {"a menu item grayed", grayed, 1},
      {"a control put on the form", decorated, 1},
      {"the script scrolled", scrolled, 1},
      {"one window twice", twice, 1},
      {"everything closed", DisplaySnapshot{}, 0},
      {"and opened again", plain, 2},
  };
  // One writer serves all the steps, since what it can reuse comes from its earlier calls.
  TreeWriter writer;
  for (const Step& step : steps) {
    const std::string& text = writer.Write(std::make_shared<const DisplaySnapshot>(step.snapshot));
    // The text is compared with one written from scratch. The count alone would not show a window
    // that was wrongly reused with old content.
    EXPECT_EQ(text, TreeText(step.snapshot)) << step.what;
    EXPECT_EQ(writer.WindowsWritten(), step.written) << step.what;
  }
}

TEST(PagePatch, TextsAlikeUpToAnyPlaceGiveTheStepsOfTheirDifference) {
  // The shared start and end are found a block at a time: a difference on
  // either side of a block's edge, or in texts shorter than a block, must
  // give the same steps as anywhere else.
  std::string base;
  // The letters run from a to w, so the "#" put in below is found nowhere else. The pattern
  // repeats every 23 characters, which does not line up with 64.
  for (int i = 0; base.size() < 700; ++i) base += static_cast<char>('a' + i % 23);
  // The sizes lie on and just beside 64 and 128, with an empty text, a single character and a long
  // text around them.
  for (const std::size_t size : {0u, 1u, 63u, 64u, 65u, 127u, 128u, 129u, 700u}) {
    const std::string from = base.substr(0, size);
    // The last turn has at equal to size: the insertion then appends, while changed and removed
    // stay equal to from and must need no inserted text.
    for (std::size_t at = 0; at <= size; ++at) {
      std::string inserted = from;
      inserted.insert(at, "#");
      std::string changed = from;
      if (at < size) changed[at] = '#';
      std::string removed = from;
      if (at < size) removed.erase(at, 1);
      for (const std::string* to : {&inserted, &changed, &removed}) {
        const std::vector<PatchOp> ops = DiffText(from, *to);
        ASSERT_EQ(ApplyPatch(from, ops), *to) << size << " " << at;
        std::size_t carried = 0;
        for (const PatchOp& op : ops) carried += op.insert.size();
        // Only the "#" is new in any of the three texts, so one byte is the most the steps may
        // carry.
        EXPECT_LE(carried, 1u) << size << " " << at;
      }
    }
  }
}

// A shorter token, a longer one and an empty one must fail as surely as one that differs only in
// its last character.
TEST(PageServerToken, ComparesWholeTokensOnly) {
  EXPECT_TRUE(SameToken("abc123", "abc123"));
  EXPECT_FALSE(SameToken("abc12", "abc123"));
  EXPECT_FALSE(SameToken("abc1234", "abc123"));
  EXPECT_FALSE(SameToken("", "abc123"));
  EXPECT_FALSE(SameToken("abc124", "abc123"));
}

}  // namespace
