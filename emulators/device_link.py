# SPDX-License-Identifier: GPL-3.0-or-later
"""What the emulated devices share: the command line they all take, the link (a pty in raw mode
whose slave, the PC's port, is published as a symlink, with the control socket LINK.control
beside it), the control channel's clients, the logs, and the relay between a device's own line
and the port.

While nobody holds the port's slave the master reads EIO: the relay then drops what the device
prints (nobody is listening on the link) and looks again every 20 ms.
"""

import argparse
import errno
import os
import pty
import re
import select
import signal
import socket
import time
import tty

PROMPT = b'>>> '
CLOSED_RETRY = 0.02
START_LIMIT = 30.0
THROTTLED_BACKLOG = 4096  # bytes held back toward a throttled port before the device must wait


def argument_parser(description, device, rate, rate_help, throttle):
    """--link, --rate, --throttle-bytes-per-second (when `throttle`) and --exit-with-parent; the
    caller adds its own options after them."""
    parser = argparse.ArgumentParser(description=description.splitlines()[0])
    parser.add_argument('--link', required=True, help='path of the symlink to the port')
    parser.add_argument('--rate', type=float, default=rate, help=rate_help)
    if throttle:
        parser.add_argument('--throttle-bytes-per-second', type=int, default=0, metavar='N',
                            help='send at most N bytes a second to the port, as a slow line does')
    parser.add_argument('--exit-with-parent', action='store_true',
                        help='stop when the process that started %s ends (for tests)' % device)
    return parser


def parse_args(parser):
    """The arguments, checked; with --exit-with-parent the device ends with its parent from here
    on."""
    args = parser.parse_args()
    if args.rate <= 0:
        parser.error('--rate must be positive')
    if getattr(args, 'throttle_bytes_per_second', 0) < 0:
        parser.error('--throttle-bytes-per-second must not be negative')
    if args.exit_with_parent:
        exit_with_parent()
    return args


def exit_with_parent():
    import ctypes
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
    if os.getppid() == 1:
        raise SystemExit(0)


def stop_on_signals():
    """SIGTERM, SIGINT and SIGHUP end the device through its `finally`, which cleans up."""

    def stop(signum, frame):
        raise SystemExit(0)

    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, stop)


class Link:
    """The port's symlink at `path` and the control socket beside it; what a previous run left
    there goes at the start."""

    def __init__(self, path):
        self.path = os.path.abspath(path)
        self.control = self.path + '.control'
        self.remove()

    def publish(self):
        """Opens the port, links it and prints the link's path: the device is ready. Returns the
        port's master."""
        port_fd, name = open_port()
        os.symlink(name, self.path)
        print(self.path, flush=True)
        return port_fd

    def remove(self):
        for path in (self.path, self.control):
            if os.path.lexists(path):
                os.unlink(path)


def open_port():
    master, slave = pty.openpty()
    tty.setraw(slave)  # kept while the master lives; echo here would loop the relay
    name = os.ttyname(slave)
    os.close(slave)
    os.set_blocking(master, False)
    return master, name


def end(process):
    """Kills a device process started in a session of its own, with all it started."""
    if process.poll() is None:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()


class LineLog:
    """Writes what passes one way, one line of the log per line passed, with the line's end and
    every other control byte escaped (a CR shows as \\r). `ends` are the bytes that end a line."""

    def __init__(self, path, ends):
        self.file = open(path, 'w', buffering=1, encoding='utf-8')
        self.pending = b''
        self.ends = re.compile(b'(?<=[' + re.escape(ends) + b'])')

    def add(self, data):
        *lines, self.pending = self.ends.split(self.pending + data)
        for line in lines:
            text = line.rstrip(b'\n').decode('latin-1').encode('unicode_escape').decode('ascii')
            self.file.write(text + '\n')


class Throttle:
    """How many bytes may go to the port now, at `rate` bytes a second (0: no limit)."""

    def __init__(self, rate):
        self.rate = rate
        self.budget = 0.0
        self.last = time.monotonic()

    def allowance(self):
        now = time.monotonic()
        self.budget = min(self.budget + (now - self.last) * self.rate, max(1.0, self.rate / 50))
        self.last = now
        return int(self.budget)

    def spend(self, count):
        self.budget -= count

    def wait(self):
        """Seconds until the next byte may go."""
        return max(0.0, (1.0 - self.budget) / self.rate)


