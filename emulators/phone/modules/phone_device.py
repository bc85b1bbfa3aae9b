# SPDX-License-Identifier: GPL-3.0-or-later
# The emulated phone's hardware: one UI thread that delivers accelerometer samples, rotation
# events and key events to the running script (as the phone's active scheduler does), a motion
# source that the samples come from, a record of what the screen shows, and a control channel.
#
# The control channel is a Unix stream socket; each line is one command and gets one reply line:
#   tilt D1 D2 D3        constant accelerometer data (data_1, data_2, data_3)
#   circle R PERIOD_MS   data_1, data_2 go round a circle of radius R, data_3 stays 0
#   samples PATH         data from a file, one "D1 D2 D3" line per sample, repeated
#   rate HZ              samples per second
#   press CODE           a key goes down (scan code); the reply comes once the script saw it
#   release CODE         a key goes up
#   rotate DEG           the rotation sensor reports DEG
#   screen               the last full fill colour and the texts drawn since, joined by "|"
#   accelerometer        "on" while the script's accelerometer callback is connected, else "off"
#   ping                 "pong"

import math
import sys
import threading
import time
import traceback
import Queue

SCREEN_WIDTH = 240
SCREEN_HEIGHT = 320


def _triple(words):
    if len(words) != 3:
        raise ValueError('three values wanted')
    return tuple([int(word) for word in words])


def _positive(word):
    value = float(word)
    if value <= 0:
        raise ValueError('a positive number wanted')
    return value


def _colour_name(colour):
    if colour == 0x000000 or colour == (0, 0, 0):
        return 'black'
    if colour == 0xffffff or colour == (255, 255, 255):
        return 'white'
    return str(colour)


class Screen(object):
    def __init__(self):
        self._lock = threading.Lock()  # guards fill and texts: the console, UI and control threads
        self.fill = 'white'
        self.texts = []

    def filled(self, colour, whole):
        self._lock.acquire()
        try:
            if whole:
                self.fill = _colour_name(colour)
                self.texts = []
        finally:
            self._lock.release()

    def drew(self, text):
        self._lock.acquire()
        try:
            self.texts.append(text)
        finally:
            self._lock.release()

    def describe(self):
        self._lock.acquire()
        try:
            return '|'.join([self.fill] + self.texts)
        finally:
            self._lock.release()


class Motion(object):
    def __init__(self):
        self._lock = threading.Lock()  # guards the source: the control and UI threads
        self._source = ('tilt', (0, 0, 0))
        self._start = time.time()
        self._index = 0

    def set(self, kind, value):
        self._lock.acquire()
        try:
            self._source = (kind, value)
            self._start = time.time()
            self._index = 0
        finally:
            self._lock.release()

    def sample(self):
        self._lock.acquire()
        try:
            kind, value = self._source
            if kind == 'tilt':
                return value
            if kind == 'circle':
                radius, period = value
                angle = 2 * math.pi * (time.time() - self._start) * 1000.0 / period
                return (int(radius * math.cos(angle)), int(radius * math.sin(angle)), 0)
            rows = value
            row = rows[self._index % len(rows)]
            self._index += 1
            return row
        finally:
            self._lock.release()


class SensorData(dict):
    # The sensor callback gets a dict; its fields also read as attributes.
    def __getattr__(self, name):
        try:
            return self[name]
        except KeyError:
            raise AttributeError(name)


