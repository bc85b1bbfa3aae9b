// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/microbit/microbit_script.h"

namespace quorvex {
namespace {

// Python 3 for the micro:bit's MicroPython. Only the documented microbit API; the PC's commands
// come through `uart`, which, not moved to pins, is the USB serial line that the REPL uses.
constexpr std::string_view kScript =
    R"PY(# Quorvex on the BBC micro:bit v2.
# run() prints the motion stream that the phone's script prints: "a X Y Z" samples, "k"/"K" and
# one byte for a key going down/up, "?" when it pauses; every line ends with CR LF. Between
# samples it takes the PC's commands, one a line, from the serial line.
from microbit import (accelerometer, button_a, button_b, pin_logo, display, sleep, running_time,
                      uart, Image)

PERIOD = 25  # ms from sample to sample, as the phone's 40 a second
CHORD = 80  # ms that a lone button waits for the other one to make A+B
PAUSED = Image('09090:09090:09090:09090:09090')
RUNNING = Image('09000:09900:09990:09900:09000')
going = 0
rot = 90
pause_key = 1
# The phone keys of A, B and A+B: SELECT (left click), '3' (right click), '1' (middle click).
# 0 is no key; with A+B 0, A and B are apart. The logo is no key: it always pauses and resumes.
keys = [167, 51, 49]
held = []
lines = []
chord = 0
alone = 0
since = 0
pressed = 0
touched = False
typed = b''


# Milli-g to the phone's units, 5.2/18: the phone's sensor counted 18 mg a step, times 5.2.
# Truncated toward zero, as the phone's int() does.
def scale(v):
    if v < 0:
        return -(-v * 13 // 45)
    return v * 13 // 45


def pause(p=-1):
    global going
    going = 1 - going if p < 0 else p
    if going:
        display.show(RUNNING)
    else:
        display.show(PAUSED)
        uart.write('?\r\n')


def key(code, down):
    if not down:
        if code in held:
            held.remove(code)
            lines.append(b'K' + bytes([code]) + b'\r\n')
    elif code == pause_key:
        pause()
    elif going and code:
        held.append(code)
        lines.append(b'k' + bytes([code]) + b'\r\n')


def let_go():
    global chord, pressed
    for code in list(held):
        key(code, False)
    chord = 0
    pressed = 0


def buttons(now):
    global chord, alone, since, pressed, touched
    a = button_a.was_pressed()
    a = button_a.is_pressed() or a
    b = button_b.was_pressed()
    b = button_b.is_pressed() or b
    now_pressed = a + 2 * b
    if not keys[2]:
        for bit in (1, 2):
            if (now_pressed ^ pressed) & bit:
                key(keys[bit - 1], now_pressed & bit)
    elif chord == 0:
        if now_pressed == 3:
            key(keys[2], True)
            chord = 3
        elif now_pressed:
            chord = 1
            alone = now_pressed
            since = now
    elif chord == 1:
        if now_pressed == 3:
            key(keys[2], True)
            chord = 3
        elif now_pressed != alone:
            key(keys[alone - 1], True)
            key(keys[alone - 1], False)
            chord = 0
        elif now - since >= CHORD:
            key(keys[alone - 1], True)
            chord = 2
    elif chord == 2:
        if not now_pressed & alone:
            key(keys[alone - 1], False)
            chord = 0
    elif not now_pressed:
        key(keys[2], False)
        chord = 0
    pressed = now_pressed
    t = pin_logo.is_touched()
    if t and not touched:
        pause()
    touched = t


def command(text):
    global rot, pause_key, keys
    if text == 'sync':
        uart.write('synced\r\n')
    elif text.startswith('pause(') and text.endswith(')'):
        pause(int(text[6:-1]) if len(text) > 7 else -1)
    elif '=' in text:
        name, value = text.split('=', 1)
        numbers = [int(v) for v in value.split(',')]
        if name == 'rot':
            rot = numbers[0]
        elif name == 'pause_key':
            pause_key = numbers[0]
        elif name == 'keys' and len(numbers) == 3 and all([0 <= n < 256 for n in numbers]):
            let_go()
            keys = numbers


def commands():
    global typed
    if not uart.any():
        return
    data = uart.read()
    if not data:
        return
    if b'\x03' in data:
        raise KeyboardInterrupt
    parts = (typed + data).replace(b'\n', b'\r').split(b'\r')
    typed = parts.pop()[-40:]
    for part in parts:
        try:
            command(part.decode().strip())
        except ValueError:
            pass


def sample():
    x, y, z = accelerometer.get_values()
    d1 = scale(-y)
    d2 = scale(-x)
    if rot == 0:
        x, y = -d2, d1
    elif rot == 180:
        x, y = d2, -d1
    elif rot == 270:
        x, y = -d1, -d2
    else:
        x, y = d1, d2
    uart.write('a %d %d %d\r\n' % (x, y, scale(z)))


def run():
    global typed
    typed = b''
    let_go()
    pause(0)
    due = running_time()
    try:
        while True:
            commands()
            buttons(running_time())
            if going:
                sample()
            while lines:
                uart.write(lines.pop(0))
            due += PERIOD
            wait = due - running_time()
            if wait > 0:
                sleep(wait)
            else:
                due = running_time()
    except KeyboardInterrupt:
        let_go()
        while lines:
            uart.write(lines.pop(0))
        display.clear()
)PY";

}  // namespace

std::string_view MicrobitScript() {
  return kScript;
}

}  // namespace quorvex
