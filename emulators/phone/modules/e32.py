# SPDX-License-Identifier: GPL-3.0-or-later
# The phone's e32 module: the few services a script uses.

import time

s60_version_info = (3, 1)


def ao_sleep(seconds, callback=None):
    time.sleep(seconds)
    if callback is not None:
        callback()


def ao_yield():
    pass


def reset_inactivity():
    pass


def inactivity():
    return 0


class Ao_lock(object):
    def __init__(self):
        import threading
        self._event = threading.Event()

    def wait(self):
        self._event.wait()
        self._event.clear()

    def signal(self):
        self._event.set()
