#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The emulated BBC micro:bit (v2, or v1 with --model v1): MicroPython's WebAssembly port (board.mjs, run by Node.js) as
the board, joined by a relay to a pty in raw mode whose slave is the PC's serial port, as the
board's USB serial line joins it to the PC. The port is published as a symlink at --link; the
control channel is the Unix socket LINK.control; LINK.in.log holds every line the board received,
LINK.out.log all it printed, LINK.display.log every change of its display. Prints the link's path
once the board shows its first prompt, then relays until terminated.

While nobody holds the port's slave the master reads EIO: the relay then drops what the board
prints (nobody is listening on the link) and looks again every 20 ms.

The control command `reset` restarts the board behind the port, which stays open, as a real
board's target resets behind its USB serial chip: what the PC sends meanwhile is lost, and the
new board's banner and prompt go to the port.
"""

import os
import select
import shutil
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
V1_HEAP = 10240  # bytes a micro:bit v1's MicroPython has free at its prompt
sys.path.insert(0, os.path.join(HERE, os.pardir))
import device_link  # noqa: E402
from device_link import read_some, write_some  # noqa: E402


def parse_args():
    parser = device_link.argument_parser(__doc__, 'the board', 50.0,
                                         "the accelerometer's data rate, measurements per second",
                                         throttle=True)
    parser.add_argument('--node', default=shutil.which('node') or 'node')
    parser.add_argument('--model', choices=('v1', 'v2'), default='v2',
                        help='v1: the older board, without the touch logo, with little heap')
    parser.add_argument('--heap', type=int, metavar='BYTES',
                        help="the heap free at the prompt (v1: 10240, about a real v1's; "
                        'v2: no limit)')
    args = device_link.parse_args(parser)
    if args.heap is None:
        args.heap = V1_HEAP if args.model == 'v1' else 0
    if args.heap < 0:
        parser.error('--heap must not be negative')
    return args


def start_board(args, display_log, throttled):
    """The board process, with the relay's ends of its serial line and control channel."""
    line, board_line = socket.socketpair()
    control, board_control = socket.socketpair()
    if throttled:  # small buffers, so that a slow port soon holds the board up
        for end in (line, board_line):
            end.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, device_link.THROTTLED_BACKLOG)
            end.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, device_link.THROTTLED_BACKLOG)
    for end in (line, board_line, control, board_control):
        end.setblocking(False)
    fds = (board_line.fileno(), board_control.fileno())
    command = [args.node, os.path.join(HERE, 'board.mjs'),
               '--line-fd', str(fds[0]), '--control-fd', str(fds[1]),
               '--rate', str(args.rate), '--display-log', display_log,
               '--model', args.model, '--heap', str(args.heap)]
    board = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=sys.stderr,
                             pass_fds=fds, start_new_session=True)
    board_line.close()
    board_control.close()
    return board, line, control


class Control:
    """The control channel: each line a client sends goes to the board numbered, and the board's
    reply with that number goes back to the client as one line. `reset` is the relay's own: it
    ends the board, and main() starts it again and replies."""

    def __init__(self, path, board, board_control):
        self.clients = device_link.ControlServer(path, self.forward)
        self.process = board
        self.board = board_control
        self.waiting = {}  # command number: fd of the client that asked
        self.to_board = b''
        self.from_board = b''
        self.count = 0
        self.reset_by = None  # the client that asked for a reset, until the board is back

    def forward(self, client, line):
        if line.strip() == b'reset':
            self.reset_by = client
            device_link.end(self.process)
            return None
        self.count += 1
        self.waiting[self.count] = client
        self.to_board += b'%d %s\n' % (self.count, line.strip())

    def restarted(self, board, board_control):
        """The new board's; what the old one was asked is answered as lost."""
        for client in self.waiting.values():
            self.clients.reply(client, b'reset')
        self.waiting = {}
        self.to_board = b''
        self.from_board = b''
        self.process = board
        self.board = board_control
        self.clients.reply(self.reset_by, b'ok')
        self.reset_by = None

    def fds(self):
        return self.clients.fds() + [
            (self.board.fileno(), select.POLLIN | (select.POLLOUT if self.to_board else 0))]

    def serve(self):
        self.clients.serve()
        if self.reset_by is not None:
            return
        data = read_some(self.board.fileno())
        if data is None:
            raise SystemExit('the board closed its control channel')
        self.from_board += data
        *replies, self.from_board = self.from_board.split(b'\n')
        for reply in replies:
            number, _, text = reply.partition(b' ')
            self.clients.reply(self.waiting.pop(int(number), -1), text)
        if self.to_board:
            self.to_board = write_some(self.board.fileno(), self.to_board)


def boot_behind_port(board, line_fd, port_fd, out_log):
    """Waits for a restarted board's first prompt. Its start-up output goes to the port, as a
    real board's does after a reset; what the PC sends meanwhile is dropped, since a board that
    is starting reads nothing. False when the board did not start."""
    seen = b''
    deadline = time.monotonic() + device_link.START_LIMIT
    while not seen.endswith(device_link.PROMPT):
        if board.poll() is not None or time.monotonic() > deadline:
            return False
        select.select([line_fd], [], [], 0.02)
        read_some(port_fd)
        data = read_some(line_fd)
        if data is None:
            return False
        seen += data
        out_log.add(data)
    read_some(port_fd)
    try:
        write_some(port_fd, seen)
    except OSError:
        pass  # nobody holds the port: the banner goes nowhere, as on the real board
    return True


def main():
    args = parse_args()
    if not os.path.exists(os.path.join(HERE, 'node_modules')):
        print('the board is not installed: run emulators/microbit/setup.sh', file=sys.stderr)
        return 1
    link = device_link.Link(args.link)
    # the PC ends lines with CR, the board with CR LF
    in_log = device_link.LineLog(link.path + '.in.log', b'\r\n')
    out_log = device_link.LineLog(link.path + '.out.log', b'\n')
    open(link.path + '.display.log', 'w').close()
    throttle = device_link.Throttle(args.throttle_bytes_per_second)
    board, line, board_control = start_board(args, link.path + '.display.log', throttle.rate > 0)
    device_link.stop_on_signals()
    try:
        if not device_link.wait_ready(board, line.fileno(), out_log):
            print('the board did not start', file=sys.stderr)
            return 1
        control = Control(link.control, board, board_control)
        port_fd = link.publish()
        while True:
            device_link.relay(board, line.fileno(), port_fd, throttle, in_log, out_log, control)
            if control.reset_by is None:
                return 0
            line.close()
            board_control.close()
            board, line, board_control = start_board(args, link.path + '.display.log',
                                                     throttle.rate > 0)
            if not boot_behind_port(board, line.fileno(), port_fd, out_log):
                print('the board did not start again', file=sys.stderr)
                return 1
            control.restarted(board, board_control)
    finally:
        device_link.end(board)
        link.remove()


if __name__ == '__main__':
    sys.exit(main())
