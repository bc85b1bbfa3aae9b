// SPDX-License-Identifier: GPL-3.0-or-later
// The phone's side of the link: the accelerometer's readings and the key buttons as the plain
// stream's lines ("a X Y Z", "k"/"K" and a key's code), sent in binary WebSocket frames, or in
// HTTPS requests to the same origin where the WebSocket cannot open. The PC sends back text
// lines: "secret S" (kept for reconnecting), "state paused|running", "mode NAME", "pausekey N",
// "rotation DEGREES".
"use strict";

// 1 g is 288.9 units, as the other devices send it.
const UNITS_PER_MS2 = 288.9 / 9.80665;
const FALLBACK_PERIOD_MS = 100;
// A request that has no answer by then is given up, so that the next one can go: a request that
// hung would otherwise hold every later line back.
const FALLBACK_TIMEOUT_MS = 10000;
const MAX_BATCH = 1024;

const $ = (id) => document.getElementById(id);
const fragment = new URLSearchParams(location.hash.slice(1));
let token = fragment.get("t") || sessionStorage.getItem("quorvex.token") || "";
if (fragment.get("t")) {
  // Out of the address bar and the history: the token is good once, but not for a bookmark.
  sessionStorage.setItem("quorvex.token", token);
  history.replaceState(null, "", location.pathname);
}
let secret = localStorage.getItem("quorvex.secret") || "";
let socket = null;
let opened = false;     // the current socket opened
let fallback = false;   // lines go by HTTPS requests
let refused = false;    // the PC said no: no retries until the page is shown again
let started = false;
let retryTimer = 0;
let batch = [];
let posting = false;
let wakeLock = null;
// The window's "Rotate": how the user holds the phone, turning the axes as the other devices do.
let rotation = 90;

// The newest code wins: a token just scanned is a new pairing.
function credential() {
  return token || secret;
}

function showLink(text, isRefusal) {
  const link = $("link");
  if (link.textContent !== text) link.textContent = text;
  link.className = isRefusal ? "refused" : "";
}

function takeLine(line) {
  const space = line.indexOf(" ");
  const word = space < 0 ? line : line.slice(0, space);
  const rest = space < 0 ? "" : line.slice(space + 1);
  if (word === "secret") {
    secret = rest;
    localStorage.setItem("quorvex.secret", secret);
    token = "";
    sessionStorage.removeItem("quorvex.token");
  } else if (word === "state") {
    $("state").textContent = rest === "paused" ? "Paused" : "Running";
    $("state").className = rest === "paused" ? "paused" : "running";
  } else if (word === "mode") {
    $("mode").textContent = rest;
  } else if (word === "pausekey") {
    $("pause").dataset.code = rest;
  } else if (word === "rotation") {
    const degrees = Number(rest);
    if ([0, 90, 180, 270].includes(degrees)) rotation = degrees;
  }
}

function takeText(text) {
  for (const line of text.split("\n")) if (line) takeLine(line);
}

function bytesOf(text) {
  return Uint8Array.from(text, (c) => c.charCodeAt(0) & 0xff);
}

function send(bytes) {
  if (socket && opened && socket.readyState === WebSocket.OPEN) {
    socket.send(bytes);
  } else if (fallback && !refused) {
    batch.push(bytes);
    let size = batch.reduce((sum, b) => sum + b.length, 0);
    // Too much waiting: the oldest samples go first, keys are kept.
    while (size > MAX_BATCH) {
      const i = batch.findIndex((b) => b[0] === 0x61);
      if (i < 0) break;
      size -= batch[i].length;
      batch.splice(i, 1);
    }
  }
}

function connect() {
  clearTimeout(retryTimer);
  if (!started || refused || fallback) return;
  if (socket && (socket.readyState === WebSocket.OPEN || socket.readyState === WebSocket.CONNECTING))
    return;
  const key = credential();
  if (!key) {
    showLink("Open this page from the QR code that the PC shows.", true);
    refused = true;
    return;
  }
  showLink("Connecting…");
  opened = false;
  let ws;
  try {
    ws = new WebSocket("wss://" + location.host + "/link", ["quorvex", key]);
  } catch (e) {
    startFallback();
    return;
  }
  ws.binaryType = "arraybuffer";
  socket = ws;
  ws.onopen = () => {
    opened = true;
    showLink("Connected");
  };
  ws.onmessage = (event) => {
    if (typeof event.data === "string") takeText(event.data);
  };
  ws.onclose = (event) => {
    if (socket !== ws) return;
    socket = null;
    if (event.code >= 4000 && event.code < 4100) {
      refused = event.code !== 4004;
      showLink(event.reason || "refused", true);
      return;
    }
    if (!opened) {
      startFallback();
      return;
    }
    showLink("Connection lost: connecting again…");
    if (document.visibilityState === "visible") retryTimer = setTimeout(connect, 1000);
  };
}

function startFallback() {
  fallback = true;
  showLink("Sending by HTTPS requests (the WebSocket could not open)");
  setTimeout(postLines, 0);
}

