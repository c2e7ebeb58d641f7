// The page's server on Boost.Beast (callback style). Beast is slow to compile,
// so it stays in this file alone. Everything runs on one io thread, so the
// sessions need no locks; the host is reached only through display.h.
#include <utility>  // before Boost, which needs it with g++ 12

#include "app/server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "app/page_protocol.h"
#include "platform/display.h"

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using ErrorCode = boost::system::error_code;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

namespace {

constexpr auto kSnapshotPeriod = std::chrono::milliseconds(33);  // the run's state is looked at this often
// A new tree goes out as soon as the host publishes it, but no sooner than
// this after the last one: a burst of publishes sends its newest tree only.
constexpr auto kSnapshotGap = std::chrono::milliseconds(4);
constexpr auto kHttpTimeout = std::chrono::seconds(30);
constexpr std::size_t kRequestBodyLimit = 16 * 1024;
constexpr std::size_t kMessageLimit = 64 * 1024;
constexpr const char* kCookieName = "qm_token";
// Input events the host may have waiting before the sockets stop being read:
// a flood from the page then waits in the peer's buffers, not in our memory.
constexpr std::size_t kInputBacklog = 4096;
// Connections that have not yet shown the token. Anyone on the machine can
// open them, so they are held to a number well below the open-file limit: a
// new one past it closes the oldest, and our own page, which asks at once,
// always gets in.
constexpr std::size_t kMostStrangers = 64;
// How long the listener rests when it cannot take a connection (no descriptor
// left, say) before it tries again, instead of spinning on the same error.
constexpr auto kAcceptRest = std::chrono::milliseconds(50);
constexpr auto kBacklogRetry = std::chrono::milliseconds(5);

std::string_view View(beast::string_view s) { return {s.data(), s.size()}; }

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool DrawToken(std::string* token) {
  std::FILE* f = std::fopen("/dev/urandom", "rb");
  if (f == nullptr) return false;
  unsigned char bytes[16];
  const std::size_t got = std::fread(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  if (got != sizeof bytes) return false;
  static constexpr char kHex[] = "0123456789abcdef";
  token->clear();
  for (unsigned char b : bytes) {
    token->push_back(kHex[b >> 4]);
    token->push_back(kHex[b & 0xF]);
  }
  return true;
}

// The value of `name` in a query string (after '?'), if present.
std::optional<std::string_view> QueryParam(std::string_view target, std::string_view name) {
  const std::size_t q = target.find('?');
  if (q == std::string_view::npos) return std::nullopt;
  std::string_view rest = target.substr(q + 1);
  while (!rest.empty()) {
    const std::size_t amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    const std::size_t eq = pair.find('=');
    if (eq != std::string_view::npos && pair.substr(0, eq) == name) return pair.substr(eq + 1);
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return std::nullopt;
}

std::optional<std::string_view> CookieValue(std::string_view header, std::string_view name) {
  while (!header.empty()) {
    const std::size_t semi = header.find(';');
    std::string_view part = header.substr(0, semi);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    const std::size_t eq = part.find('=');
    if (eq != std::string_view::npos && part.substr(0, eq) == name) return part.substr(eq + 1);
    if (semi == std::string_view::npos) break;
    header = header.substr(semi + 1);
  }
  return std::nullopt;
}

std::string_view PathOf(std::string_view target) { return target.substr(0, target.find('?')); }

}  // namespace

bool SameToken(std::string_view given, std::string_view expected) {
  std::size_t diff = given.size() ^ expected.size();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const unsigned char g = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
    diff |= static_cast<std::size_t>(g ^ static_cast<unsigned char>(expected[i]));
  }
  return diff == 0;
}

class WsSession;
class HttpSession;

struct PageServer::Impl {
  // HTTP connections that have not shown the token yet, oldest first. Before
  // the io_context, so it outlives the sessions its handlers still hold.
  std::list<std::weak_ptr<HttpSession>> strangers;
  asio::io_context ioc{1};
  tcp::acceptor acceptor{ioc};
  asio::steady_timer acceptRest{ioc};
  asio::steady_timer timer{ioc};
  asio::steady_timer soon{ioc};  // a tree held back by kSnapshotGap
  bool soonArmed = false;
  bool treeWaiting = false;  // lastContent is newer than what went out
  std::chrono::steady_clock::time_point lastSent{};
  // QM_PAGE_TIMING: how long a page's input took to come back as a tree,
  // written to stderr for every tree sent.
  bool timing = false;
  std::optional<std::chrono::steady_clock::time_point> inputAt;
  double treeMs = 0;  // the newest tree's JSON, built and compared
  double hostMs = 0;  // from the input to the newest tree's snapshot coming to us
  std::thread thread;
  std::string token;
  int port = 0;
  QuitHandler onQuit;
  RunningProbe runningProbe;
  std::function<unsigned()> helpProbe;
  unsigned helpSeen = 0;
  bool running_ = false;  // what the pages were last told about a run
  std::vector<std::weak_ptr<WsSession>> sockets;
  std::uint64_t lastSerial = 0;
  // The newest tree without its serial (from ,"windows": on), in ASCII; each
  // page is sent the steps from the tree it has to this one.
  std::shared_ptr<const std::string> lastContent;
  std::uint64_t contentSerial = 0;
  TreeWriter treeWriter;  // keeps each window's text while the window stays as it was
  std::string lastClipboard;
  bool running = false;

