// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/browser/browser_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "devices/browser/request_head.h"
#include "devices/browser/web_socket.h"

namespace quorvex {

struct BrowserServer::Connection {
  enum class Stage { kHandshake, kRequest, kAnswer, kLink };
  int fd = -1;
  std::string peer;
  // When the stage that the time limit covers began: the handshake and request from the accept,
  // the answer from when it was ready (a browser may open a socket long before its request).
  uint32_t since = 0;
  std::unique_ptr<TlsStream> tls;
  Stage stage = Stage::kHandshake;
  std::string in;   // the request's head and body so far
  std::string out;  // an answer's bytes still to write
  std::unique_ptr<WebSocket> link;
  bool phone = false;
  bool keep_alive = false;  // after its answer, the connection waits for the next request
  bool done = false;        // to be closed at the end of the round
};

namespace {

std::string ReasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 413:
      return "Content Too Large";
    case 421:
      return "Misdirected Request";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    default:
      return "Error";
  }
}

// The page's words for each refusal; the page shows them as they stand.
std::string_view Words(uint16_t code) {
  switch (code) {
    case kCloseOtherPhone:
      return "another phone is paired";
    case kCloseExpired:
      return "this code has expired: scan the new one";
    case kCloseWrongCode:
      return "this code is not valid: scan the code that the PC shows";
    case kCloseReplaced:
      return "this phone connected again";
    case kCloseWait:
      return "too many wrong codes: wait a moment";
    case kCloseDisconnected:
      return "disconnected on the PC";
    default:
      return "refused";
  }
}

std::string PeerAddress(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return text;
}

}  // namespace

BrowserServer::BrowserServer(Clock& clock, Pairing& pairing, PageAssets page,
                             BrowserServerHooks hooks)
    : clock_(clock), pairing_(pairing), page_(page), hooks_(std::move(hooks)) {}

BrowserServer::~BrowserServer() {
  Close();
}

std::string BrowserServer::Listen(const std::string& address, unsigned port, const TlsContext& tls,
                                  std::vector<std::string> host_names) {
  Close();
  sockaddr_in bound{};
  bound.sin_family = AF_INET;
  bound.sin_port = htons(static_cast<uint16_t>(port));
  if (inet_pton(AF_INET, address.c_str(), &bound.sin_addr) != 1)
    return "Not an address: " + address;
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return "Cannot listen: " + std::generic_category().message(errno);
  const int yes = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  socklen_t size = sizeof bound;
  if (bind(fd, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 || listen(fd, 8) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size) != 0) {
    const int error = errno;
    close(fd);
    return "Cannot listen on " + address + ":" + std::to_string(port) + ": " +
           std::generic_category().message(error);
  }
  listener_ = fd;
  tls_ = &tls;
  hosts_.names = std::move(host_names);
  hosts_.port = ntohs(bound.sin_port);
  return {};
}

void BrowserServer::Close() {
  const bool had_phone = PhoneConnected();
  for (auto& c : connections_) {
    if (c->link) {
      c->link->Close(kCloseDisconnected, Words(kCloseDisconnected));
      FlushLink(*c);
    }
    if (c->tls && c->stage != Connection::Stage::kHandshake) c->tls->Shutdown();
    close(c->fd);
  }
  connections_.clear();
  if (listener_ >= 0) close(listener_);
  listener_ = -1;
  fallback_phone_.clear();
  if (had_phone && hooks_.phone_gone) hooks_.phone_gone();
}

void BrowserServer::AddDescriptors(std::vector<pollfd>& fds) const {
  if (listener_ >= 0) fds.push_back({listener_, POLLIN, 0});
  for (const auto& c : connections_) {
    short events = POLLIN;
    if (c->stage == Connection::Stage::kHandshake && c->tls->WaitsFor())
      events = c->tls->WaitsFor();
    if (!c->out.empty() || (c->link && c->link->WantsWrite()) || c->tls->WaitsFor() == POLLOUT)
      events |= POLLOUT;
    fds.push_back({c->fd, events, 0});
  }
}

