#!/usr/bin/env python3
"""The emulated BBC micro:bit v2: MicroPython's WebAssembly port (board.mjs, run by Node.js) as
the board, joined by a relay to a pty in raw mode whose slave is the PC's serial port, as the
board's USB serial line joins it to the PC. The port is published as a symlink at --link; the
control channel is the Unix socket LINK.control; LINK.in.log holds every line the board received,
LINK.out.log all it printed, LINK.display.log every change of its display. Prints the link's path
once the board shows its first prompt, then relays until terminated.

While nobody holds the port's slave the master reads EIO: the relay then drops what the board
prints (nobody is listening on the link) and looks again every 20 ms.
"""

import argparse
import errno
import os
import pty
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import time
import tty

HERE = os.path.dirname(os.path.abspath(__file__))
PROMPT = b'>>> '
CLOSED_RETRY = 0.02
START_LIMIT = 30.0
THROTTLED_BACKLOG = 4096  # bytes held back toward a throttled port before the board must wait


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--link', required=True, help='path of the symlink to the port')
    parser.add_argument('--rate', type=float, default=50.0,
                        help="the accelerometer's data rate, measurements per second")
    parser.add_argument('--throttle-bytes-per-second', type=int, default=0, metavar='N',
                        help='send at most N bytes a second to the port, as a slow line does')
    parser.add_argument('--exit-with-parent', action='store_true',
                        help='stop when the process that started the board ends (for tests)')
    parser.add_argument('--node', default=shutil.which('node') or 'node')
    args = parser.parse_args()
    if args.rate <= 0:
        parser.error('--rate must be positive')
    if args.throttle_bytes_per_second < 0:
        parser.error('--throttle-bytes-per-second must not be negative')
    return args


def start_board(args, display_log, throttled):
    """The board process, with the relay's ends of its serial line and control channel."""
    line, board_line = socket.socketpair()
    control, board_control = socket.socketpair()
    if throttled:  # small buffers, so that a slow port soon holds the board up
        for end in (line, board_line):
            end.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, THROTTLED_BACKLOG)
            end.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, THROTTLED_BACKLOG)
    for end in (line, board_line, control, board_control):
        end.setblocking(False)
    fds = (board_line.fileno(), board_control.fileno())
    command = [args.node, os.path.join(HERE, 'board.mjs'),
               '--line-fd', str(fds[0]), '--control-fd', str(fds[1]),
               '--rate', str(args.rate), '--display-log', display_log]
    board = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=sys.stderr,
                             pass_fds=fds, start_new_session=True)
    board_line.close()
    board_control.close()
    return board, line, control


def open_port():
    master, slave = pty.openpty()
    tty.setraw(slave)  # kept while the master lives; echo here would loop the relay
    name = os.ttyname(slave)
    os.close(slave)
    os.set_blocking(master, False)
    return master, name


def listen(path):
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    server.listen(8)
    server.setblocking(False)
    return server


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


class Control:
    """The control channel: each line a client sends goes to the board numbered, and the board's
    reply with that number goes back to the client as one line."""

    def __init__(self, server, board):
        self.server = server
        self.board = board
        self.clients = {}  # fd: [socket, bytes received, bytes to send]
        self.waiting = {}  # command number: fd of the client that asked
        self.to_board = b''
        self.from_board = b''
        self.count = 0

    def fds(self):
        wanted = [(self.server.fileno(), select.POLLIN),
                  (self.board.fileno(), select.POLLIN | (select.POLLOUT if self.to_board else 0))]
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
                self.count += 1
                self.waiting[self.count] = fd
                self.to_board += b'%d %s\n' % (self.count, line.strip())
            if entry[2]:
                entry[2] = write_some(fd, entry[2])
        data = read_some(self.board.fileno())
        if data is None:
            raise SystemExit('the board closed its control channel')
        self.from_board += data
        *replies, self.from_board = self.from_board.split(b'\n')
        for reply in replies:
            number, _, text = reply.partition(b' ')
            entry = self.clients.get(self.waiting.pop(int(number), -1))
            if entry is not None:
                entry[2] += text + b'\n'
                entry[2] = write_some(entry[0].fileno(), entry[2])
        if self.to_board:
            self.to_board = write_some(self.board.fileno(), self.to_board)


def wait_ready(board, line, out_log):
    """Reads the board's start-up output until its first prompt; none of it goes to the link."""
    seen = b''
    deadline = time.monotonic() + START_LIMIT
    while not seen.endswith(PROMPT):
        if board.poll() is not None or time.monotonic() > deadline:
            return False
        select.select([line], [], [], 0.05)
        data = read_some(line.fileno())
        if data is None:
            return False
        seen += data
        out_log.add(data)
    return True


def relay(board, line, port_fd, control, throttle, in_log, out_log):
    line_fd = line.fileno()
    to_line = b''
    to_port = b''
    port_open = False
    next_look = 0.0
    while board.poll() is None:
        held_back = throttle.rate and len(to_port) >= THROTTLED_BACKLOG
        fds = [(line_fd, (0 if held_back else select.POLLIN) |
                (select.POLLOUT if to_line else 0))] + control.fds()
        if port_open:
            fds.append((port_fd, select.POLLIN | (select.POLLOUT if to_port else 0)))
        timeout = CLOSED_RETRY
        if throttle.rate and to_port:
            timeout = min(timeout, throttle.wait())
        poller = select.poll()
        for fd, events in fds:
            poller.register(fd, events)
        poller.poll(timeout * 1000)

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
        control.serve()


def exit_with_parent():
    import ctypes
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
    if os.getppid() == 1:
        raise SystemExit(0)


def main():
    args = parse_args()
    if args.exit_with_parent:
        exit_with_parent()
    if not os.path.exists(os.path.join(HERE, 'node_modules')):
        print('the board is not installed: run microbit/setup.sh', file=sys.stderr)
        return 1
    link = os.path.abspath(args.link)
    control_path = link + '.control'
    for path in (link, control_path):
        if os.path.lexists(path):
            os.unlink(path)
    in_log = LineLog(link + '.in.log', b'\r\n')  # the PC ends lines with CR, the board with CR LF
    out_log = LineLog(link + '.out.log', b'\n')
    open(link + '.display.log', 'w').close()
    throttle = Throttle(args.throttle_bytes_per_second)
    board, line, board_control = start_board(args, link + '.display.log', throttle.rate > 0)

    def stop(signum, frame):
        raise SystemExit(0)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    signal.signal(signal.SIGHUP, stop)
    try:
        if not wait_ready(board, line, out_log):
            print('the board did not start', file=sys.stderr)
            return 1
        control = Control(listen(control_path), board_control)
        port_fd, port_name = open_port()
        os.symlink(port_name, link)
        print(link, flush=True)
        relay(board, line, port_fd, control, throttle, in_log, out_log)
        return 0
    finally:
        if board.poll() is None:
            os.killpg(board.pid, signal.SIGKILL)
            board.wait()
        for path in (link, control_path):
            if os.path.lexists(path):
                os.unlink(path)


if __name__ == '__main__':
    sys.exit(main())