  void Accept();
  // Counts a new connection among the strangers, closing the oldest when they
  // are too many; gives back its place in the list.
  std::list<std::weak_ptr<HttpSession>>::iterator AdmitStranger(const std::shared_ptr<HttpSession>& s);
  void EvictOldestStranger();
  void Tick();
  void Flush();     // takes the newest tree if it is new and sends it now or soon
  void SendSoon();  // sends lastContent, but no sooner than kSnapshotGap after the last
  void Broadcast(const std::string& json);
  void BroadcastTree();
  std::string StatusJson() const {
    return running_ ? R"({"type":"status","running":true})" : R"({"type":"status","running":false})";
  }
  void Add(const std::shared_ptr<WsSession>& s) { sockets.push_back(s); }
  // Handles one message of a page; true when the page asks for the whole tree again.
  bool OnPageMessage(std::string_view text);

  // Who may talk to us: the right Host, no foreign Origin, our token.
  http::status Check(const Request& req, bool* fromQuery) const;
  Response Respond(const Request& req, http::status verdict, bool fromQuery) const;
};

class WsSession : public std::enable_shared_from_this<WsSession> {
 public:
  WsSession(tcp::socket&& socket, PageServer::Impl* server)
      : ws_(std::move(socket)), server_(server), retry_(ws_.get_executor()) {}

