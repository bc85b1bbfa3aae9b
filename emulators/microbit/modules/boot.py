# SPDX-License-Identifier: GPL-3.0-or-later
# Runs once in each fresh interpreter, before the first prompt: makes `sys` and `os` describe the
# board as a micro:bit's MicroPython does (the model, v1 or v2, comes from _board.model), loads
# the microbit module, which the real board keeps in flash, and leaves the REPL's namespace as a
# fresh board has it. `_heap` lets the board undo what a statement that ran out of memory
# assigned, and makes gc.mem_free() tell what is left of the board's budget.


def _describe_board():
    import sys
    import os
    import _board

    model = _board.model()
    chip = 'nRF51822' if model == 'v1' else 'nRF52833'
    release = '1.0.1' if model == 'v1' else '2.1.2'
    version = sys.implementation.version
    mpy = sys.implementation._mpy

    class Implementation:
        name = 'micropython'
        _machine = _board.machine()

        def __init__(self):
            self.version = version
            self._mpy = mpy

        def __repr__(self):
            return "(name='micropython', version=%r, _machine='%s', _mpy=%d)" % (
                self.version, self._machine, self._mpy)

    class Uname:
        sysname = 'microbit'
        nodename = 'microbit'
        machine = 'micro:bit with ' + chip

        def __init__(self):
            self.release = release
            self.version = 'micro:bit v%s on 2025-12-10; MicroPython v%d.%d.%d' % (
                (release,) + tuple(version[:3]))

        def __repr__(self):
            return ("(sysname='%s', nodename='%s', release='%s', version='%s', machine='%s')" % (
                self.sysname, self.nodename, self.release, self.version, self.machine))

    class Module:
        def __init__(self, name, real):
            self._name = name
            for attr in dir(real):
                if not attr.startswith('__'):
                    setattr(self, attr, getattr(real, attr))

        def __repr__(self):
            return "<module '%s'>" % self._name

    board_sys = Module('sys', sys)
    board_sys.platform = 'microbit'
    board_sys.implementation = Implementation()
    sys.modules['sys'] = board_sys
    board_os = Module('os', os)
    board_os.uname = Uname
    sys.modules['os'] = board_os

    import microbit
    if model == 'v1':
        del microbit.pin_logo  # the v1 has no touch logo

    main = globals()  # boot runs in __main__, the REPL's namespace

    import gc

    class Heap:
        saved = {}
        limit = 0  # with a budget: what may be allocated, the budget over what boot left

        def hold(self, budget):
            board_gc = Module('gc', gc)
            board_gc.mem_free = lambda: max(self.limit - gc.mem_alloc(), 0)
            sys.modules['gc'] = board_gc
            gc.collect()
            self.limit = gc.mem_alloc() + budget

        def mark(self):
            self.saved = dict(main)

        def forget(self):
            main.clear()
            main.update(self.saved)

    sys.modules['_heap'] = Heap()


_describe_board()
del _describe_board
