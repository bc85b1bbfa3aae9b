// SPDX-License-Identifier: GPL-3.0-or-later
// What the board's accelerometer feels, in milli-g, as the micro:bit reports it: x reads +1000
// with the board standing on its right edge (button B down), y +1000 standing on its pins with
// the logo up, z -1000 lying flat with the display up.
//
// The sensor measures at its data rate: a read within one period of the last measurement gets
// that measurement again, a later read a fresh one. Sources: a tilt that holds still; a circle
// that x and y go round, with z making up the rest of 1 g; the rows of a file, one per
// measurement, in turn and then again.

import fs from "node:fs";

export class Motion {
  constructor(rate) {
    this.setRate(rate);
    this.set({ kind: "circle", radius: 100, period: 8000 }, 0);
  }

  setRate(rate) {
    this.period = 1000 / rate;
  }

  // `source` is { kind: "tilt", value: [x, y, z] }, { kind: "circle", radius, period } or
  // { kind: "samples", rows: [[x, y, z], ...] }; `t` is the time in milliseconds.
  set(source, t) {
    this.source = source;
    this.start = t;
    this.index = 0;
    this.measuredAt = -Infinity;
  }

  read(t) {
    if (t - this.measuredAt >= this.period) {
      this.measurement = this.measure(t);
      this.measuredAt = t;
    }
    return this.measurement;
  }

  measure(t) {
    const source = this.source;
    if (source.kind === "tilt") return source.value;
    if (source.kind === "circle") {
      const angle = (2 * Math.PI * (t - this.start)) / source.period;
      const x = Math.trunc(source.radius * Math.cos(angle));
      const y = Math.trunc(source.radius * Math.sin(angle));
      return [x, y, -Math.round(Math.sqrt(Math.max(0, 1e6 - x * x - y * y)))];
    }
    const row = source.rows[this.index % source.rows.length];
    this.index += 1;
    return row;
  }
}

// Three integers, as the control channel gives them.
export function triple(words) {
  if (words.length !== 3) throw new Error("three values wanted");
  return words.map(whole);
}

export function whole(word) {
  if (!/^-?\d+$/.test(word ?? "")) throw new Error(`not a whole number: ${word}`);
  return Number.parseInt(word, 10);
}

export function positive(word) {
  const value = Number(word);
  if (!(value > 0)) throw new Error(`a positive number wanted: ${word}`);
  return value;
}

// The rows of a samples file: "x y z" per line, blank lines skipped.
export function readRows(path) {
  const rows = fs
    .readFileSync(path, "utf8")
    .split("\n")
    .filter((line) => line.trim() !== "")
    .map((line) => triple(line.trim().split(/\s+/)));
  if (rows.length === 0) throw new Error("no samples");
  return rows;
}
