#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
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

import math
import os
import select
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, os.pardir))
import device_link  # noqa: E402


def parse_args():
    parser = device_link.argument_parser(__doc__, 'the device', 40.0, 'samples per second',
                                         throttle=False)
    return device_link.parse_args(parser)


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


def run(device, port_fd, control, in_log):
    port_open = False
    next_sample = time.monotonic()
    while True:
        fds = control.fds()
        if port_open:
            fds.append((port_fd, select.POLLIN))
        device_link.poll(fds, max(0.0, min(next_sample - time.monotonic(),
                                           device_link.CLOSED_RETRY)))
        control.serve()

        data = device_link.read_some(port_fd)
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


def main():
    args = parse_args()
    link = device_link.Link(args.link)
    device = Device(args.rate)

    def command(client, line):
        return device.command(line.decode('utf-8', 'replace')).encode()

    device_link.stop_on_signals()
    try:
        control = device_link.ControlServer(link.control, command)
        with open(link.path + '.in.log', 'wb', buffering=0) as in_log:
            run(device, link.publish(), control, in_log)
    finally:
        link.remove()


if __name__ == '__main__':
    sys.exit(main())