  void Run(Request req) {
    beast::get_lowest_layer(ws_).expires_never();
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.read_message_max(kMessageLimit);
    ws_.auto_fragment(false);  // a tree goes out as one frame
    // Every key is a small message the page waits to see drawn: none may sit
    // waiting for an acknowledgement to fill a segment.
    ErrorCode ignored;
    beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true), ignored);
    ws_.async_accept(req, [self = shared_from_this()](ErrorCode ec) { self->OnAccept(ec); });
  }

  // The newest tree: as the steps from the one this page has, or whole for a
  // page that has none (or when the steps would be longer).
  void SendTree(std::uint64_t serial, std::shared_ptr<const std::string> content) {
    if (writing_) {
      pendingTree_ = std::move(content);
      pendingSerial_ = serial;
      return;
    }
    const std::string head = "{\"type\":\"snapshot\",\"serial\":" + std::to_string(serial);
    std::string message;
    if (sent_) message = PatchToJson(serial, sentSerial_, DiffText(*sent_, *content));
    if (!sent_ || message.size() >= head.size() + content->size()) message = head + *content;
    sent_ = std::move(content);
    sentSerial_ = serial;
    Send(std::move(message));
  }

  // The page lost track of the tree it has (or never had the one a patch was
  // made from): the next tree goes whole, and every later one from it.
  void Resync() {
    sent_.reset();
    if (server_->lastContent) SendTree(server_->contentSerial, server_->lastContent);
  }

  void Send(std::string text) {
    if (writing_) {
      // Only the newest tree matters: an older one still waiting is dropped.
      // The run's state and the clipboard are few and go out in order.
      if (text.rfind(R"({"type":"snapshot")", 0) == 0)
        pending_ = std::move(text);
      else if (notes_.size() < kMostNotes)
        notes_.push_back(std::move(text));
      return;
    }
    outgoing_ = std::move(text);
    writing_ = true;
    ws_.text(true);
    ws_.async_write(asio::buffer(outgoing_),
                    [self = shared_from_this()](ErrorCode ec, std::size_t) { self->OnWrite(ec); });
  }

  void Close() {
    ErrorCode ec;
    retry_.cancel();
    beast::get_lowest_layer(ws_).socket().close(ec);
  }

 private:
  void OnAccept(ErrorCode ec) {
    if (ec) return;
    server_->Add(shared_from_this());
    if (server_->lastContent) SendTree(server_->contentSerial, server_->lastContent);
    Send(server_->StatusJson());
    Read();
  }

  void Read() {
    if (PendingInputCount() > kInputBacklog) {
      // The host is behind: read on once it has caught up.
      retry_.expires_after(kBacklogRetry);
      retry_.async_wait([self = shared_from_this()](ErrorCode ec) {
        if (!ec) self->Read();
      });
      return;
    }
    ws_.async_read(buffer_, [self = shared_from_this()](ErrorCode ec, std::size_t) { self->OnRead(ec); });
  }

  void OnRead(ErrorCode ec) {
    if (ec) return;
    if (!ws_.got_text()) {
      // The page speaks JSON text only; anything else is not our page.
      ws_.async_close(websocket::close_code::unknown_data, [self = shared_from_this()](ErrorCode) {});
      return;
    }
    const std::string text = beast::buffers_to_string(buffer_.data());
    buffer_.consume(buffer_.size());
    if (server_->OnPageMessage(text)) Resync();
    Read();
  }

  void OnWrite(ErrorCode ec) {
    writing_ = false;
    if (ec) return;
    if (!notes_.empty()) {
      std::string text = std::move(notes_.front());
      notes_.erase(notes_.begin());
      Send(std::move(text));
    } else if (pendingTree_) {
      std::shared_ptr<const std::string> tree = std::move(pendingTree_);
      pendingTree_.reset();
      SendTree(pendingSerial_, std::move(tree));
    } else if (pending_) {
      std::string text = std::move(*pending_);
      pending_.reset();
      Send(std::move(text));
    }
  }

  websocket::stream<beast::tcp_stream> ws_;
  PageServer::Impl* server_;
  beast::flat_buffer buffer_;
  std::string outgoing_;
  std::optional<std::string> pending_;
  std::vector<std::string> notes_;
  std::shared_ptr<const std::string> sent_;         // the tree this page has
  std::uint64_t sentSerial_ = 0;                    // and its serial
  std::shared_ptr<const std::string> pendingTree_;  // the newest tree, waiting for the write before it
  std::uint64_t pendingSerial_ = 0;
  static constexpr std::size_t kMostNotes = 16;
  bool writing_ = false;
  asio::steady_timer retry_;
};

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket&& socket, PageServer::Impl* server) : stream_(std::move(socket)), server_(server) {}
  ~HttpSession() { Known(); }

  void Run() {
    stranger_ = server_->AdmitStranger(shared_from_this());
    Read();
  }

  // Made room for a newer stranger: the connection is closed unanswered.
  void Evict() {
    stranger_.reset();
    ErrorCode ignored;
    stream_.socket().close(ignored);
  }

 private:
  void Read() {
    parser_.emplace();
    parser_->body_limit(kRequestBodyLimit);
    stream_.expires_after(kHttpTimeout);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](ErrorCode ec, std::size_t) { self->OnRead(ec); });
  }

  void OnRead(ErrorCode ec) {
    if (ec) {
      ErrorCode ignored;
      stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
      return;
    }
    Request req = parser_->release();
    bool fromQuery = false;
    const http::status verdict = server_->Check(req, &fromQuery);
    if (verdict == http::status::ok) Known();
    if (verdict == http::status::ok && websocket::is_upgrade(req) && PathOf(View(req.target())) == "/ws") {
      std::make_shared<WsSession>(stream_.release_socket(), server_)->Run(std::move(req));
      return;
    }
    auto res = std::make_shared<Response>(server_->Respond(req, verdict, fromQuery));
    response_ = res;
    http::async_write(stream_, *res,
                      [self = shared_from_this(), close = res->need_eof()](ErrorCode e, std::size_t) {
                        self->OnWrite(close, e);
                      });
  }

  void OnWrite(bool close, ErrorCode ec) {
    response_.reset();
    if (ec) return;
    if (close) {
      ErrorCode ignored;
      stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
      return;
    }
    Read();
  }

  // Showed the token: no longer among the strangers.
  void Known() {
    if (!stranger_) return;
    server_->strangers.erase(*stranger_);
    stranger_.reset();
  }

  beast::tcp_stream stream_;
  PageServer::Impl* server_;
  std::optional<std::list<std::weak_ptr<HttpSession>>::iterator> stranger_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::shared_ptr<Response> response_;
};

