#!/usr/bin/env python3
"""A plain-stream device: it prints the motion stream by itself, with nothing uploaded, as an
Arduino behind a Bluetooth serial module does. A pty in raw mode stands for the serial link; its
slave, the PC's port, is published as a symlink at --link. Prints the link's path once ready,
then streams until terminated.

The stream, in the phone's units: "a X Y Z\\r\\n" every 1/--rate seconds while the port is open
and streaming is on, "k"/"K" and one byte for a key going down/up. What the PC sends is logged to
LINK.in.log and otherwise ignored. The control channel is the Unix socket LINK.control; each line
is one command and gets one reply line:
  tilt X Y Z            constant samples
  circle R PERIOD_MS    X and Y go round a circle of radius R, Z stays 0
  rate HZ               samples per second
  press CODE            key line "k" and the code's byte (0 to 255)
  release CODE          key line "K" and the code's byte
  send TEXT             TEXT as it is, with \\r, \\n and \\xHH escapes (a pause notice:
                        send ?\\r\\n)
  stream on|off         samples flow, or the device falls silent
  ping                  pong
"""

import argparse
import errno
import math
import os
import pty
import select
import signal
import socket
import sys
import time
import tty

CLOSED_RETRY = 0.02


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--link', required=True, help='path of the symlink to the port')
    parser.add_argument('--rate', type=float, default=40.0, help='samples per second')
    parser.add_argument('--exit-with-parent', action='store_true',
                        help='stop when the process that started the device ends (for tests)')
    args = parser.parse_args()
    if args.rate <= 0:
        parser.error('--rate must be positive')
    return args


class Device:
    def __init__(self, rate):
        self.period = 1.0 / rate
        self.motion = ('tilt', (0, 0, 0))
        self.motion_start = time.monotonic()
        self.streaming = True
        self.pending = b''  # key lines and sent text, ahead of the next sample

    def sample(self):
        kind, value = self.motion
        if kind == 'tilt':
            x, y, z = value
        else:
            radius, period = value
            angle = 2 * math.pi * (time.monotonic() - self.motion_start) * 1000.0 / period
            x, y, z = int(radius * math.cos(angle)), int(radius * math.sin(angle)), 0
        return b'a %d %d %d\r\n' % (x, y, z)

    def command(self, line):
        words = line.split()
        if not words:
            return 'error empty command'
        name, args = words[0], words[1:]
        try:
            if name == 'tilt' and len(args) == 3:
                self.motion = ('tilt', tuple(int(word) for word in args))
            elif name == 'circle' and len(args) == 2 and float(args[1]) > 0:
                self.motion = ('circle', (float(args[0]), float(args[1])))
                self.motion_start = time.monotonic()
            elif name == 'rate' and len(args) == 1 and float(args[0]) > 0:
                self.period = 1.0 / float(args[0])
            elif name in ('press', 'release') and len(args) == 1:
                letter = b'k' if name == 'press' else b'K'
                self.pending += letter + bytes([int(args[0])]) + b'\r\n'
            elif name == 'send' and args:
                text = line.split(None, 1)[1]
                self.pending += text.encode('latin-1').decode('unicode_escape').encode('latin-1')
            elif name == 'stream' and args in (['on'], ['off']):
                self.streaming = args == ['on']
            elif name == 'ping':
                return 'pong'
            else:
                return 'error unknown command ' + line
        except (ValueError, UnicodeError) as error:
            return 'error ' + str(error)
        return 'ok'


def open_port():
    master, slave = pty.openpty()
    tty.setraw(slave)  # kept while the master lives
    name = os.ttyname(slave)
    os.close(slave)
    os.set_blocking(master, False)
    return master, name


def read_some(fd):
    """Bytes read, b'' when none are waiting, None when the other side is gone."""
    try:
        data = os.read(fd, 65536)
        return data if data else None
    except BlockingIOError:
        return b''
    except OSError as error:
        if error.errno == errno.EIO:
            return None
        raise


def run(device, port_fd, server, in_log):
    clients = {}  # fd: [socket, bytes received]
    port_open = False
    next_sample = time.monotonic()
    while True:
        fds = [server] + [entry[0] for entry in clients.values()]
        wait = max(0.0, min(next_sample - time.monotonic(), CLOSED_RETRY))
        if port_open:
            fds.append(port_fd)
        select.select(fds, [], [], wait)

        try:
            client, _ = server.accept()
            client.setblocking(False)
            clients[client.fileno()] = [client, b'']
        except BlockingIOError:
            pass
        for fd, entry in list(clients.items()):
            data = read_some(fd)
            if data is None:
                entry[0].close()
                del clients[fd]
                continue
            entry[1] += data
            *lines, entry[1] = entry[1].split(b'\n')
            for line in lines:
                entry[0].setblocking(True)
                entry[0].sendall(device.command(line.decode('utf-8', 'replace')).encode() + b'\n')
                entry[0].setblocking(False)

        data = read_some(port_fd)
        port_open = data is not None  # EIO: nobody holds the port
        if data:
            in_log.write(data)
        now = time.monotonic()
        out = device.pending
        device.pending = b''
        if now >= next_sample:
            next_sample = max(next_sample + device.period, now)
            if device.streaming:
                out += device.sample()
        if port_open and out:
            try:
                os.write(port_fd, out)
            except BlockingIOError:
                pass  # a PC that does not read loses samples, as over a radio link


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

    def stop(signum, frame):
        raise SystemExit(0)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    signal.signal(signal.SIGHUP, stop)
    try:
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        server.bind(control_path)
        server.listen(8)
        server.setblocking(False)
        port_fd, port_name = open_port()
        os.symlink(port_name, link)
        with open(link + '.in.log', 'wb', buffering=0) as in_log:
            print(link, flush=True)
            run(Device(args.rate), port_fd, server, in_log)
    finally:
        for path in (link, control_path):
            if os.path.lexists(path):
                os.unlink(path)


if __name__ == '__main__':
    sys.exit(main())
