#!/usr/bin/env python3
"""The emulated phone: a Python 2 console (jython) on a pty in cooked mode, joined by a relay to a
second pty in raw mode whose slave is the PC's serial port, as a Bluetooth link joins the phone to
the PC. The port is published as a symlink at --link; the control channel is the Unix socket
LINK.control; LINK.in.log holds every line the console received, LINK.out.log all it printed.
Prints the link's path once the console shows its first prompt, then relays until terminated.

While nobody holds the port's slave the master reads EIO: the relay then drops what the console
prints (nobody is listening on the link) and looks again every 20 ms.
"""

import argparse
import errno
import os
import pty
import re
import select
import signal
import subprocess
import sys
import time
import tty

HERE = os.path.dirname(os.path.abspath(__file__))
PROMPT = b'>>> '
CLOSED_RETRY = 0.02
START_LIMIT = 30.0
THROTTLED_BACKLOG = 4096  # bytes held back toward a throttled port before the console must wait


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--link', required=True, help='path of the symlink to the port')
    parser.add_argument('--rate', type=float, default=40.0, help='accelerometer samples per second')
    parser.add_argument('--throttle-bytes-per-second', type=int, default=0, metavar='N',
                        help='send at most N bytes a second to the port, as a slow line does')
    parser.add_argument('--exit-with-parent', action='store_true',
                        help='stop when the process that started the phone ends (for tests)')
    parser.add_argument('--jython-jar', default='/usr/share/java/jython.jar')
    parser.add_argument('--jython-home', default='/usr/share/jython')
    args = parser.parse_args()
    if args.rate <= 0:
        parser.error('--rate must be positive')
    if args.throttle_bytes_per_second < 0:
        parser.error('--throttle-bytes-per-second must not be negative')
    return args


def start_console(args, control_path):
    master, slave = pty.openpty()  # cooked mode with echo, as a terminal is
    command = ['java', '-XX:TieredStopAtLevel=1', '-Xshare:auto', '-jar', args.jython_jar,
               '-Dpython.home=' + args.jython_home,
               '-Dpython.console=org.python.core.PlainConsole',
               '-i', os.path.join(HERE, 'boot.py'), control_path, str(args.rate)]
    console = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=slave, close_fds=True,
                               start_new_session=True)
    os.close(slave)
    os.set_blocking(master, False)
    return console, master


def open_port():
    master, slave = pty.openpty()
    tty.setraw(slave)  # kept while the master lives; echo here would loop the relay
    name = os.ttyname(slave)
    os.close(slave)
    os.set_blocking(master, False)
    return master, name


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
    """Bytes read, b'' when none are waiting, None when the other side is gone (EIO)."""
    try:
        data = os.read(fd, 65536)
        return data if data else None
    except BlockingIOError:
        return b''
    except OSError as error:
        if error.errno == errno.EIO:
            return None
        raise


def write_some(fd, data):
    try:
        return data[os.write(fd, data):]
    except BlockingIOError:
        return data


def wait_ready(console, console_fd, out_log):
    """Reads the console's start-up output until its first prompt; none of it goes to the link."""
    seen = b''
    deadline = time.monotonic() + START_LIMIT
    while not seen.endswith(PROMPT):
        if console.poll() is not None or time.monotonic() > deadline:
            return False
        select.select([console_fd], [], [], 0.05)
        data = read_some(console_fd)
        if data is None:
            return False
        seen += data
        out_log.add(data)
    return True


def relay(console, console_fd, port_fd, throttle, in_log, out_log):
    to_console = b''
    to_port = b''
    port_open = False
    next_look = 0.0
    while console.poll() is None:
        held_back = throttle.rate and len(to_port) >= THROTTLED_BACKLOG
        fds = [(console_fd, (0 if held_back else select.POLLIN) |
                (select.POLLOUT if to_console else 0))]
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
            data = read_some(console_fd)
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
                to_console += data
                in_log.add(data)
        elif port_open:
            data = read_some(port_fd)
            if data is None:
                port_open = False  # the PC closed the port: what is on the way is lost
                to_port = b''
                next_look = time.monotonic() + CLOSED_RETRY
            else:
                to_console += data
                in_log.add(data)
        if to_port:
            if throttle.rate:
                allowed = throttle.allowance()
                rest = write_some(port_fd, to_port[:allowed])
                throttle.spend(min(allowed, len(to_port)) - len(rest))
                to_port = rest + to_port[allowed:]
            else:
                to_port = write_some(port_fd, to_port)
        if to_console:
            to_console = write_some(console_fd, to_console)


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
    link = os.path.abspath(args.link)
    control_path = link + '.control'
    for path in (link, control_path):
        if os.path.lexists(path):
            os.unlink(path)
    in_log = LineLog(link + '.in.log', b'\r\n')  # commands end with CR, the script's lines LF
    out_log = LineLog(link + '.out.log', b'\n')
    console, console_fd = start_console(args, control_path)

    def stop(signum, frame):
        raise SystemExit(0)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    signal.signal(signal.SIGHUP, stop)
    try:
        if not wait_ready(console, console_fd, out_log):
            print('the console did not start', file=sys.stderr)
            return 1
        port_fd, port_name = open_port()
        os.symlink(port_name, link)
        print(link, flush=True)
        relay(console, console_fd, port_fd, Throttle(args.throttle_bytes_per_second), in_log,
              out_log)
        return 0
    finally:
        if console.poll() is None:
            os.killpg(console.pid, signal.SIGKILL)
            console.wait()
        for path in (link, control_path):
            if os.path.lexists(path):
                os.unlink(path)


if __name__ == '__main__':
    sys.exit(main())
