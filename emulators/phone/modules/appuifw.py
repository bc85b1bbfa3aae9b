# SPDX-License-Identifier: GPL-3.0-or-later
# The phone's appuifw module: the application object and a canvas of 240 by 320 pixels. What the
# canvas draws is recorded, so that the control channel can tell what the screen shows.

import phone_device
from key_codes import EEventKey, EEventKeyDown, EEventKeyUp

_CHAR_WIDTH = {'normal': 8, 'title': 12}


def _font_name(font):
    if isinstance(font, tuple):
        font = font[0]
    if font in _CHAR_WIDTH:
        return font
    return 'normal'


class Canvas(object):
    def __init__(self, redraw_callback=None, event_callback=None, resize_callback=None):
        self._redraw_callback = redraw_callback
        self._event_callback = event_callback
        self.size = (phone_device.SCREEN_WIDTH, phone_device.SCREEN_HEIGHT)

    def _whole(self, coords):
        coords = tuple(coords)
        return len(coords) == 4 and coords[0] <= 0 and coords[1] <= 0 and \
            coords[2] >= self.size[0] and coords[3] >= self.size[1]

    def clear(self, fill=0xffffff):
        phone_device.phone.screen.filled(fill, True)

    def rectangle(self, coords, outline=None, fill=None, width=1):
        if fill is not None:
            phone_device.phone.screen.filled(fill, self._whole(coords))

    def text(self, coords, text, fill=0, font=None):
        phone_device.phone.screen.drew(text)

    def measure_text(self, text, font=None, maxwidth=-1, maxadvance=-1):
        width = len(text) * _CHAR_WIDTH[_font_name(font)]
        return ((0, -12, width, 3), width, len(text))

    def bind(self, code, callback):
        pass

    def _redraw(self):
        if self._redraw_callback is not None:
            phone_device.phone._call(self._redraw_callback, (0, 0) + self.size)


class Application(object):
    def __init__(self):
        self.title = u'Python'
        self.screen = 'normal'
        self.orientation = 'automatic'
        self.menu = []
        self.exit_key_handler = None
        self._body = None

    def _get_body(self):
        return self._body

    def _set_body(self, body):
        self._body = body
        phone_device.phone.body = body
        if isinstance(body, Canvas):
            phone_device.phone.run_on_ui(body._redraw, wait=True)

    body = property(_get_body, _set_body)

    def set_exit(self):
        pass


app = Application()


def note(text, kind='info', timeout=None):
    pass


def query(text, kind, initial=None):
    return None
