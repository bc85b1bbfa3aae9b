// SPDX-License-Identifier: GPL-3.0-or-later
// Buttons A and B and the touch logo, pressed and released from the control channel.
//
// A real press, and the pause between two presses, lasts longer than a script's polling period;
// commands sent one after the other need not. So every state the button takes shows to at least
// one read of is_pressed(): a change that comes before the last one was read waits in line. While
// no statement runs nothing reads, and a change takes effect at once.

export class Button {
  states = [false]; // the front is what the next read sees; the rest wait in line
  frontRead = true;
  latched = false; // pressed since the last was_pressed()
  presses = 0; // presses since the last get_presses()

  press(nobodyReads) {
    if (!this.states.at(-1)) {
      this.latched = true;
      this.presses += 1;
    }
    this.change(true, nobodyReads);
  }

  release(nobodyReads) {
    this.change(false, nobodyReads);
  }

  change(down, nobodyReads) {
    if (nobodyReads) {
      this.states = [down];
      this.frontRead = true;
      return;
    }
    if (this.states.at(-1) === down) return;
    if (this.states.length === 1 && this.frontRead) {
      this.states = [down];
      this.frontRead = false;
    } else {
      this.states.push(down);
    }
  }

  isPressed() {
    const down = this.states[0];
    if (this.states.length > 1) {
      this.states.shift();
      this.frontRead = false;
    } else {
      this.frontRead = true;
    }
    return down;
  }

  wasPressed() {
    const value = this.latched;
    this.latched = false;
    return value;
  }

  getPresses() {
    const value = this.presses;
    this.presses = 0;
    return value;
  }
}
