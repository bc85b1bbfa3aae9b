#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The emulated phone: a Python 2 console (jython) on a pty in cooked mode, joined by a relay to a
second pty in raw mode whose slave is the PC's serial port, as a Bluetooth link joins the phone to
the PC. The port is published as a symlink at --link; the control channel is the Unix socket
LINK.control; LINK.in.log holds every line the console received, LINK.out.log all it printed.
Prints the link's path once the console shows its first prompt, then relays until terminated.

While nobody holds the port's slave the master reads EIO: the relay then drops what the console
prints (nobody is listening on the link) and looks again every 20 ms.
"""

import os
import pty
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, os.pardir))
import device_link  # noqa: E402


def parse_args():
    parser = device_link.argument_parser(__doc__, 'the phone', 40.0,
                                         'accelerometer samples per second', throttle=True)
    parser.add_argument('--jython-jar', default='/usr/share/java/jython.jar')
    parser.add_argument('--jython-home', default='/usr/share/jython')
    return device_link.parse_args(parser)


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


def main():
    args = parse_args()
    link = device_link.Link(args.link)
    # commands end with CR, the script's lines LF
    in_log = device_link.LineLog(link.path + '.in.log', b'\r\n')
    out_log = device_link.LineLog(link.path + '.out.log', b'\n')
    console, console_fd = start_console(args, link.control)  # the console serves the control
    device_link.stop_on_signals()
    try:
        if not device_link.wait_ready(console, console_fd, out_log):
            print('the console did not start', file=sys.stderr)
            return 1
        port_fd = link.publish()
        device_link.relay(console, console_fd, port_fd,
                          device_link.Throttle(args.throttle_bytes_per_second), in_log, out_log)
        return 0
    finally:
        device_link.end(console)
        link.remove()


if __name__ == '__main__':
    sys.exit(main())