void PageServer::Impl::Accept() {
  acceptor.async_accept([this](ErrorCode ec, tcp::socket socket) {
    if (!ec) {
      std::make_shared<HttpSession>(std::move(socket), this)->Run();
      Accept();
      return;
    }
    if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
    // Out of descriptors: free one of the strangers' and try again; with none
    // to free (or on any other refusal) rest a moment first.
    // By the number alone: these come from accept(2) itself.
    const int why = ec.value();
    const bool outOfRoom = why == EMFILE || why == ENFILE || why == ENOBUFS || why == ENOMEM;
    if (outOfRoom && !strangers.empty()) {
      EvictOldestStranger();
      asio::post(ioc, [this] {
        if (acceptor.is_open()) Accept();
      });
      return;
    }
    acceptRest.expires_after(kAcceptRest);
    acceptRest.async_wait([this](ErrorCode e) {
      if (!e && acceptor.is_open()) Accept();
    });
  });
}

std::list<std::weak_ptr<HttpSession>>::iterator PageServer::Impl::AdmitStranger(
    const std::shared_ptr<HttpSession>& s) {
  while (strangers.size() >= kMostStrangers) EvictOldestStranger();
  return strangers.insert(strangers.end(), s);
}

void PageServer::Impl::EvictOldestStranger() {
  if (strangers.empty()) return;
  std::shared_ptr<HttpSession> oldest = strangers.front().lock();
  strangers.pop_front();
  if (oldest) oldest->Evict();
}

void PageServer::Impl::SendSoon() {
  const auto now = std::chrono::steady_clock::now();
  if (now - lastSent >= kSnapshotGap) {
    treeWaiting = false;
    lastSent = now;
    BroadcastTree();
    return;
  }
  if (soonArmed) return;
  soonArmed = true;
  soon.expires_at(lastSent + kSnapshotGap);
  soon.async_wait([this](ErrorCode ec) {
    soonArmed = false;
    if (!ec && treeWaiting) SendSoon();
  });
}

void PageServer::Impl::Tick() {
  Flush();
  if (helpProbe) {
    const unsigned asked = helpProbe();
    if (asked != helpSeen) {
      helpSeen = asked;
      Broadcast(R"({"type":"help"})");
    }
  }
  const bool nowRunning = runningProbe && runningProbe();
  if (nowRunning != running_) {
    running_ = nowRunning;
    Broadcast(StatusJson());
  }
  timer.expires_after(kSnapshotPeriod);
  timer.async_wait([this](ErrorCode ec) {
    if (!ec) Tick();
  });
}

