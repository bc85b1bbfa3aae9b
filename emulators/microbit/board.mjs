// SPDX-License-Identifier: GPL-3.0-or-later
// The emulated BBC micro:bit: MicroPython's WebAssembly port runs its REPL on the board's serial
// line, with a fake `microbit` module (modules/microbit.py) whose hardware is kept here.
//
//   node board.mjs --line-fd N --control-fd M --rate HZ --display-log PATH [--model v1|v2]
//                  [--heap BYTES]
//
// The serial line (fd N) is a stream socket: what the PC types comes in, what the board prints
// goes out. The control channel (fd M) carries "ID COMMAND" lines in and "ID REPLY" lines out.
// Both are non-blocking; the board ends when either is closed.
//
// Everything here is synchronous. The REPL runs a statement inside replProcessChar, which
// returns only when the statement ends, so no JavaScript event could run meanwhile; the board
// therefore never uses the event loop. Its idle loop reads both descriptors without blocking and
// naps two milliseconds when nothing came. While a statement runs, every call into the fake
// hardware (sleep, uart, buttons, accelerometer, display) reads them the same way, answers the
// control channel and sends what was printed. A Ctrl-C read while a statement runs schedules a
// KeyboardInterrupt, which the VM raises in the script as soon as the call returns, as the real
// board's UART interrupt does; other bytes wait in the input buffer for uart.read or, once the
// statement has ended, for the REPL.
//
// --model v1 makes the older board: no touch logo, its chip in the banner and in os.uname(). A
// v1 has about 10 KB of heap free at its prompt; --heap gives that budget (0: none). The port
// collects garbage only between statements and grows its heap instead of failing, so no limit
// can hold inside the VM; the board keeps the budget itself. It collects before each byte that
// may run code; what is allocated after a byte's work (what the work keeps and the garbage it
// made, none of it collected meanwhile) must not pass the budget. Work that passed it ends as
// on the real board: a MemoryError in place of its output, and what it assigned undone. Memory
// that the compiler frees before the work ends is not seen. Work that sleeps is a running
// program, whose garbage a real board collects as it goes: it is not held to the budget.

import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";
import { loadMicroPython } from "@micropython/micropython-webassembly-pyscript";
import { Button } from "./buttons.mjs";
import { Motion, positive, readRows, triple } from "./motion.mjs";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const PORT_MACHINE = "JS with Emscripten";
const RAW_PROMPT = "raw REPL; CTRL-B to exit";
const PASTE_PROMPT = "paste mode; Ctrl-C to cancel";
const BANNER_END = 'Type "help()" for more information.';

const { values: args } = parseArgs({
  options: {
    "line-fd": { type: "string" },
    "control-fd": { type: "string" },
    rate: { type: "string", default: "50" },
    "display-log": { type: "string" },
    model: { type: "string", default: "v2" },
    heap: { type: "string", default: "0" },
  },
});
if (!["v1", "v2"].includes(args.model)) throw new Error(`--model ${args.model}: v1 or v2`);
const V1 = args.model === "v1";
const BOARD_MACHINE = V1 ? "micro:bit v1.0.1 with nRF51822" : "micro:bit v2 with nRF52833";
const HEAP_BUDGET = Number(args.heap); // bytes free at the prompt; 0: no budget
const LINE = Number(args["line-fd"]);
const CONTROL = Number(args["control-fd"]);

const POLL_MS = 2; // how often a sleeping script and the idle board look at their descriptors
const napCell = new Int32Array(new SharedArrayBuffer(4));
const bootTime = performance.now();
const now = () => performance.now() - bootTime;
const nap = (ms) => Atomics.wait(napCell, 0, 0, ms);

const motion = new Motion(positive(args.rate));
const buttons = V1
  ? { a: new Button(), b: new Button() }
  : { a: new Button(), b: new Button(), logo: new Button() };
const BUTTON_NAMES = Object.keys(buttons).join(", ");
let range = 2000; // milli-g at the accelerometer's full scale
let reads = 0; // of the accelerometer, for a test that must know the board has seen a tilt
let display = "image 00000:00000:00000:00000:00000";

let mp; // the interpreter; a soft reset makes a new one
let input = []; // bytes received and not yet taken: the board's input buffer
let output = []; // bytes printed and not yet sent
let lastPrinted = 0;
let cooked = true; // the console turns a printed LF into CR LF, except a paste-mode echo
let rawMode = false;
let pasteMode = false;
let interrupted = false; // a Ctrl-C came since the last sleep began
let serving = false; // answering the control channel, whose replies must not nest

// ---- descriptors

const chunk = Buffer.alloc(4096);

const GONE = new Set(["ECONNRESET", "EPIPE"]); // the launcher has ended

