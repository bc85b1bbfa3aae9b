# SPDX-License-Identifier: GPL-3.0-or-later
# Runs once in each fresh interpreter, before the first prompt: makes `sys` describe the board as
# a micro:bit's MicroPython does, and leaves the REPL's namespace as a fresh board has it.


def _describe_board():
    import sys

    version = sys.implementation.version
    mpy = sys.implementation._mpy

    class Implementation:
        name = 'micropython'
        _machine = 'micro:bit v2 with nRF52833'

        def __init__(self):
            self.version = version
            self._mpy = mpy

        def __repr__(self):
            return "(name='micropython', version=%r, _machine='%s', _mpy=%d)" % (
                self.version, self._machine, self._mpy)

    class Sys:
        def __repr__(self):
            return "<module 'sys'>"

    board_sys = Sys()
    for name in dir(sys):
        if not name.startswith('__'):
            setattr(board_sys, name, getattr(sys, name))
    board_sys.platform = 'microbit'
    board_sys.implementation = Implementation()
    sys.modules['sys'] = board_sys


_describe_board()
del _describe_board