void PageServer::Impl::Flush() {
  std::shared_ptr<const DisplaySnapshot> snap = LatestSnapshot();
  if (!snap || snap->serial == lastSerial) return;
  lastSerial = snap->serial;
  const auto started = std::chrono::steady_clock::now();
  if (timing && inputAt) hostMs = std::chrono::duration<double, std::milli>(started - *inputAt).count();
  const std::string& content = treeWriter.Write(snap);
  // A publish that changed nothing the page draws (a key coming up) sends
  // nothing and holds back nothing: the next key's tree goes out at once.
  if (!lastContent || content != *lastContent) {
    lastContent = std::make_shared<const std::string>(content);
    contentSerial = snap->serial;
    treeWaiting = true;
    if (timing)
      treeMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  } else if (!treeWaiting) {
    inputAt.reset();  // what came in so far changed nothing drawn (a key coming up)
  }
  if (snap->clipboard != lastClipboard) {
    lastClipboard = snap->clipboard;
    Broadcast(ClipboardToJson(lastClipboard));
  }
  if (treeWaiting) SendSoon();
}

void PageServer::Impl::BroadcastTree() {
  const auto started = std::chrono::steady_clock::now();
  for (auto& w : sockets)
    if (auto s = w.lock()) s->SendTree(contentSerial, lastContent);
  if (timing) {
    const auto now = std::chrono::steady_clock::now();
    using Ms = std::chrono::duration<double, std::milli>;
    std::fprintf(stderr,
                 "page timing: tree %llu: input to sent %.3f ms (tree %.3f ms, steps and send %.3f ms, "
                 "input to snapshot %.3f ms)\n",
                 static_cast<unsigned long long>(contentSerial), inputAt ? Ms(now - *inputAt).count() : -1.0,
                 treeMs, Ms(now - started).count(), hostMs);
    inputAt.reset();
  }
}

void PageServer::Impl::Broadcast(const std::string& json) {
  std::vector<std::weak_ptr<WsSession>> alive;
  for (auto& w : sockets) {
    if (auto s = w.lock()) {
      s->Send(json);
      alive.push_back(w);
    }
  }
  sockets = std::move(alive);
}

bool PageServer::Impl::OnPageMessage(std::string_view text) {
  PageMessage m = ParsePageMessage(text);
  switch (m.kind) {
    case PageMessage::Kind::Input:
      if (timing && !inputAt) inputAt = std::chrono::steady_clock::now();
      for (const InputEvent& e : m.events) PostInputEvent(e);
      break;
    case PageMessage::Kind::Quit:
      if (onQuit) onQuit();
      break;
    case PageMessage::Kind::Resync: return true;
    case PageMessage::Kind::Invalid: break;  // a malformed message changes nothing
  }
  return false;
}

http::status PageServer::Impl::Check(const Request& req, bool* fromQuery) const {
  const std::string p = std::to_string(port);
  const std::string host = Lower(View(req[http::field::host]));
  if (host != "127.0.0.1:" + p && host != "localhost:" + p) return http::status::forbidden;
  // Browsers send Origin with WebSocket upgrades and with every request another
  // site's page makes; only our own page's origin may come in.
  if (req.find(http::field::origin) != req.end()) {
    const std::string origin = Lower(View(req[http::field::origin]));
    if (origin != "http://127.0.0.1:" + p && origin != "http://localhost:" + p)
      return http::status::forbidden;
  }
  const std::string_view target = View(req.target());
  std::optional<std::string_view> given = QueryParam(target, "token");
  *fromQuery = given.has_value();
  if (!given) given = CookieValue(View(req[http::field::cookie]), kCookieName);
  if (!given || !SameToken(*given, token)) return http::status::forbidden;
  if (req.method() != http::verb::get && req.method() != http::verb::head)
    return http::status::method_not_allowed;
  return http::status::ok;
}

