# SPDX-License-Identifier: GPL-3.0-or-later
# The emulated board's microbit module: the part of the micro:bit's MicroPython API that scripts
# for Quorvex use, on the hardware that board.mjs keeps (the JavaScript module _board). Every call
# also lets the board read its serial line and control channel, so Ctrl-C and the PC's input
# reach a script that is busy in a loop.

import _board

sleep = _board.sleep
running_time = _board.running_time


class Image:
    def __init__(self, *args):
        if len(args) == 1 and isinstance(args[0], str):
            rows = args[0].rstrip(':').split(':')
            self._width = max([len(row) for row in rows])
            self._height = len(rows)
            self._pixels = [[int(c) for c in row] + [0] * (self._width - len(row)) for row in rows]
        else:
            width, height = args[:2] if args else (5, 5)
            self._width = width
            self._height = height
            self._pixels = [[0] * width for _ in range(height)]
            if len(args) > 2:
                for i in range(width * height):
                    self._pixels[i // width][i % width] = args[2][i]

    def width(self):
        return self._width

    def height(self):
        return self._height

    def get_pixel(self, x, y):
        return self._pixels[y][x]

    def set_pixel(self, x, y, value):
        if not 0 <= value <= 9:
            raise ValueError('brightness out of bounds')
        self._pixels[y][x] = value

    def copy(self):
        return Image(self.rows())

    def rows(self):
        return ':'.join([''.join([str(v) for v in row]) for row in self._pixels])

    def __repr__(self):
        return "Image('" + self.rows() + ":')"


Image.HEART = Image('09090:99999:99999:09990:00900')
Image.HAPPY = Image('00000:09090:00000:90009:09990')
Image.SAD = Image('00000:09090:00000:09990:90009')
Image.YES = Image('00000:00009:00090:90900:09000')
Image.NO = Image('90009:09090:00900:09090:90009')


class _Display:
    def __init__(self):
        self._image = Image()
        self._on = True

    def show(self, value, delay=400, *, wait=True, loop=False, clear=False):
        if isinstance(value, Image):
            self._set(value.copy())
        else:
            text = str(value)
            _board.show('text ' + text)
            if wait and len(text) > 1:
                sleep(delay * len(text))
        if clear:
            self.clear()

    def scroll(self, text, delay=150, *, wait=True, loop=False, monospace=False):
        text = str(text)
        _board.show('scroll ' + text)
        if wait:
            sleep(delay * (6 * len(text) + 5))  # one column a step, six to a letter

    def clear(self):
        self._set(Image())

    def get_pixel(self, x, y):
        return self._image.get_pixel(x, y)

    def set_pixel(self, x, y, value):
        self._image.set_pixel(x, y, value)
        self._set(self._image)

    def on(self):
        self._on = True

    def off(self):
        self._on = False

    def is_on(self):
        return self._on

    def _set(self, image):
        self._image = image
        _board.show('image ' + image.rows())


class _Button:
    def __init__(self, name):
        self._name = name

    def is_pressed(self):
        return _board.is_pressed(self._name)

    def was_pressed(self):
        return _board.was_pressed(self._name)

    def get_presses(self):
        return _board.get_presses(self._name)


class _Logo:
    def is_touched(self):
        return _board.is_pressed('logo')


class _Accelerometer:
    def get_x(self):
        return _board.acceleration()[0]

    def get_y(self):
        return _board.acceleration()[1]

    def get_z(self):
        return _board.acceleration()[2]

    def get_values(self):
        return tuple(_board.acceleration())

    def get_strength(self):
        x, y, z = self.get_values()
        return int((x * x + y * y + z * z) ** 0.5)

    def set_range(self, value):
        _board.set_range(value)


class _Uart:
    ODD = 1
    EVEN = 0

    def init(self, baudrate=9600, bits=8, parity=None, stop=1, *, tx=None, rx=None):
        pass  # the line to the PC stays as it is

    def any(self):
        return _board.uart_any()

    def read(self, nbytes=None):
        return _bytes(_board.uart_read(-1 if nbytes is None else nbytes))

    def readline(self):
        return _bytes(_board.uart_readline())

    def readinto(self, buf, nbytes=None):
        data = self.read(len(buf) if nbytes is None else nbytes)
        if data is None:
            return None
        buf[:len(data)] = data
        return len(data)

    def write(self, buf):
        if isinstance(buf, str):
            _board.uart_write_text(buf)
        else:
            _board.uart_write_bytes(list(buf))
        return len(buf)


def _bytes(text):
    if text is None:
        return None
    return bytes([ord(c) for c in text])


display = _Display()
button_a = _Button('a')
button_b = _Button('b')
pin_logo = _Logo()
accelerometer = _Accelerometer()
uart = _Uart()
