// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/browser/browser_transport.h"

#include <algorithm>

namespace quorvex {

BrowserTransport::BrowserTransport(Clock& clock, Pairing& pairing, PageAssets page,
                                   std::function<void(const std::string&)> diagnostic)
    : server_(clock, pairing, page, {}) {
  BrowserServerHooks hooks;
  hooks.lines = [this](std::string_view bytes) {
    if (phones_.empty() || phones_.back().ended) return;
    phones_.back().input.insert(phones_.back().input.end(), bytes.begin(), bytes.end());
  };
  hooks.phone_connected = [this](const std::string& address) {
    if (phones_.empty() || phones_.back().ended)
      phones_.push_back({next_id_++, address, {}, false});
    phones_.back().address = address;
  };
  hooks.phone_gone = [this] {
    if (!phones_.empty()) phones_.back().ended = true;
  };
  hooks.diagnostic = std::move(diagnostic);
  server_.SetHooks(std::move(hooks));
}

void BrowserTransport::AddWaits(std::vector<pollfd>& into) const {
  server_.AddDescriptors(into);
}

int64_t BrowserTransport::NextDeadlineUs() const {
  return server_.NextDeadline();
}

void BrowserTransport::Service(std::span<const pollfd> ready, int64_t) {
  server_.Service(ready);
}

std::vector<ConnectionId> BrowserTransport::Connections() const {
  std::vector<ConnectionId> ids;
  for (const Phone& phone : phones_) ids.push_back(phone.id);
  return ids;
}

std::string BrowserTransport::Label(ConnectionId id) const {
  const Phone* phone = Find(id);
  return phone ? phone->address : std::string();
}

std::vector<uint8_t> BrowserTransport::Take(ConnectionId id) {
  Phone* phone = Find(id);
  std::vector<uint8_t> taken;
  if (phone) taken.swap(phone->input);
  return taken;
}

bool BrowserTransport::Send(ConnectionId id, std::string_view bytes) {
  const Phone* phone = Find(id);
  if (!phone || phone->ended) return false;
  // The state and the mode's name are kept by the server, which tells them to every new link of
  // the phone (a screen turned on again) and to each answer of the fallback.
  constexpr std::string_view kState = "state ", kMode = "\nmode ";
  const size_t mode = bytes.find(kMode);
  if (bytes.starts_with(kState) && mode != std::string_view::npos) {
    const std::string_view state = bytes.substr(kState.size(), mode - kState.size());
    if (state == "paused" || state == "running") {
      server_.SetPhoneState(state == "paused", bytes.substr(mode + kMode.size()));
      return server_.PhoneConnected();
    }
  }
  return server_.SendToPhone(bytes);
}

std::optional<std::string> BrowserTransport::Ended(ConnectionId id) const {
  const Phone* phone = Find(id);
  if (phone && phone->ended) return std::string();
  return std::nullopt;
}

void BrowserTransport::Close(ConnectionId id) {
  const Phone* phone = Find(id);
  if (!phone) return;
  if (!phone->ended) server_.DisconnectPhone();
  std::erase_if(phones_, [id](const Phone& p) { return p.id == id; });
}

BrowserTransport::Phone* BrowserTransport::Find(ConnectionId id) {
  for (Phone& phone : phones_)
    if (phone.id == id) return &phone;
  return nullptr;
}

const BrowserTransport::Phone* BrowserTransport::Find(ConnectionId id) const {
  for (const Phone& phone : phones_)
    if (phone.id == id) return &phone;
  return nullptr;
}

}  // namespace quorvex
