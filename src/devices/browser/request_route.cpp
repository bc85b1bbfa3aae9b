// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/browser/request_route.h"

#include <algorithm>
#include <cctype>

namespace quorvex {
namespace {

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The Host field names this server: one of its names and its port (the port may be left out
// only where it is HTTPS's own, 443).
bool IsServedHost(std::string_view host, const ServedHosts& hosts) {
  std::string_view name = host;
  std::string port = "443";
  const size_t colon = host.rfind(':');
  if (colon != std::string_view::npos && host.find(']', colon) == std::string_view::npos) {
    name = host.substr(0, colon);
    port = host.substr(colon + 1);
  }
  if (port != std::to_string(hosts.port)) return false;
  return std::any_of(hosts.names.begin(), hosts.names.end(),
                     [&](const std::string& served) { return SameText(name, served); });
}

// The credential offered beside our subprotocol: "quorvex, KEY".
std::string CredentialFromProtocols(std::string_view list, bool& has_protocol) {
  std::string credential;
  while (!list.empty()) {
    const size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (item == kLinkProtocol)
      has_protocol = true;
    else if (credential.empty())
      credential = item;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return credential;
}

}  // namespace

Route RouteRequest(const RequestHead& head, const ServedHosts& hosts) {
  Route route;
  if (!IsServedHost(head.host, hosts)) {
    route.kind = RouteKind::kWrongHost;
    return route;
  }
  const bool get = head.method == "GET";
  const bool same_origin = head.origin && SameText(*head.origin, "https://" + head.host);
  if (get && head.target == kPagePath) {
    route.kind = RouteKind::kPage;
  } else if (get && head.target == kScriptPath) {
    route.kind = RouteKind::kScript;
  } else if (get && head.target == kStylePath) {
    route.kind = RouteKind::kStyle;
  } else if (get && head.target == kLinkPath && head.upgrade) {
    bool has_protocol = false;
    route.credential = CredentialFromProtocols(head.websocket_protocols, has_protocol);
    if (!same_origin) {
      route.kind = RouteKind::kWrongOrigin;
    } else if (head.websocket_key.empty() || head.websocket_version != "13" || !has_protocol) {
      route.kind = RouteKind::kBadUpgrade;
    } else {
      // Offered extensions (browsers always offer compression) are simply not accepted: the
      // answer names none, and a frame that claims one is a protocol error.
      route.kind = RouteKind::kUpgrade;
    }
  } else if (head.method == "POST" && head.target == kLinesPath) {
    route.credential = head.pairing_key;
    if (!same_origin)
      route.kind = RouteKind::kWrongOrigin;
    else if (!head.content_length || *head.content_length > kMaxLinesBody)
      route.kind = RouteKind::kBodyTooLarge;
    else
      route.kind = RouteKind::kLines;
  }
  if (route.kind != RouteKind::kUpgrade && route.kind != RouteKind::kLines)
    route.credential.clear();
  return route;
}

}  // namespace quorvex