int64_t BrowserServer::NextDeadline() const {
  int64_t next = kNoDeadline;
  // Another device's stream wakes the controller for each sample: an idle server asks nothing.
  if (connections_.empty() && fallback_phone_.empty()) return next;
  const uint32_t now = clock_.Ticks();
  const int64_t now_us = clock_.Micros();
  for (const auto& c : connections_) {
    if (c->phone) continue;  // a refused link has the request's time to say goodbye
    const uint32_t spent = now - c->since;
    const uint32_t left = spent >= kRequestTimeMs ? 0 : kRequestTimeMs - spent;
    next = std::min(next, now_us + int64_t{left} * 1000);
  }
  if (!fallback_phone_.empty()) {
    const uint32_t spent = now - fallback_seen_;
    const uint32_t left = spent >= kFallbackSilenceMs ? 0 : kFallbackSilenceMs - spent;
    next = std::min(next, now_us + int64_t{left} * 1000);
  }
  return next;
}

void BrowserServer::Service(std::span<const pollfd> fds) {
  for (const pollfd& p : fds) {
    if (!p.revents) continue;
    if (p.fd == listener_ && listener_ >= 0) {
      Accept();
      continue;
    }
    for (auto& c : connections_)
      if (c->fd == p.fd && !c->done) Serve(*c, p.revents);
  }
  if (connections_.empty() && fallback_phone_.empty()) return;
  const uint32_t now = clock_.Ticks();
  for (auto& c : connections_)
    if (!c->phone && now - c->since >= kRequestTimeMs) c->done = true;
  if (!fallback_phone_.empty() && now - fallback_seen_ >= kFallbackSilenceMs) {
    fallback_phone_.clear();
    if (!PhoneConnected() && hooks_.phone_gone) hooks_.phone_gone();
  }
  for (auto it = connections_.begin(); it != connections_.end();) {
    if (!(*it)->done) {
      ++it;
      continue;
    }
    const bool phone = (*it)->phone;
    End(**it);
    it = connections_.erase(it);
    if (phone && !PhoneConnected() && hooks_.phone_gone) hooks_.phone_gone();
  }
}

void BrowserServer::Accept() {
  for (;;) {
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    const int fd =
        accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;  // EAGAIN: all taken; anything else: the next poll() tells again
    if (connections_.size() >= kMaxConnections) {
      close(fd);
      continue;
    }
    const int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    c->peer = PeerAddress(peer);
    c->since = clock_.Ticks();
    c->tls = std::make_unique<TlsStream>(*tls_, fd);
    connections_.push_back(std::move(c));
    Serve(*connections_.back(), POLLIN);
  }
}

void BrowserServer::Serve(Connection& c, short revents) {
  if (c.stage == Connection::Stage::kHandshake) {
    const TlsStep step = c.tls->Handshake();
    if (step == TlsStep::kFailed) {
      c.done = true;
      return;
    }
    if (step != TlsStep::kDone) return;
    c.stage = Connection::Stage::kRequest;
  }
  if (c.stage == Connection::Stage::kRequest) ReadRequest(c);
  if (c.stage == Connection::Stage::kAnswer) WriteOut(c);
  // A kept connection may hold its next request already.
  if (c.stage == Connection::Stage::kRequest && !c.done && !c.in.empty()) ReadRequest(c);
  if (c.stage == Connection::Stage::kLink && !c.done && c.link) {
    bool open = true;
    if (revents & (POLLIN | POLLHUP | POLLERR)) open = c.link->Receive();
    FlushLink(c);
    if (!open && c.out.empty() && !c.link->WantsWrite()) c.done = true;
  }
}

