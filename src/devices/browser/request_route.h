// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where a parsed request may go. The server answers one page, its two assets, one upgrade to a
// WebSocket and one POST path, nothing more. The page and its assets go to any request whose Host
// is a name the PC was paired under (the first load from the QR code carries no Origin and no
// credential: the token sits in the URL's fragment). The upgrade and the POST also need the Origin
// of exactly that host and a credential in a header, never in the URL; checking the credential is
// the pairing's work, not the route's.

#include <string>
#include <string_view>
#include <vector>

#include "devices/browser/request_head.h"

namespace quorvex {

inline constexpr std::string_view kPagePath = "/";
inline constexpr std::string_view kScriptPath = "/quorvex.js";
inline constexpr std::string_view kStylePath = "/quorvex.css";
inline constexpr std::string_view kLinkPath = "/link";
inline constexpr std::string_view kLinesPath = "/lines";
// The WebSocket subprotocol the page asks for beside its credential, and the one chosen.
inline constexpr std::string_view kLinkProtocol = "quorvex";
// The largest body the POST path takes: a batch of lines, as many as a WebSocket frame holds.
inline constexpr size_t kMaxLinesBody = 1024;

enum class RouteKind {
  kPage,
  kScript,
  kStyle,
  kUpgrade,
  kLines,
  kNotFound,
  kWrongHost,     // a name the PC was not paired under, as a rebinding attack would send
  kWrongOrigin,   // a page of another origin, or none, reaching for the link
  kBadUpgrade,    // an upgrade without a usable key, version or our subprotocol
  kBodyTooLarge,  // a POST without a length, or longer than kMaxLinesBody
};

struct Route {
  RouteKind kind = RouteKind::kNotFound;
  std::string credential;  // the upgrade's or the POST's pairing credential, as sent
};

// The host names (addresses or names) the server answers under, and its port.
struct ServedHosts {
  std::vector<std::string> names;
  unsigned port = 0;
};

Route RouteRequest(const RequestHead& head, const ServedHosts& hosts);

}  // namespace quorvex