def read_some(fd):
    """Bytes read, b'' when none are waiting, None when the other side is gone (EIO, EOF)."""
    try:
        data = os.read(fd, 65536)
        return data if data else None
    except BlockingIOError:
        return b''
    except OSError as error:
        if error.errno in (errno.EIO, errno.ECONNRESET):
            return None
        raise


def write_some(fd, data):
    try:
        return data[os.write(fd, data):]
    except BlockingIOError:
        return data


def poll(fds, timeout):
    """Waits up to `timeout` seconds for one of `fds`, pairs of an fd and its poll events."""
    poller = select.poll()
    for fd, events in fds:
        poller.register(fd, events)
    poller.poll(timeout * 1000)


class ControlServer:
    """The control channel's Unix socket: a client sends one command a line and gets one reply
    line each. `on_command(client, line)` takes each line and returns its reply, or None when the
    reply comes later, through reply()."""

    def __init__(self, path, on_command):
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(path)
        self.server.listen(8)
        self.server.setblocking(False)
        self.on_command = on_command
        self.clients = {}  # fd: [socket, bytes received, bytes to send]

    def fds(self):
        wanted = [(self.server.fileno(), select.POLLIN)]
        for fd, (_, _, out) in self.clients.items():
            wanted.append((fd, select.POLLIN | (select.POLLOUT if out else 0)))
        return wanted

    def serve(self):
        try:
            client, _ = self.server.accept()
            client.setblocking(False)
            self.clients[client.fileno()] = [client, b'', b'']
        except BlockingIOError:
            pass
        for fd, entry in list(self.clients.items()):
            data = read_some(fd)
            if data is None:
                entry[0].close()
                del self.clients[fd]
                continue
            entry[1] += data
            *lines, entry[1] = entry[1].split(b'\n')
            for line in lines:
                reply = self.on_command(fd, line)
                if reply is not None:
                    entry[2] += reply + b'\n'
            if entry[2]:
                entry[2] = write_some(fd, entry[2])

    def reply(self, client, text):
        """Sends `text` and a line end to `client`, unless it has gone meanwhile."""
        entry = self.clients.get(client)
        if entry is not None:
            entry[2] = write_some(client, entry[2] + text + b'\n')


def wait_ready(process, fd, out_log):
    """Reads the device's start-up output until its first prompt; none of it goes to the link."""
    seen = b''
    deadline = time.monotonic() + START_LIMIT
    while not seen.endswith(PROMPT):
        if process.poll() is not None or time.monotonic() > deadline:
            return False
        select.select([fd], [], [], 0.05)
        data = read_some(fd)
        if data is None:
            return False
        seen += data
        out_log.add(data)
    return True


def relay(process, line_fd, port_fd, throttle, in_log, out_log, control=None):
    """Carries bytes between the device's line and the port while `process` runs; `control`, when
    given, is served on each round (its fds() and serve())."""
    to_line = b''
    to_port = b''
    port_open = False
    next_look = 0.0
    while process.poll() is None:
        held_back = throttle.rate and len(to_port) >= THROTTLED_BACKLOG
        fds = [(line_fd, (0 if held_back else select.POLLIN) |
                (select.POLLOUT if to_line else 0))]
        if control is not None:
            fds += control.fds()
        if port_open:
            fds.append((port_fd, select.POLLIN | (select.POLLOUT if to_port else 0)))
        timeout = CLOSED_RETRY
        if throttle.rate and to_port:
            timeout = min(timeout, throttle.wait())
        poll(fds, timeout)

        if not held_back:
            data = read_some(line_fd)
            if data is None:
                break
            out_log.add(data)
            if port_open:
                to_port += data
        if not port_open and time.monotonic() >= next_look:
            data = read_some(port_fd)
            if data is None:
                next_look = time.monotonic() + CLOSED_RETRY
            else:
                port_open = True
                to_line += data
                in_log.add(data)
        elif port_open:
            data = read_some(port_fd)
            if data is None:
                port_open = False  # the PC closed the port: what is on the way is lost
                to_port = b''
                next_look = time.monotonic() + CLOSED_RETRY
            else:
                to_line += data
                in_log.add(data)
        if to_port:
            if throttle.rate:
                allowed = throttle.allowance()
                rest = write_some(port_fd, to_port[:allowed])
                throttle.spend(min(allowed, len(to_port)) - len(rest))
                to_port = rest + to_port[allowed:]
            else:
                to_port = write_some(port_fd, to_port)
        if to_line:
            to_line = write_some(line_fd, to_line)
        if control is not None:
            control.serve()