void BrowserServer::ReadRequest(Connection& c) {
  uint8_t buffer[4096];
  for (;;) {
    const ssize_t n = c.tls->Read(buffer, sizeof buffer);
    if (n == kStreamWouldBlock) break;
    if (n <= 0) {
      c.done = true;
      return;
    }
    c.in.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
    if (c.in.size() > kMaxRequestHead + kMaxLinesBody) break;
  }
  const HeadResult head = ParseRequestHead(c.in);
  switch (head.status) {
    case HeadStatus::kIncomplete:
      return;
    case HeadStatus::kTooLarge:
      return Answer(c, 431, "text/plain", "request head too large");
    case HeadStatus::kMalformed:
      return Answer(c, 400, "text/plain", "bad request");
    case HeadStatus::kComplete:
      break;
  }
  const Route route = RouteRequest(head.head, hosts_);
  switch (route.kind) {
    case RouteKind::kPage:
      return Answer(c, 200, "text/html; charset=utf-8", page_.html);
    case RouteKind::kScript:
      return Answer(c, 200, "text/javascript; charset=utf-8", page_.script);
    case RouteKind::kStyle:
      return Answer(c, 200, "text/css; charset=utf-8", page_.style);
    case RouteKind::kNotFound:
      return Answer(c, 404, "text/plain", "not found");
    case RouteKind::kWrongHost:
      Tell("Refused a request for another name from " + c.peer);
      return Answer(c, 421, "text/plain", "this server does not answer for that name");
    case RouteKind::kWrongOrigin:
      Tell("Refused a page of another origin at " + c.peer);
      return Answer(c, 403, "text/plain", "a page of another origin");
    case RouteKind::kBadUpgrade:
      return Answer(c, 400, "text/plain", "bad upgrade");
    case RouteKind::kBodyTooLarge:
      return Answer(c, 413, "text/plain", "too many lines at once");
    case RouteKind::kUpgrade: {
      c.in.erase(0, head.length);
      std::string answer =
          "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
          "Sec-WebSocket-Accept: " +
          WebSocketAccept(head.head.websocket_key) +
          "\r\nSec-WebSocket-Protocol: " + std::string(kLinkProtocol) + "\r\n\r\n";
      c.out = std::move(answer);
      c.stage = Connection::Stage::kLink;
      // The page sends nothing before the answer, so nothing after the head is lost here.
      c.link = std::make_unique<WebSocket>(*c.tls, [this, &c](std::string_view message) {
        if (c.phone && hooks_.lines) hooks_.lines(message);
      });
      return Upgrade(c, route.credential);
    }
    case RouteKind::kLines: {
      const size_t length = *head.head.content_length;
      if (c.in.size() < head.length + length) return;  // the rest of the body is on its way
      const std::string lines = c.in.substr(head.length, length);
      c.in.erase(0, head.length + length);
      uint16_t code = 0;
      std::string words, secret;
      if (!Admit(c, route.credential, code, words, secret))
        return Answer(c, code == kCloseWait ? 429 : 403, "text/plain", words);
      const bool was_connected = PhoneConnected();
      if (fallback_phone_.empty() || fallback_phone_ != c.peer) {
        // A link of the same phone, or a fallback from elsewhere, gives way to this one.
        for (auto& other : connections_)
          if (other->phone && other.get() != &c) {
            other->link->Close(kCloseReplaced, Words(kCloseReplaced));
            FlushLink(*other);
            other->phone = false;
            other->done = true;
          }
      }
      fallback_phone_ = c.peer;
      fallback_seen_ = clock_.Ticks();
      if (!was_connected && hooks_.phone_connected) hooks_.phone_connected(c.peer);
      if (hooks_.lines && !lines.empty()) hooks_.lines(lines);
      std::string body = secret.empty() ? "" : "secret " + secret + "\n";
      body += StateText() + "\n" + fallback_text_;
      fallback_text_.clear();
      // The fallback's requests come ten a second: one connection serves them all, so that the
      // browser needs no new connection (and the limit no new place) for each.
      c.keep_alive = true;
      return Answer(c, 200, "text/plain; charset=utf-8", body);
    }
  }
}

bool BrowserServer::Admit(Connection& c, const std::string& credential, uint16_t& code,
                          std::string& words, std::string& secret) {
  const uint32_t now = clock_.Ticks();
  if (backoff_.Wait(c.peer, now) > 0) {
    code = kCloseWait;
  } else {
    AdmissionResult result = credential.empty() ? AdmissionResult{} : pairing_.Admit(credential);
    switch (result.admission) {
      case Admission::kNewPhone:
        secret = std::move(result.secret);
        [[fallthrough]];
      case Admission::kKnownPhone:
        backoff_.Succeeded(c.peer);
        return true;
      case Admission::kOtherPhone:
        code = kCloseOtherPhone;
        break;
      case Admission::kExpired:
        code = kCloseExpired;
        break;
      case Admission::kRefused:
        code = kCloseWrongCode;
        if (!pairing_.SaveError().empty()) Tell(pairing_.SaveError());
        // A page opened without any code is no guess; only a wrong code is held back.
        if (!credential.empty()) backoff_.Failed(c.peer, now);
        break;
    }
  }
  words = Words(code);
  Tell("Refused the phone's browser at " + c.peer + ": " + words);
  return false;
}