// The bytes waiting on `fd`, or null; the launcher closing it ends the board. Nothing waiting is
// the common case, so its error is made without a stack trace.
function readSome(fd) {
  const traceLimit = Error.stackTraceLimit;
  Error.stackTraceLimit = 0;
  let n;
  try {
    n = fs.readSync(fd, chunk, 0, chunk.length, null);
  } catch (error) {
    if (error.code === "EAGAIN") return null;
    if (GONE.has(error.code)) process.exit(0);
    throw error;
  } finally {
    Error.stackTraceLimit = traceLimit;
  }
  if (n === 0) process.exit(0);
  return Buffer.from(chunk.subarray(0, n));
}

// Writes all of `bytes`; while the line is full it keeps reading, as the real board's receive
// interrupt goes on while its sender waits.
function writeAll(fd, bytes) {
  for (let done = 0; done < bytes.length; ) {
    try {
      done += fs.writeSync(fd, bytes, done);
    } catch (error) {
      if (GONE.has(error.code)) process.exit(0);
      if (error.code !== "EAGAIN") throw error;
      receive();
      nap(1);
    }
  }
}

function running() {
  return mp._module._mp_hal_get_interrupt_char() !== -1;
}

function receive() {
  const data = readSome(LINE);
  if (data === null) return;
  const interruptChar = mp._module._mp_hal_get_interrupt_char();
  for (const byte of data) {
    if (byte === interruptChar) {
      mp._module._mp_sched_keyboard_interrupt();
      interrupted = true;
    } else {
      input.push(byte);
    }
  }
}

function printed(byte) {
  if (byte === 10 && lastPrinted !== 13 && cooked) output.push(13);
  output.push(byte);
  lastPrinted = byte;
}

function send() {
  if (output.length === 0) return;
  const text = Buffer.from(output).toString("latin1").replaceAll(PORT_MACHINE, BOARD_MACHINE);
  output = [];
  if (text.includes(RAW_PROMPT)) rawMode = true;
  if (text.includes(BANNER_END)) rawMode = false;
  if (text.includes(PASTE_PROMPT)) pasteMode = true;
  writeAll(LINE, Buffer.from(text, "latin1"));
}

// What every call into the hardware does first.
function pump() {
  receive();
  serveControl();
  send();
}

// ---- control channel

let controlText = "";

function serveControl() {
  if (serving) return;
  const data = readSome(CONTROL);
  if (data === null) return;
  serving = true;
  controlText += data.toString("utf8");
  for (let end; (end = controlText.indexOf("\n")) >= 0; ) {
    const line = controlText.slice(0, end);
    controlText = controlText.slice(end + 1);
    const space = line.indexOf(" ");
    const reply = control(line.slice(space + 1).trim().split(/\s+/));
    writeAll(CONTROL, Buffer.from(`${line.slice(0, space)} ${reply}\n`));
  }
  serving = false;
}

function button(name) {
  const found = buttons[name];
  if (found === undefined) throw new Error(`no button ${name}: ${BUTTON_NAMES}`);
  return found;
}

function buttonsNamed(names) {
  if (names.length === 0 || names[0] === "") throw new Error(`a button wanted: ${BUTTON_NAMES}`);
  return names.map(button);
}

function control([name, ...words]) {
  try {
    switch (name) {
      case "tilt":
        motion.set({ kind: "tilt", value: triple(words) }, now());
        break;
      case "circle":
        motion.set({ kind: "circle", radius: Number(words[0]), period: positive(words[1]) }, now());
        break;
      case "samples":
        motion.set({ kind: "samples", rows: readRows(words[0]) }, now());
        break;
      case "rate":
        motion.setRate(positive(words[0]));
        break;
      case "press": // one or more buttons, all at the same moment
        buttonsNamed(words).forEach((pressed) => pressed.press(!running()));
        break;
      case "release":
        buttonsNamed(words).forEach((released) => released.release(!running()));
        break;
      case "display":
        return display;
      case "running":
        return running() ? "yes" : "no";
      case "reads":
        return String(reads);
      case "ping":
        return "pong";
      default:
        return `error unknown command ${name}`;
    }
  } catch (error) {
    return `error ${error.message}`;
  }
  return "ok";
}

// ---- the hardware that modules/microbit.py reaches as _board

let slept = false; // the REPL's work on the current byte called sleep: a running program

function sleep(ms) {
  const end = now() + ms;
  interrupted = false;
  slept = true;
  for (;;) {
    pump();
    const left = end - now();
    if (interrupted || left <= 0) return null;
    nap(Math.min(left, POLL_MS));
  }
}

function takeInput(count) {
  const taken = count < 0 ? input : input.slice(0, count);
  input = count < 0 ? [] : input.slice(count);
  return Buffer.from(taken).toString("latin1");
}

