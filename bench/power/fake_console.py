# SPDX-License-Identifier: GPL-3.0-or-later
"""A phone console on a pty that the benchmark controls: it answers what the program types
while it connects and uploads its script, then sends sample lines at any rate.

It answers a carriage return with "\\r\\n>>> " as the phone's Python console does, echoes every
line it is sent, and answers the upload's barrier "print 'kupa'" with "kupa\\r\\n>>> ". The pty's
slave side is published as a symlink, which the program finds through the "ports" key of its
conf.ini. Like the phone's relay it holds no descriptor of the slave, which the program would
take for another program using the port; while nobody has the slave open the master reads EIO.
"""

import errno
import fcntl
import math
import os
import select
import threading
import time
import tty


class FakeConsole:
    def __init__(self, link):
        self.master, slave = os.openpty()
        tty.setraw(slave)  # kept while the master lives
        # Writes never block for good: a reader that stops reading ends the benchmark instead.
        flags = fcntl.fcntl(self.master, fcntl.F_GETFL)
        fcntl.fcntl(self.master, fcntl.F_SETFL, flags | os.O_NONBLOCK)
        self.link = link
        os.symlink(os.ttyname(slave), link)
        os.close(slave)
        self.started = threading.Event()  # the barrier was answered: the script is running
        self._write_lock = threading.Lock()
        self._closed = False
        self._reader = threading.Thread(target=self._answer, daemon=True)
        self._reader.start()

    def close(self):
        self._closed = True
        self._reader.join(1)
        os.unlink(self.link)
        os.close(self.master)

    def write(self, data, limit_s=5):
        view = memoryview(data)
        deadline = time.monotonic() + limit_s
        with self._write_lock:
            while view:
                try:
                    view = view[os.write(self.master, view):]
                except BlockingIOError:
                    if time.monotonic() > deadline:
                        raise RuntimeError('nothing has read the port for %d s' % limit_s)
                    select.select([], [self.master], [], 0.1)

    def stream(self, rate, seconds, stop=None, alternate=False, together=()):
        """Sends `rate` sample lines a second for `seconds`, going round a circle, or with
        `alternate` from one side to the other so that every sample moves the pointer; above
        1,000 a second they go in batches, one batch a millisecond. The consoles `together` get
        the same lines at the same ticks, each right after this one. Returns the time of the last
        write (time.monotonic_ns, which is CLOCK_MONOTONIC) and the number of lines sent."""
        period = max(1.0 / rate, 0.001)
        per_tick = max(1, round(rate * period))
        ticks = int(seconds / period)
        start = time.monotonic()
        sent = 0
        for tick in range(ticks):
            if stop is not None and stop.is_set():
                break
            lines = []
            for _ in range(per_tick):
                if alternate:  # its size changes too, so that the window's readout does
                    size = 150 + sent % 97
                    lines.append('a %d 0 52\r\n' % (size if sent % 2 else -size))
                else:
                    angle = 2 * math.pi * sent / 800
                    lines.append('a %d %d 52\r\n' % (200 * math.cos(angle),
                                                      200 * math.sin(angle)))
                sent += 1
            data = ''.join(lines).encode()
            for console in (self,) + tuple(together):
                console.write(data)
            wait = start + (tick + 1) * period - time.monotonic()
            if wait > 0:
                time.sleep(wait)
        return time.monotonic_ns(), sent

    def _answer(self):
        line = b''
        while not self._closed:
            try:
                select.select([self.master], [], [], 0.2)
                data = os.read(self.master, 4096)
            except BlockingIOError:
                continue
            except OSError as error:
                if error.errno != errno.EIO:
                    return
                time.sleep(0.02)  # nobody has the port open yet
                continue
            except ValueError:
                return
            for byte in data:
                if byte == 13 or byte == 10:
                    self._reply(line, byte == 13)
                    line = b''
                else:
                    line += bytes([byte])

    def _reply(self, line, typed):
        # The script's own lines end with line feeds and get only their echo; a command typed
        # with a carriage return gets its echo, its output and the prompt.
        out = line + b'\r\n'
        if typed:
            if line.strip() == b"print 'kupa'":
                out += b'kupa\r\n'
            out += b'>>> '
        try:
            self.write(out)
        except (OSError, RuntimeError):
            return
        if typed and line.strip() == b"print 'kupa'":
            self.started.set()