void BrowserServer::Upgrade(Connection& c, const std::string& credential) {
  uint16_t code = 0;
  std::string words, secret;
  if (!Admit(c, credential, code, words, secret)) {
    c.link->Close(code, words);
    FlushLink(c);
    return;
  }
  BecomePhone(c);
  if (!secret.empty()) c.link->SendText("secret " + secret);
  c.link->SendText(StateText());
  FlushLink(c);
}

void BrowserServer::BecomePhone(Connection& c) {
  for (auto& other : connections_) {
    if (!other->phone || other.get() == &c) continue;
    other->link->Close(kCloseReplaced, Words(kCloseReplaced));
    FlushLink(*other);
    other->phone = false;
    other->done = true;
  }
  fallback_phone_.clear();
  c.phone = true;
  // Told again for a phone that replaced its own link: it may come from a new address.
  if (hooks_.phone_connected) hooks_.phone_connected(c.peer);
}

void BrowserServer::Answer(Connection& c, int status, std::string_view type,
                           std::string_view body) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status) + "\r\n";
  out += "Content-Type: " + std::string(type) + "\r\n";
  out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  // The page asks nothing of any other origin, and no other origin may frame it.
  out +=
      "Content-Security-Policy: default-src 'none'; script-src 'self'; style-src 'self'; "
      "connect-src 'self'; img-src 'self'; frame-ancestors 'none'; base-uri 'none'; "
      "form-action 'none'\r\n"
      "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n"
      "Referrer-Policy: no-referrer\r\n";
  out += c.keep_alive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
  out += body;
  c.out = std::move(out);
  c.stage = Connection::Stage::kAnswer;
  c.since = clock_.Ticks();
  WriteOut(c);
}

void BrowserServer::WriteOut(Connection& c) {
  while (!c.out.empty()) {
    const ssize_t n = c.tls->Write(reinterpret_cast<const uint8_t*>(c.out.data()), c.out.size());
    if (n == kStreamWouldBlock) return;
    if (n <= 0) {
      c.done = true;
      return;
    }
    c.out.erase(0, static_cast<size_t>(n));
  }
  if (c.stage != Connection::Stage::kAnswer) return;
  if (!c.keep_alive) {
    c.done = true;
    return;
  }
  c.keep_alive = false;
  c.stage = Connection::Stage::kRequest;
  c.since = clock_.Ticks();
}

void BrowserServer::FlushLink(Connection& c) {
  WriteOut(c);  // the upgrade's answer goes before any frame
  if (c.out.empty() && c.link && !c.link->Flush()) c.done = true;
}

void BrowserServer::End(Connection& c) {
  if (c.stage != Connection::Stage::kHandshake) c.tls->Shutdown();
  c.link.reset();
  c.tls.reset();
  close(c.fd);
}

void BrowserServer::Tell(const std::string& text) {
  if (hooks_.diagnostic) hooks_.diagnostic(text);
}

std::string BrowserServer::StateText() const {
  return std::string("state ") + (paused_ ? "paused" : "running") + "\nmode " + mode_name_;
}

void BrowserServer::SetPhoneState(bool paused, std::string_view mode_name) {
  paused_ = paused;
  mode_name_ = mode_name;
  for (auto& c : connections_)
    if (c->phone) {
      c->link->SendText(StateText());
      FlushLink(*c);
    }
}

bool BrowserServer::SendToPhone(std::string_view text) {
  if (!fallback_phone_.empty()) {
    fallback_text_ += text;
    if (!fallback_text_.empty() && fallback_text_.back() != '\n') fallback_text_ += '\n';
    return true;
  }
  for (auto& c : connections_)
    if (c->phone) {
      c->link->SendText(text);
      FlushLink(*c);
      return true;
    }
  return false;
}

void BrowserServer::DisconnectPhone() {
  const bool had = PhoneConnected();
  for (auto& c : connections_)
    if (c->phone) {
      c->link->Close(kCloseDisconnected, Words(kCloseDisconnected));
      FlushLink(*c);
      c->phone = false;
      c->done = true;
    }
  fallback_phone_.clear();
  fallback_text_.clear();
  if (had && hooks_.phone_gone) hooks_.phone_gone();
}

bool BrowserServer::PhoneConnected() const {
  if (!fallback_phone_.empty()) return true;
  return std::any_of(connections_.begin(), connections_.end(),
                     [](const auto& c) { return c->phone; });
}

}  // namespace quorvex
