// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The server that the phone's browser talks to: HTTPS for the page and its two assets, then a
// WebSocket that carries the plain stream's lines, or the same lines in POST requests where the
// WebSocket cannot open. It runs on its owner's poll(): the owner adds the server's descriptors to
// its own, and hands back what poll() reported; the server's only deadline is the 5 s that a
// connection has to finish its TLS handshake and its request, so a paired phone whose page is
// hidden wakes nothing.
//
// One phone at a time. The same phone reconnecting (its secret) replaces its old link at once: a
// phone drops its socket whenever its screen turns off, and the old socket may linger unseen.
// At most kMaxConnections at once; the next is closed as soon as it is accepted. A wrong
// credential holds its address back (AddressBackoff). A refused link is told why in words, in the
// close frame's reason (or the POST's answer), for the page to show. Nothing that arrives is run:
// the lines go to the stream reader, which knows samples and keys only.

#include <poll.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "devices/browser/address_backoff.h"
#include "devices/browser/pairing.h"
#include "devices/browser/request_route.h"
#include "devices/browser/tls_stream.h"

namespace quorvex {

inline constexpr size_t kMaxConnections = 4;
inline constexpr uint32_t kRequestTimeMs = 5000;
// The fallback's phone counts as gone after this long without a POST.
inline constexpr uint32_t kFallbackSilenceMs = 5000;

// Close codes of a refused or ended link, with the words the page shows.
inline constexpr uint16_t kCloseOtherPhone = 4001;  // "another phone is paired"
inline constexpr uint16_t kCloseExpired = 4002;     // "this code has expired: scan the new one"
inline constexpr uint16_t kCloseWrongCode = 4003;
inline constexpr uint16_t kCloseReplaced = 4004;
inline constexpr uint16_t kCloseWait = 4005;
inline constexpr uint16_t kCloseDisconnected = 4006;

// The page, served from the program itself.
struct PageAssets {
  std::string_view html;
  std::string_view script;
  std::string_view style;
};

struct BrowserServerHooks {
  // Bytes of the plain stream's lines from the paired phone, in order.
  std::function<void(std::string_view bytes)> lines;
  // The paired phone's link opened, from `address`; it ended.
  std::function<void(const std::string& address)> phone_connected;
  std::function<void()> phone_gone;
  // Something the user may want to know: never a token or a secret.
  std::function<void(const std::string&)> diagnostic;
};

class BrowserServer {
 public:
  BrowserServer(Clock& clock, Pairing& pairing, PageAssets page, BrowserServerHooks hooks);
  ~BrowserServer();
  BrowserServer(const BrowserServer&) = delete;
  BrowserServer& operator=(const BrowserServer&) = delete;

  // Replaces the hooks: for an owner that is made around the server.
  void SetHooks(BrowserServerHooks hooks) { hooks_ = std::move(hooks); }
  // Listens on `address`:`port` (port 0: any free one) with `tls`, answering for `hosts` (the
  // port in it is set to the one bound). The error text, or empty.
  std::string Listen(const std::string& address, unsigned port, const TlsContext& tls,
                     std::vector<std::string> host_names);
  // Stops listening and ends every connection.
  void Close();
  bool Listening() const { return listener_ >= 0; }
  unsigned Port() const { return hosts_.port; }

  // Appends the descriptors to wait on, each with its events.
  void AddDescriptors(std::vector<pollfd>& fds) const;
  // The next deadline in µs of the clock, kNoDeadline when none.
  int64_t NextDeadline() const;
  // Serves what poll() reported for the server's descriptors among `fds`, and the deadlines due.
  void Service(std::span<const pollfd> fds);

  // What the page shows: "paused" or "running", and the mode's name; sent now and on each link.
  void SetPhoneState(bool paused, std::string_view mode_name);
  // Sends text lines to the paired phone's page (by the fallback: with its next answer); false when
  // no phone is connected.
  bool SendToPhone(std::string_view text);
  // Ends the paired phone's link ("Disconnect"); the phone may come back with its secret.
  void DisconnectPhone();
  bool PhoneConnected() const;
  size_t Connections() const { return connections_.size(); }

 private:
  struct Connection;
  void Accept();
  void Serve(Connection& c, short revents);
  void ReadRequest(Connection& c);
  void Answer(Connection& c, int status, std::string_view type, std::string_view body);
  void Upgrade(Connection& c, const std::string& credential);
  void TakeLines(Connection& c);
  // Judges a credential; on a refusal fills the code and words.
  bool Admit(Connection& c, const std::string& credential, uint16_t& code, std::string& words,
             std::string& secret);
  void BecomePhone(Connection& c);
  void WriteOut(Connection& c);
  void FlushLink(Connection& c);
  void End(Connection& c);
  std::string StateText() const;
  void Tell(const std::string& text);

  Clock& clock_;
  Pairing& pairing_;
  PageAssets page_;
  BrowserServerHooks hooks_;
  const TlsContext* tls_ = nullptr;
  int listener_ = -1;
  ServedHosts hosts_;
  std::vector<std::unique_ptr<Connection>> connections_;
  AddressBackoff backoff_;
  bool paused_ = true;
  std::string mode_name_;
  // The fallback's phone: its address and its last POST, while it counts as connected.
  std::string fallback_phone_;
  uint32_t fallback_seen_ = 0;
  std::string fallback_text_;  // lines for the fallback's next answer
};

}  // namespace quorvex