// Gives up a request after FALLBACK_TIMEOUT_MS, where the browser can abort one.
function timeoutSignal() {
  if (typeof AbortSignal === "undefined") return undefined;
  if (AbortSignal.timeout) return AbortSignal.timeout(FALLBACK_TIMEOUT_MS);
  if (typeof AbortController === "undefined") return undefined;
  const controller = new AbortController();
  setTimeout(() => controller.abort(), FALLBACK_TIMEOUT_MS);
  return controller.signal;
}

async function postLines() {
  if (!fallback || refused || posting) return;
  posting = true;
  const lines = batch;
  batch = [];
  try {
    const size = lines.reduce((sum, b) => sum + b.length, 0);
    const body = new Uint8Array(size);
    let at = 0;
    for (const b of lines) {
      body.set(b, at);
      at += b.length;
    }
    const answer = await fetch("/lines", {
      method: "POST",
      headers: { "X-Quorvex-Key": credential(), "Content-Type": "application/octet-stream" },
      body,
      cache: "no-store",
      signal: timeoutSignal(),
    });
    const text = await answer.text();
    if (answer.ok) {
      takeText(text);
      showLink("Sending by HTTPS requests (the WebSocket could not open)");
    } else {
      refused = true;
      showLink(text || "refused", true);
    }
  } catch (e) {
    // The keys go again with the next request: a release lost would leave the key held on the PC.
    batch = lines.filter((b) => b[0] !== 0x61).concat(batch);
    showLink("Sending by HTTPS requests: the PC does not answer");
  } finally {
    posting = false;
  }
  if (!refused && document.visibilityState === "visible") setTimeout(postLines, FALLBACK_PERIOD_MS);
}

// The reading turned to the screen as the user holds it, then into the devices' axes and units.
function sampleLine(g) {
  const angle = (screen.orientation ? screen.orientation.angle : window.orientation || 0) || 0;
  const r = (angle * Math.PI) / 180;
  const sx = g.x * Math.cos(r) - g.y * Math.sin(r);
  const sy = g.x * Math.sin(r) + g.y * Math.cos(r);
  const d1 = Math.trunc(-sy * UNITS_PER_MS2);
  const d2 = Math.trunc(sx * UNITS_PER_MS2);
  const z = Math.trunc(-g.z * UNITS_PER_MS2);
  let x = d1;
  let y = d2;
  if (rotation === 0) {
    x = -d2;
    y = d1;
  } else if (rotation === 180) {
    x = d2;
    y = -d1;
  } else if (rotation === 270) {
    x = -d1;
    y = -d2;
  }
  return "a " + x + " " + y + " " + z + "\r\n";
}

function onMotion(event) {
  const g = event.accelerationIncludingGravity;
  if (!g || g.x === null || g.y === null || g.z === null) return;
  send(bytesOf(sampleLine(g)));
}

function keyLine(down, code) {
  return Uint8Array.of(down ? 0x6b : 0x4b, Number(code) & 0xff, 13, 10);
}

function bindKey(button) {
  let held = false;
  const release = () => {
    if (!held) return;
    held = false;
    button.classList.remove("held");
    send(keyLine(false, button.dataset.code));
  };
  button.addEventListener("pointerdown", (event) => {
    event.preventDefault();
    if (held) return;
    held = true;
    button.classList.add("held");
    try {
      button.setPointerCapture(event.pointerId);
    } catch (e) {}
    if (navigator.vibrate) navigator.vibrate(15);
    send(keyLine(true, button.dataset.code));
  });
  button.addEventListener("pointerup", release);
  button.addEventListener("pointercancel", release);
  button.addEventListener("lostpointercapture", release);
}

async function askWakeLock() {
  if (!("wakeLock" in navigator) || document.visibilityState !== "visible") return;
  try {
    wakeLock = await navigator.wakeLock.request("screen");
  } catch (e) {
    wakeLock = null;
  }
}

function start() {
  // Asked in the click itself: iOS gives the sensor only to a user's gesture.
  const asking =
    typeof DeviceMotionEvent !== "undefined" && typeof DeviceMotionEvent.requestPermission === "function"
      ? DeviceMotionEvent.requestPermission()
      : Promise.resolve("granted");
  const root = document.documentElement;
  if (root.requestFullscreen) root.requestFullscreen().catch(() => {});
  askWakeLock();
  asking
    .then((answer) => {
      if (answer !== "granted") {
        showLink("The motion sensor was not allowed: allow it in the browser's settings.", true);
        return;
      }
      started = true;
      $("start").hidden = true;
      $("keys").hidden = false;
      window.addEventListener("devicemotion", onMotion);
      connect();
    })
    .catch(() => showLink("The motion sensor was not allowed: allow it in the browser's settings.", true));
}

function shown() {
  if (document.visibilityState !== "visible") return;
  askWakeLock();
  if (!started) return;
  if (!fallback) {
    // A code refused before may be good now (the PC made a new one): one more try.
    refused = false;
    connect();
  } else if (!posting) {
    refused = false;
    postLines();
  }
}

$("start").addEventListener("click", start);
$("more").addEventListener("click", () => {
  $("keys").hidden = true;
  $("other").hidden = false;
});
$("back").addEventListener("click", () => {
  $("other").hidden = true;
  $("keys").hidden = false;
});
for (const button of document.querySelectorAll("button[data-code]")) bindKey(button);
document.addEventListener("visibilitychange", shown);
window.addEventListener("pageshow", shown);
