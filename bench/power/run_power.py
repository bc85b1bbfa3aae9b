# SPDX-License-Identifier: GPL-3.0-or-later
"""The power benchmark: runs the real program under its own Xvfb and prints, for each state,
its CPU share of one core and its wake-ups (context switches of all its threads) a second.

    python3 run_power.py --exe build/src/app/quorvex --helpers build/bench/power --phone emulators/phone/run_phone.py

bench/run_power.sh builds everything and calls this. Every process it starts is stopped by its
own process id at the end, also on Ctrl-C.
"""

import argparse
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from fake_console import FakeConsole

WINDOW_S = 10  # each state is measured this long
IDLE_CPU_TARGET = 0.1  # % of one core
IDLE_WAKE_TARGET = 10  # a second
RATIO_TARGET = 1.3  # CPU, program / C reader
LATENCY_TARGET_MS = 0.2
LATENCY_RATIO_TARGET = 1.1  # median sample to pointer move, program / C reader
FULL_RATE = 720  # lines a second: the most a 115200-baud link carries
FULL_S = 60  # the program at the full rate; the C reader gets WINDOW_S
SIDE_ROUNDS = 4  # the program beside the C reader, at the same time
STALL_TARGET_MS = 20

children = []  # every process started, stopped by pid at the end


def start(words, **kwargs):
    process = subprocess.Popen(words, **kwargs)
    children.append(process)
    return process


def stop(process, grace=5):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    if process in children:
        children.remove(process)


def stop_all():
    for process in reversed(list(children)):
        stop(process)


# --- what the kernel says about a process ------------------------------------------------------

def thread_counters(pid):
    """{tid: (CPU ns, context switches)} over the process's threads."""
    counters = {}
    task = '/proc/%d/task' % pid
    for tid in os.listdir(task):
        try:
            with open('%s/%s/schedstat' % (task, tid)) as f:
                ns = int(f.read().split()[0])
            switches = 0
            with open('%s/%s/status' % (task, tid)) as f:
                for line in f:
                    if line.startswith(('voluntary_ctxt_switches', 'nonvoluntary_ctxt_switches')):
                        switches += int(line.split()[1])
            counters[tid] = (ns, switches)
        except (FileNotFoundError, ProcessLookupError):
            pass  # the thread ended between the listing and the read
    return counters


def thread_name(pid, tid):
    """The window's thread is the process's first; the others by the names they gave themselves."""
    if tid == str(pid):
        return 'window'
    try:
        with open('/proc/%d/task/%s/comm' % (pid, tid)) as f:
            return f.read().strip()
    except (FileNotFoundError, ProcessLookupError):
        return '?'


def measure(pid, seconds=WINDOW_S, threads=None):
    """CPU as % of one core and context switches a second over `seconds`. A thread that ends
    within the window is not counted; one that starts in it counts from zero. With `threads` (a
    dict), the same figures of each thread's name go there too."""
    return measure_together([pid], seconds, threads)[0]


def measure_together(pids, seconds, threads=None):
    """The figures of measure() for each process, over the same `seconds`; `threads` gets those
    of the first process's threads."""
    before = [thread_counters(pid) for pid in pids]
    t0 = time.monotonic()
    time.sleep(seconds)
    after = [thread_counters(pid) for pid in pids]
    elapsed = time.monotonic() - t0
    figures = []
    for pid, was, now in zip(pids, before, after):
        ns = switches = 0
        for tid, (a_ns, a_sw) in now.items():
            b_ns, b_sw = was.get(tid, (0, 0))
            ns += a_ns - b_ns
            switches += a_sw - b_sw
            if threads is not None and pid == pids[0]:
                cpu, wakes = threads.get(thread_name(pid, tid), (0.0, 0.0))
                threads[thread_name(pid, tid)] = (cpu + 100.0 * (a_ns - b_ns) / (elapsed * 1e9),
                                                  wakes + (a_sw - b_sw) / elapsed)
        figures.append((100.0 * ns / (elapsed * 1e9), switches / elapsed))
    return figures


