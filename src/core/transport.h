// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A transport carries the bytes between the session controller and the devices it reaches: a
// serial port, or a listening socket and the connections it accepted. It never blocks and runs no
// thread of its own; the controller's thread drives it with the one poll() it sleeps in.
//
// Contract. Each turn of the controller's loop:
//   1. AddWaits() appends the descriptors to wait on now to the controller's poll list, each
//      with its poll() events (POLLOUT only while bytes wait to leave). They may change after
//      any other call.
//   2. NextDeadlineUs() says when Service is due although no descriptor is ready (a handshake's
//      limit, a keep-alive), on the Micros() scale of the controller's Clock; kNoDeadline: none.
//   3. The controller polls the descriptors beside its own, then calls Service once with the
//      entries that the last AddWaits() appended, in their order, each with the revents seen
//      (0 where nothing came, all 0 after a time-out or another descriptor's wake).
//   4. Service does all the work that needs no waiting: it reads what arrived into each
//      connection's input, sends what was queued, accepts and greets new connections, and notes
//      the connections that ended.
// A connection has an id that stays its own while it lives (ids are not reused while the
// transport lives). Its input is the device's byte stream, the wire lines as the device prints
// them, whatever framing the transport took off. Send queues and never blocks. A connection that
// ends by itself (hang-up, read error, a socket closed) stays listed, with its reason in Ended(),
// until the controller closes it; Close gives back whatever the transport changed (a port's
// terminal settings) and forgets the connection.

#include <poll.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"

namespace quorvex {

using ConnectionId = uint32_t;

struct Transport {
  virtual ~Transport() = default;

  // The list is the caller's, kept from turn to turn: a turn allocates nothing for it.
  virtual void AddWaits(std::vector<pollfd>& into) const = 0;
  virtual int64_t NextDeadlineUs() const = 0;
  // `ready` is what the last AddWaits() appended, with the revents; `now_us` is Micros().
  virtual void Service(std::span<const pollfd> ready, int64_t now_us) = 0;

  // The connections open now, oldest first.
  virtual std::vector<ConnectionId> Connections() const = 0;
  // What the user is shown for it: a port's path, a peer's address.
  virtual std::string Label(ConnectionId id) const = 0;
  // The bytes that arrived on it since the last Take, in order.
  virtual std::vector<uint8_t> Take(ConnectionId id) = 0;
  // Queues bytes to send; false, with nothing queued, when the connection is gone or has ended.
  virtual bool Send(ConnectionId id, std::string_view bytes) = 0;
  // Set once the connection ended by itself: the system's text, or empty for a hang-up.
  virtual std::optional<std::string> Ended(ConnectionId id) const = 0;
  virtual void Close(ConnectionId id) = 0;
};

}  // namespace quorvex
