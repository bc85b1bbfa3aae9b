// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The phone's browser as a transport for the session controller: the browser server on the
// controller's poll(). The paired phone is one connection, labelled with its address, whose input
// is the plain stream's lines; it keeps its id while the phone replaces its own link (a screen
// turned off and on), and ends when the phone is gone. What the controller sends goes to the page
// as text lines.

#include <optional>
#include <string>
#include <vector>

#include "core/transport.h"
#include "devices/browser/browser_server.h"

namespace quorvex {

class BrowserTransport final : public Transport {
 public:
  // `diagnostic` hears the server's refusals (never a token or a secret); it may be empty.
  BrowserTransport(Clock& clock, Pairing& pairing, PageAssets page,
                   std::function<void(const std::string&)> diagnostic = {});

  BrowserServer& Server() { return server_; }

  void AddWaits(std::vector<pollfd>& into) const override;
  int64_t NextDeadlineUs() const override;
  void Service(std::span<const pollfd> ready, int64_t now_us) override;
  std::vector<ConnectionId> Connections() const override;
  std::string Label(ConnectionId id) const override;
  std::vector<uint8_t> Take(ConnectionId id) override;
  bool Send(ConnectionId id, std::string_view bytes) override;
  std::optional<std::string> Ended(ConnectionId id) const override;
  void Close(ConnectionId id) override;

 private:
  struct Phone {
    ConnectionId id = 0;
    std::string address;
    std::vector<uint8_t> input;
    bool ended = false;
  };
  Phone* Find(ConnectionId id);
  const Phone* Find(ConnectionId id) const;

  BrowserServer server_;
  std::vector<Phone> phones_;  // the live phone last; ended ones until the controller closes them
  ConnectionId next_id_ = 1;
};

}  // namespace quorvex