def rss_kib(pid):
    with open('/proc/%d/status' % pid) as f:
        for line in f:
            if line.startswith('VmRSS:'):
                return int(line.split()[1])
    return 0


# --- the X server, the phone and the program -----------------------------------------------------

def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = start(['Xvfb', '-displayfd', str(write_end), '-screen', '0', '1280x1024x24',
                  '-nolisten', 'tcp', '-noreset'],
                 pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        raise RuntimeError('Xvfb did not start')
    return ':' + number


def start_phone(script, link, rate):
    phone = start([sys.executable, script, '--link', link, '--rate', str(rate),
                   '--exit-with-parent'], stdout=subprocess.PIPE, text=True)
    published = phone.stdout.readline().strip()
    if published != link:
        raise RuntimeError('the emulated phone did not start')
    return phone


def phone_control(link, command):
    with socket.socket(socket.AF_UNIX) as s:
        s.settimeout(10)
        s.connect(link + '.control')
        s.sendall((command + '\n').encode())
        return s.makefile().readline().strip()


def wait_for(seconds, done, step=0.05):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if done():
            return True
        time.sleep(step)
    return done()


def write_conf(folder, ports, mode):
    with open(os.path.join(folder, 'conf.ini'), 'w', newline='') as f:
        f.write('[Main]\r\nports=%s\r\nmode=%d\r\nsound=0\r\n' % (ports, mode))


def start_program(folder, display):
    # conf.ini lives beside the executable, so the program runs from a copy in its own folder.
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM='xcb')
    return start([os.path.join(folder, 'quorvex')], cwd=folder, env=env,
                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def helper(args, name):
    return os.path.join(args.helpers, name)


def start_stall_probe(args, program, display):
    return start([helper(args, 'stall_probe'), str(program.pid)], stdout=subprocess.PIPE,
                 text=True, env=dict(os.environ, DISPLAY=display))


def stop_stall_probe(probe):
    """The longest stall in ms, the pings answered and how many took over 20 ms."""
    stop(probe)
    words = probe.stdout.read().split()
    return (float(words[1]), int(words[2]), int(words[3])) if words else None


def latency(args, console, display):
    out = subprocess.run([helper(args, 'pointer_probe'), 'latency', str(console.master), '200',
                          '10'], pass_fds=(console.master,), env=dict(os.environ, DISPLAY=display),
                         capture_output=True, text=True, timeout=60).stdout.split()
    # median, p99, max, moved, count
    return float(out[1]), float(out[2]), float(out[3]), int(out[4]), int(out[5])


def full_link(args, console, display, pid, seconds, threads=None):
    """Streams FULL_RATE lines a second for `seconds`, each moving the pointer to the other side,
    while motion_counter counts the pointer's moves and the reader's CPU is measured."""
    counter = start([helper(args, 'motion_counter'), '1000', '30000', str(seconds * 1000 - 500)],
                    stdin=subprocess.PIPE,
                    stdout=subprocess.PIPE, text=True, env=dict(os.environ, DISPLAY=display))
    if counter.stdout.readline().strip() != 'ready':
        raise RuntimeError('the motion counter did not start')
    sent = {}

    def send():
        t0 = time.monotonic()
        sent['end_ns'], sent['lines'] = console.stream(FULL_RATE, seconds, alternate=True)
        sent['rate'] = sent['lines'] / (time.monotonic() - t0)
    thread = threading.Thread(target=send, daemon=True)
    thread.start()
    time.sleep(0.5)
    cpu, wakes = measure(pid, seconds - 1, threads)
    thread.join()
    out = counter.communicate('%d\n' % sent['end_ns'], timeout=60)[0].split()
    children.remove(counter)
    if len(out) != 6:
        raise RuntimeError('the motion counter gave no count')
    # moves, ms from the last line to the last move, still moving at the cap
    return (sent['lines'], sent['rate'], int(out[1]), float(out[2]), out[3] == '1', cpu, wakes,
            seconds, int(out[4]))


# --- the states -----------------------------------------------------------------------------------

def with_phone(args, folder, display, results):
    link = os.path.join(folder, 'phone')
    print('Starting the emulated phone...', flush=True)
    phone = start_phone(args.phone, link, 100)
    phone_control(link, 'circle 30 8000')

    write_conf(folder, os.path.join(folder, 'nothing-here-*'), 0)
    program = start_program(folder, display)
    time.sleep(3)  # start-up done
    print('Searching (no port matches)...', flush=True)
    results['searching'] = measure(program.pid)

    print('Event-loop stalls while searching (2 s)...', flush=True)
    probe = start_stall_probe(args, program, display)
    time.sleep(2)
    results['stall_searching'] = stop_stall_probe(probe)

    probe = start_stall_probe(args, program, display)
    time.sleep(0.5)
    print('Connecting to the phone (conf.ini now names it)...', flush=True)
    t0 = time.monotonic()
    write_conf(folder, link, 0)
    if not wait_for(30, lambda: 'PAUSE' in phone_control(link, 'screen'), 0.02):
        raise RuntimeError('the program did not connect to the emulated phone')
    results['connect_s'] = time.monotonic() - t0
    time.sleep(1)  # the rest of the upload: rotation, lock, barrier, pause key
    results['stall'] = stop_stall_probe(probe)

    time.sleep(2)
    print('Connected and paused...', flush=True)
    results['paused'] = measure(program.pid)

    subprocess.run([helper(args, 'press_key'), 'p'], env=dict(os.environ, DISPLAY=display),
                   check=True)
    if not wait_for(5, lambda: 'PAUSE' not in phone_control(link, 'screen')):
        raise RuntimeError('P did not resume the phone')
    time.sleep(1)
    print('Running, the emulated phone at 100 samples a second...', flush=True)
    log = link + '.out.log'
    lines_before = count_samples(log)
    results['running_phone'] = measure(program.pid)
    results['phone_rate'] = (count_samples(log) - lines_before) / WINDOW_S
    stop(program)
    stop(phone)


def count_samples(log):
    with open(log, 'rb') as f:
        return sum(1 for line in f if line.startswith(b'a '))


def streamed(console, rate, seconds, together=()):
    """Streams in the background (the consoles `together` get the same lines); returns the
    thread."""
    thread = threading.Thread(target=console.stream, args=(rate, seconds),
                              kwargs={'together': together}, daemon=True)
    thread.start()
    return thread


def start_reader_at_100(args, console, display, link, blocking=False):
    """The minimal C reader on the pty while 100 samples a second come: the reader, still
    running, and its CPU and wake-ups. `blocking`: it sleeps in read() instead of poll()."""
    reader = start([helper(args, 'minimal_reader')] + (['--blocking'] if blocking else []) +
                   [link], env=dict(os.environ, DISPLAY=display))
    time.sleep(0.5)
    thread = streamed(console, 100, WINDOW_S + 2)
    time.sleep(1)
    figures = measure(reader.pid)
    thread.join()
    return reader, figures


def side_by_side(args, console, other, display, program, rate):
    """The program on `console` and the C reader on `other` at the same time, each sent the same
    `rate` samples a second, for SIDE_ROUNDS rounds; which of the two gets each line first
    changes from round to round. Returns each round's (program's CPU, reader's CPU)."""
    rounds = []
    for number in range(SIDE_ROUNDS):
        reader = start([helper(args, 'minimal_reader'), other.link],
                       env=dict(os.environ, DISPLAY=display))
        time.sleep(0.5)
        first, second = (console, other) if number % 2 == 0 else (other, console)
        thread = streamed(first, rate, WINDOW_S + 2, together=[second])
        time.sleep(1)
        (program_cpu, _), (reader_cpu, _) = measure_together([program.pid, reader.pid], WINDOW_S)
        thread.join()
        stop(reader)
        rounds.append((program_cpu, reader_cpu))
    return rounds


def with_fake_console(args, folder, display, results):
    link = os.path.join(folder, 'console')
    console = FakeConsole(link)
    other = FakeConsole(os.path.join(folder, 'console-2'))  # the C reader's, beside the program
    try:
        # The C reader is measured before the program and after it: the machine's state drifts
        # over the minutes between, and the program is compared with the mean of the two.
        print('Running, the minimal C reader on a pty at 100 samples a second...', flush=True)
        reader, results['running_reader_before'] = start_reader_at_100(args, console, display,
                                                                        link)
        stop(reader)
        print('Running, the minimal C reader sleeping in read() at 100 samples a second...',
              flush=True)
        reader, results['running_blocking'] = start_reader_at_100(args, console, display, link,
                                                                   blocking=True)
        stop(reader)
        write_conf(folder, link, 1)  # the LFS mouse mode: every sample moves the pointer
        program = start_program(folder, display)
        if not console.started.wait(30):
            raise RuntimeError('the program did not upload its script to the fake console')
        time.sleep(1)
        print('Running, the program on a pty at 100 samples a second...', flush=True)
        thread = streamed(console, 100, WINDOW_S + 2)
        time.sleep(1)
        results['threads_program'] = {}
        results['running_program'] = measure(program.pid, threads=results['threads_program'])
        thread.join()
        results['side_by_side'] = {}
        for rate in (100, FULL_RATE):
            print('The program and the minimal C reader side by side at %d lines a second, %d '
                  'rounds...' % (rate, SIDE_ROUNDS), flush=True)
            results['side_by_side'][rate] = side_by_side(args, console, other, display, program,
                                                         rate)
        print('Time from sample to pointer move, the program...', flush=True)
        results['latency_program'] = latency(args, console, display)

        print('The full link: %d lines a second for %d s...' % (FULL_RATE, FULL_S), flush=True)
        results['threads_full'] = {}
        results['full_program'] = full_link(args, console, display, program.pid, FULL_S,
                                            results['threads_full'])

        print('Flood: 5,000 lines a second for 30 s...', flush=True)
        rss_before = rss_kib(program.pid)
        t0 = time.monotonic()
        end_ns, sent = console.stream(5000, 30)
        flood_rate = sent / (time.monotonic() - t0)
        rss_end = rss_kib(program.pid)
        settle = subprocess.run([helper(args, 'pointer_probe'), 'settle', str(end_ns), '1000',
                                 '30000'], env=dict(os.environ, DISPLAY=display),
                                capture_output=True, text=True, timeout=60).stdout.split()
        results['flood'] = (rss_before, rss_end, rss_kib(program.pid), flood_rate,
                            float(settle[1]), settle[2] == '1')
        # Until now the window was shown while another window had the focus, as while a game is
        # played; last, the window the user watches, with its readout's full pace.
        print('Running, the program on a pty at 100 samples a second, its window watched...',
              flush=True)
        subprocess.run([helper(args, 'focus_window'), str(program.pid)], check=True,
                       env=dict(os.environ, DISPLAY=display))
        thread = streamed(console, 100, WINDOW_S + 2)
        time.sleep(1)
        results['threads_watched'] = {}
        results['running_watched'] = measure(program.pid, threads=results['threads_watched'])
        thread.join()
        stop(program)

        print('Running, the minimal C reader on the same pty at 100 samples a second...',
              flush=True)
        reader, results['running_reader'] = start_reader_at_100(args, console, display, link)
        results['latency_reader'] = latency(args, console, display)
        print('The minimal C reader at %d lines a second for %d s...' % (FULL_RATE, WINDOW_S),
              flush=True)
        results['full_reader'] = full_link(args, console, display, reader.pid, WINDOW_S)
        stop(reader)
    finally:
        console.close()
        other.close()


# --- the report -----------------------------------------------------------------------------------

def report(results):
    def row(name, figures, target):
        print('%-44s %-28s %s' % (name, figures, target))

    def threads_of(key):
        # The two threads that the samples keep busy, and the rest together.
        threads = results.get(key)
        if not threads:
            return
        rest = [0.0, 0.0]
        for name, (cpu, wakes) in threads.items():
            if name not in ('window', 'session'):
                rest[0] += cpu
                rest[1] += wakes
        for name, (cpu, wakes) in (('window', threads.get('window', (0.0, 0.0))),
                                   ('session', threads.get('session', (0.0, 0.0))),
                                   ('others', rest)):
            row('  %s thread%s' % (name, 's' if name == 'others' else ''),
                '%7.3f %%  %8.1f /s' % (cpu, wakes), '')

    def state(name, key, target):
        if key in results:
            cpu, wakes = results[key]
            row(name, '%7.3f %%  %8.1f /s' % (cpu, wakes), target)

    print()
    print('Load average at the start: %s' % results['load'])
    row('state', '    CPU   wake-ups', 'target')
    idle = '< %.1f %%, < %d /s' % (IDLE_CPU_TARGET, IDLE_WAKE_TARGET)
    state('no phone, searching', 'searching', idle)
    state('connected, paused', 'paused', idle)
    if 'phone_rate' in results:
        state('running, emulated phone (%.0f samples/s)' % results['phone_rate'],
              'running_phone', '')
    state('running, program on a pty (100 samples/s)', 'running_program', '')
    threads_of('threads_program')
    state('  the same, its window watched', 'running_watched', '')
    threads_of('threads_watched')
    state('running, minimal C reader (100 samples/s)', 'running_reader_before', '')
    state('  the same, after the program', 'running_reader', '')
    state('  sleeping in read(), not poll()', 'running_blocking', '')
    readers = [results[key][0] for key in ('running_reader_before', 'running_reader')
               if key in results]
    for key, name in (('running_program', ''), ('running_watched', ', window watched')):
        if key in results and readers:
            ratio = results[key][0] / max(sum(readers) / len(readers), 1e-9)
            row('CPU ratio, program / mean C reader%s' % name, '%7.2f x' % ratio, '')
    for rate, rounds in results.get('side_by_side', {}).items():
        ratios = [program / max(reader, 1e-9) for program, reader in rounds]
        row('CPU ratio side by side at %d lines/s' % rate, '%7.2f x (median of %d)' %
            (statistics.median(ratios), len(ratios)), '<= %.1f x' % RATIO_TARGET)
        for program, reader in rounds:
            row('  a round: program / C reader', '%7.3f %% / %.3f %% = %.2f x' %
                (program, reader, program / max(reader, 1e-9)), '')
    if 'running_program' in results and 'running_blocking' in results:
        ratio = results['running_program'][0] / max(results['running_blocking'][0], 1e-9)
        row('CPU ratio, program / reader in read()', '%7.2f x' % ratio, '')
    for key, name in (('latency_program', 'program'), ('latency_reader', 'minimal C reader')):
        if key in results:
            median, p99, longest, moved, count = results[key]
            row('sample to pointer move, %s' % name,
                'median %.3f ms, p99 %.2f ms, max %.2f ms' % (median, p99, longest),
                '< %.1f ms (median)%s' % (LATENCY_TARGET_MS,
                                          '' if moved == count else
                                          '; %d of %d samples moved it' % (moved, count)))
    if 'latency_program' in results and 'latency_reader' in results:
        ratio = results['latency_program'][0] / max(results['latency_reader'][0], 1e-9)
        row('median to pointer, program / C reader', '%7.2f x' % ratio,
            '<= %.1f x' % LATENCY_RATIO_TARGET)
        ratio = results['latency_program'][1] / max(results['latency_reader'][1], 1e-9)
        row('p99 to pointer, program / C reader', '%7.2f x' % ratio, '')
    period_ms = 1000.0 / FULL_RATE
    for key, name in (('full_program', 'program'), ('full_reader', 'minimal C reader')):
        if key in results:
            lines, rate, moves, last_ms, moving, cpu, wakes, seconds, last_x = results[key]
            title = '%d lines/s for %d s, %s' % (FULL_RATE, seconds, name)
            row(title, '%7.3f %%  %8.1f /s' % (cpu, wakes), '')
            if key == 'full_program':
                threads_of('threads_full')
            row('  lines sent / pointer moves', '%d (%.0f /s) / %d' % (lines, rate, moves),
                'every sample' + ('' if moves == lines else ': %+d' % (moves - lines)))
            row('  last line to last pointer move',
                '> 30 s, still moving' if moving else '%.3f ms (x = %d)' % (last_ms, last_x),
                '<= %.2f ms (one sample period)' % period_ms)
    if 'full_program' in results and 'full_reader' in results:
        ratio = results['full_program'][5] / max(results['full_reader'][5], 1e-9)
        row('CPU ratio at %d lines/s, program / C reader' % FULL_RATE, '%7.2f x' % ratio, '')
    if 'flood' in results:
        before, end, after, rate, settle, moving = results['flood']
        row('flood, lines a second sent', '%9.0f' % rate, '5000')
        row('flood, VmRSS before / at end / settled', '%d / %d / %d KiB' % (before, end, after),
            'flat')
        row('flood, pointer settles after its end',
            ('> %.0f s, still moving' % (settle / 1000)) if moving else '%.1f ms' % settle,
            'one sample period')
    for key, name in (('stall_searching', 'searching'), ('stall', 'connect + upload')):
        if results.get(key):
            longest, pings, over = results[key]
            row('longest event-loop stall, %s' % name, '%.1f ms (%d pings, %d > 20 ms)' %
                (longest, pings, over), '< %d ms' % STALL_TARGET_MS)
    if 'connect_s' in results:
        row('conf.ini names the phone -> phone paused', '%.1f s' % results['connect_s'], '')


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--exe', required=True, help='the program, build/src/app/quorvex')
    parser.add_argument('--helpers', required=True, help='folder of the compiled C helpers')
    parser.add_argument('--phone', required=True, help="emulators/phone/run_phone.py")
    args = parser.parse_args()
    for name in ('exe', 'helpers', 'phone'):
        setattr(args, name, os.path.abspath(getattr(args, name)))

    # Ctrl-C, a closed terminal and a kill all end here, so that the finally below stops
    # every process started.
    def leave(signum, frame):
        raise KeyboardInterrupt
    signals = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)
    for signum in signals:
        signal.signal(signum, leave)

    results = {'load': open('/proc/loadavg').read().split()[0:3]}
    folder = tempfile.mkdtemp(prefix='quorvex-power-')
    try:
        shutil.copy(args.exe, os.path.join(folder, 'quorvex'))
        display = start_xvfb()
        print('Xvfb on %s; the program runs from %s' % (display, folder), flush=True)
        with_phone(args, folder, display, results)
        with_fake_console(args, folder, display, results)
    except KeyboardInterrupt:
        print('\nInterrupted; stopping what was started.', file=sys.stderr)
        return 130
    except (RuntimeError, OSError, subprocess.SubprocessError, ValueError) as error:
        # A process that died early: what was measured so far is still reported.
        print('Failed: %s' % error, file=sys.stderr)
        return 1
    finally:
        for signum in signals:  # a second Ctrl-C must not cut the clean-up short
            signal.signal(signum, signal.SIG_IGN)
        stop_all()
        shutil.rmtree(folder, ignore_errors=True)
        report(results)
    return 0


if __name__ == '__main__':
    sys.exit(main())