Response PageServer::Impl::Respond(const Request& req, http::status verdict, bool fromQuery) const {
  Response res;
  res.version(req.version());
  res.keep_alive(req.keep_alive());
  res.set(http::field::server, "quilmark");
  res.set(http::field::cache_control, "no-store");
  res.set("X-Content-Type-Options", "nosniff");
  res.set("X-Frame-Options", "DENY");
  res.set("Referrer-Policy", "no-referrer");
  res.set(http::field::content_type, "text/plain; charset=utf-8");
  const std::string_view path = PathOf(View(req.target()));
  if (verdict == http::status::ok && path != "/" && path != "/help") verdict = http::status::not_found;
  res.result(verdict);
  if (verdict == http::status::ok && path == "/help") {
    // Shown in the desktop's help window, a frame of our own page.
    res.set(http::field::content_type, "text/html; charset=utf-8");
    res.set("X-Frame-Options", "SAMEORIGIN");
    res.set(
        "Content-Security-Policy",
        "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; frame-ancestors 'self'");
    if (req.method() != http::verb::head) res.body() = HelpPage();
  } else if (verdict == http::status::ok) {
    const std::string p = std::to_string(port);
    res.set(http::field::content_type, "text/html; charset=utf-8");
    res.set("Content-Security-Policy",
            "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
            "connect-src ws://127.0.0.1:" +
                p + " ws://localhost:" + p + "; img-src data:; frame-src 'self'; frame-ancestors 'none'");
    // The token in the address lets the page in once; the cookie keeps it in on reload.
    if (fromQuery)
      res.set(http::field::set_cookie,
              std::string(kCookieName) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict");
    if (req.method() != http::verb::head) {
      // The page draws the library's icons from their pixels, given to it here.
      std::string page(WebPage());
      const std::size_t at = page.find("/*ICONS*/");
      if (at != std::string::npos) page.replace(at, 9, IconsJson());
      res.body() = std::move(page);
    }
  } else if (verdict == http::status::forbidden) {
    res.body() = "Forbidden\n";
  } else if (verdict == http::status::method_not_allowed) {
    res.set(http::field::allow, "GET, HEAD");
    res.body() = "Method not allowed\n";
  } else {
    res.body() = "Not found\n";
  }
  res.prepare_payload();
  if (req.method() == http::verb::head) res.body().clear();
  return res;
}

PageServer::PageServer() : impl_(std::make_unique<Impl>()) {}

PageServer::~PageServer() { Stop(); }

bool PageServer::Start(int port, QuitHandler onQuit, std::string* error) {
  Impl& s = *impl_;
  if (s.running) {
    *error = "the server is running already";
    return false;
  }
  if (port < 0 || port > 65535) {
    *error = "the port must be between 0 and 65535";
    return false;
  }
  if (!DrawToken(&s.token)) {
    *error = "cannot read /dev/urandom for the page's token";
    return false;
  }
  const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port));
  ErrorCode ec;
  s.acceptor.open(endpoint.protocol(), ec);
  if (!ec) s.acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) s.acceptor.bind(endpoint, ec);
  if (!ec) s.acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    *error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + ec.message();
    ErrorCode ignored;
    s.acceptor.close(ignored);
    return false;
  }
  s.port = s.acceptor.local_endpoint(ec).port();
  s.onQuit = std::move(onQuit);
  const char* timing = std::getenv("QM_PAGE_TIMING");
  s.timing = timing != nullptr && *timing != '\0' && std::string_view(timing) != "0";
  s.Accept();
  s.Tick();
  SetSnapshotListener([&s] { asio::post(s.ioc, [&s] { s.Flush(); }); });
  s.running = true;
  s.thread = std::thread([&s] { s.ioc.run(); });
  return true;
}

void PageServer::Stop() {
  Impl& s = *impl_;
  if (!s.running) return;
  s.running = false;
  SetSnapshotListener(nullptr);
  asio::post(s.ioc, [&s] {
    ErrorCode ec;
    s.acceptor.close(ec);
    s.acceptRest.cancel();
    s.timer.cancel();
    s.soon.cancel();
    for (auto& w : s.sockets)
      if (auto ws = w.lock()) ws->Close();
    s.sockets.clear();
  });
  s.ioc.stop();
  if (s.thread.joinable()) s.thread.join();
}

void PageServer::SetRunningProbe(RunningProbe probe) { impl_->runningProbe = std::move(probe); }

void PageServer::SetHelpProbe(std::function<unsigned()> probe) {
  impl_->helpProbe = std::move(probe);
  if (impl_->helpProbe) impl_->helpSeen = impl_->helpProbe();
}

int PageServer::Port() const { return impl_->port; }

const std::string& PageServer::Token() const { return impl_->token; }

std::string PageServer::Url() const {
  return "http://127.0.0.1:" + std::to_string(impl_->port) + "/?token=" + impl_->token;
}