class Phone(object):
    def __init__(self, rate):
        self.screen = Screen()
        self.motion = Motion()
        self.period = 1.0 / rate
        self.body = None
        self.acc_callbacks = []   # touched on the UI thread only, through jobs
        self.rot_callbacks = []
        self._jobs = Queue.Queue()
        self._ui_thread = None

    def run_on_ui(self, job, wait=False):
        if threading.currentThread() is self._ui_thread:
            job()
            return
        done = threading.Event()
        self._jobs.put((job, done))
        if wait:
            done.wait(5.0)

    def _call(self, callback, argument):
        try:
            callback(argument)
        except Exception:
            traceback.print_exc()
        sys.stdout.flush()

    def _ui_loop(self):
        next_sample = time.time()
        while True:
            delay = next_sample - time.time()
            try:
                job, done = self._jobs.get(True, max(delay, 0.0005))
                try:
                    job()
                except Exception:
                    traceback.print_exc()
                sys.stdout.flush()
                done.set()
            except Queue.Empty:
                pass
            now = time.time()
            if now < next_sample:
                continue
            next_sample += self.period
            if next_sample < now:
                next_sample = now + self.period
            if self.acc_callbacks:
                d1, d2, d3 = self.motion.sample()
                data = SensorData(data_1=d1, data_2=d2, data_3=d3)
                for callback in list(self.acc_callbacks):
                    self._call(callback, data)

    def key(self, code, down):
        def deliver():
            body = self.body
            callback = getattr(body, '_event_callback', None)
            if callback is None:
                return
            import key_codes
            kinds = [key_codes.EEventKeyDown, key_codes.EEventKey] if down else [key_codes.EEventKeyUp]
            for kind in kinds:
                self._call(callback, {'type': kind, 'scancode': code, 'keycode': code, 'modifiers': 0})
        self.run_on_ui(deliver, wait=True)

    def rotate(self, degrees):
        def deliver():
            for callback in list(self.rot_callbacks):
                self._call(callback, SensorData(data_1=degrees))
        self.run_on_ui(deliver, wait=True)

    def command(self, line):
        words = line.split()
        if not words:
            return 'error empty command'
        name, args = words[0], words[1:]
        try:
            if name == 'tilt':
                self.motion.set('tilt', _triple(args))
            elif name == 'circle':
                self.motion.set('circle', (float(args[0]), _positive(args[1])))
            elif name == 'samples':
                rows = []
                for text in open(args[0]):
                    if text.strip():
                        rows.append(_triple(text.split()))
                if not rows:
                    return 'error no samples'
                self.motion.set('samples', rows)
            elif name == 'rate':
                self.period = 1.0 / _positive(args[0])
            elif name == 'press':
                self.key(int(args[0]), True)
            elif name == 'release':
                self.key(int(args[0]), False)
            elif name == 'rotate':
                self.rotate(int(args[0]))
            elif name == 'screen':
                return self.screen.describe()
            elif name == 'accelerometer':
                if self.acc_callbacks:
                    return 'on'
                return 'off'
            elif name == 'ping':
                return 'pong'
            else:
                return 'error unknown command ' + name
        except (ValueError, IndexError, IOError), e:
            return 'error ' + str(e)
        return 'ok'

    def start(self, control_path):
        ui = threading.Thread(target=self._ui_loop, name='phone-ui')
        ui.setDaemon(True)
        self._ui_thread = ui
        ui.start()
        server = _listen(control_path)
        control = threading.Thread(target=self._serve, args=(server,), name='phone-control')
        control.setDaemon(True)
        control.start()

    def _serve(self, server):
        while True:
            channel = server.accept()
            client = threading.Thread(target=self._client, args=(channel,))
            client.setDaemon(True)
            client.start()

    def _client(self, channel):
        from java.io import BufferedReader, InputStreamReader
        from java.lang import String
        from java.nio.channels import Channels
        reader = BufferedReader(InputStreamReader(Channels.newInputStream(channel), 'UTF-8'))
        out = Channels.newOutputStream(channel)
        try:
            while True:
                line = reader.readLine()
                if line is None:
                    break
                out.write(String(self.command(line) + '\n').getBytes('UTF-8'))
                out.flush()
        finally:
            channel.close()


def _listen(path):
    from java.net import StandardProtocolFamily, UnixDomainSocketAddress
    from java.nio.channels import ServerSocketChannel
    server = ServerSocketChannel.open(StandardProtocolFamily.UNIX)
    server.bind(UnixDomainSocketAddress.of(path))
    return server


phone = None


def boot(control_path, rate):
    global phone
    phone = Phone(rate)
    phone.start(control_path)
