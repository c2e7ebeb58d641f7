// The page's server: HTTP for the page and a WebSocket for the window tree and
// the input, on 127.0.0.1 only, behind a random per-run token. It runs on its
// own thread and touches the host only through the thread-safe display calls.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class PageServer {
 public:
  using QuitHandler = std::function<void()>;
  // Asked on the server's thread about every snapshot period: true while a
  // script runs, so the page can say so.
  using RunningProbe = std::function<bool()>;

  PageServer();
  ~PageServer();
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  // Listens on 127.0.0.1:port (0: any free port) and starts serving. `onQuit`
  // runs on the server's thread when the page asks to quit. False with a reason
  // when the port cannot be had or no token can be drawn.
  bool Start(int port, QuitHandler onQuit, std::string* error);
  // Before Start: how the server learns that a run goes on (none: never).
  void SetRunningProbe(RunningProbe probe);
  // Before Start: how many times help was asked for; each new request tells
  // the pages to show the language reference.
  void SetHelpProbe(std::function<unsigned()> probe);
  // Closes every connection and joins the server's thread (idempotent).
  void Stop();

  int Port() const;
  const std::string& Token() const;
  // http://127.0.0.1:PORT/?token=TOKEN
  std::string Url() const;

  struct Impl;  // public so the sessions in the server's file can reach it

 private:
  std::unique_ptr<Impl> impl_;
};

// Compares a token the client gave with ours without leaking, through the time
// it takes, how much of it matched.
bool SameToken(std::string_view given, std::string_view expected);

// The page itself (HTML with its script), served as it stands.
std::string_view WebPage();
// The language reference as the help page shows it: the whole HTML page.
std::string HelpPage();