const hardware = {
  model: () => args.model,
  machine: () => BOARD_MACHINE,
  sleep,
  running_time: () => {
    pump();
    return Math.floor(now());
  },
  acceleration: () => {
    pump();
    reads += 1;
    const clip = (value) => Math.max(-range, Math.min(range, value));
    return motion.read(now()).map(clip);
  },
  set_range: (g) => {
    range = g * 1000;
    return null;
  },
  is_pressed: (name) => {
    pump();
    return button(name).isPressed();
  },
  was_pressed: (name) => {
    pump();
    return button(name).wasPressed();
  },
  get_presses: (name) => {
    pump();
    return button(name).getPresses();
  },
  show: (line) => {
    display = line;
    if (args["display-log"]) fs.appendFileSync(args["display-log"], `${line}\n`);
    pump();
    return null;
  },
  uart_any: () => {
    pump();
    return input.length > 0;
  },
  // Up to `count` bytes (all with -1) as a text of one character per byte, or null for none.
  uart_read: (count) => {
    pump();
    return input.length === 0 ? null : takeInput(count);
  },
  // The bytes up to and including the next line feed, or all there are.
  uart_readline: () => {
    pump();
    if (input.length === 0) return null;
    const end = input.indexOf(10);
    return takeInput(end < 0 ? -1 : end + 1);
  },
  uart_write_bytes: (list) => {
    for (const byte of mp.PyProxy.toJs(list)) output.push(byte);
    lastPrinted = output.at(-1) ?? lastPrinted;
    pump();
    return null;
  },
  uart_write_text: (text) => {
    for (const byte of Buffer.from(text, "utf8")) output.push(byte);
    lastPrinted = output.at(-1) ?? lastPrinted;
    pump();
    return null;
  },
};

// ---- the interpreter

async function boot() {
  const print = (bytes) => bytes.forEach(printed);
  mp = await loadMicroPython({ stdout: print, stderr: print, linebuffer: false });
  mp.registerJsModule("_board", hardware);
  mp.FS.mkdir("/lib");
  mp.FS.writeFile("/lib/microbit.py", fs.readFileSync(path.join(HERE, "modules", "microbit.py")));
  mp.runPython(fs.readFileSync(path.join(HERE, "modules", "boot.py"), "utf8"));
  heap = null;
  if (HEAP_BUDGET > 0) {
    // Callables taken once: each lookup through a proxy would hold a reference in the heap.
    const gc = mp.pyimport("gc");
    const keeper = mp.pyimport("_heap");
    heap = { collect: gc.collect, used: gc.mem_alloc, mark: keeper.mark, forget: keeper.forget };
    keeper.hold(HEAP_BUDGET);
    heap.collect();
    heap.atPrompt = heap.used();
  }
}

// ---- the heap budget

let heap = null; // with a budget: gc's calls, the namespace keeper's, and the heap used at boot

// The bytes on which the REPL may run code: Ctrl-C, Ctrl-D, line ends.
const RUNS = new Set([3, 4, 10, 13]);
const LINE_STEP = 64; // bytes a line may grow by between two looks at the heap

let typedSinceLook = 0;

// The REPL's work on one byte, held to the budget. Other bytes only add to the line: the heap is
// looked at once the line has grown by LINE_STEP, and not collected before them (either would
// slow an upload tenfold).
function processWithin(byte) {
  if (!heap) return mp.replProcessChar(byte);
  const runs = RUNS.has(byte);
  if (runs) {
    heap.collect();
    heap.mark();
  } else if (++typedSinceLook < LINE_STEP) {
    return mp.replProcessChar(byte);
  }
  typedSinceLook = 0;
  const before = heap.used();
  slept = false;
  const exit = mp.replProcessChar(byte);
  const after = heap.used();
  if (!slept && after - heap.atPrompt > HEAP_BUDGET) {
    heap.forget();
    heap.collect();
    outOfMemory(after - before);
  }
  return exit;
}

// The work's output gives way to the MemoryError, as the board prints it.
function outOfMemory(allocating) {
  const error = `MemoryError: memory allocation failed, allocating ${allocating} bytes\r\n`;
  const text = Buffer.from(output).toString("latin1");
  let replaced;
  if (rawMode && text.startsWith("OK") && text.endsWith("\x04>")) {
    replaced = `OK\x04${error}\x04>`;
  } else if (text.endsWith(">>> ")) {
    const echo = text.indexOf("\r\n");
    replaced = `${text.slice(0, echo < 0 ? 0 : echo + 2)}${error}>>> `;
  } else {
    replaced = text + error;
  }
  output = [...Buffer.from(replaced, "latin1")];
}

// Ctrl-D on an empty line: a fresh interpreter, in the REPL mode the old one was in.
async function softReset() {
  const raw = rawMode;
  send();
  writeAll(LINE, Buffer.from("MPY: soft reboot\r\n", "latin1"));
  await boot();
  mp.replInit();
  if (raw) {
    output = [];
    mp.replProcessChar(1);
    output = [...Buffer.from(`${RAW_PROMPT}\r\n>`, "latin1")];
  }
  send();
}

async function feed(byte) {
  cooked = !(pasteMode && byte === 10);
  const exit = processWithin(byte);
  cooked = true;
  if (pasteMode && (byte === 3 || byte === 4)) pasteMode = false;
  send();
  if (exit !== 0) await softReset();
}

await boot();
mp.replInit();
send();
for (;;) {
  receive();
  serveControl();
  if (input.length === 0) nap(POLL_MS);
  while (input.length > 0) await feed(input.shift());
}
