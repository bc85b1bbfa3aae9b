// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as the head of a request from the network, parsed and routed: no crash, no
// read past the input, a complete head never longer than the limit or than the input, and no
// credential handed on for anything but the upgrade and the POST.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "devices/browser/request_route.h"

using namespace quorvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const HeadResult result = ParseRequestHead(bytes);
  if (result.status != HeadStatus::kComplete) return 0;
  if (result.length > size || result.length > kMaxRequestHead) std::abort();
  if (bytes.substr(result.length - 4, 4) != "\r\n\r\n") std::abort();
  const ServedHosts hosts{{"127.0.0.7", "desk.local"}, 48620};
  const Route route = RouteRequest(result.head, hosts);
  if (!route.credential.empty() && route.kind != RouteKind::kUpgrade &&
      route.kind != RouteKind::kLines)
    std::abort();
  return 0;
}
