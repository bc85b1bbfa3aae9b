# SPDX-License-Identifier: GPL-3.0-or-later
"""The reconnect soak: one running program, its phone killed and started again on the same link
N times. Prints per cycle the time from the new phone's link appearing to the program showing
"Paused!" again (the script started, the phone waiting paused), and at the end the program's
open descriptors and threads before the first kill and after the last reconnect, and failures.

    python3 soak_reconnect.py --exe build/src/app/quorvex --helpers build/bench/power \
        --phone emulators/phone/run_phone.py [--cycles 200]

bench/soak_reconnect.sh builds everything and calls this. Every process it starts is stopped
by its own process id at the end, also on Ctrl-C.
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'power'))
from run_power import phone_control, start, start_phone, start_xvfb, stop, stop_all, wait_for  # noqa: E402


def holdings(pid):
    return len(os.listdir('/proc/%d/fd' % pid)), len(os.listdir('/proc/%d/task' % pid))


def pool_threads_ended(pid):
    """Qt's global thread pool keeps the threads of its start-up work (each with a descriptor of
    its own) until 30 s after their last task; the counts compare once they have ended."""
    for tid in os.listdir('/proc/%d/task' % pid):
        with open('/proc/%d/task/%s/comm' % (pid, tid)) as f:
            if f.read().strip() == 'Thread (pooled)':
                return False
    return True


def count_in(path, text):
    with open(path, errors='replace') as f:
        return f.read().count(text)


def screen(link):
    try:
        return phone_control(link, 'screen')
    except OSError:
        return ''


def running(link):
    shown = screen(link)
    return shown != '' and 'PAUSE' not in shown


def resume(args, display, link):
    """The PC pause key P; whether the phone then runs ("Running...")."""
    subprocess.run([os.path.join(args.helpers, 'press_key'), 'p'],
                   env=dict(os.environ, DISPLAY=display), check=True)
    return wait_for(5, lambda: running(link))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--exe', required=True)
    parser.add_argument('--helpers', required=True)
    parser.add_argument('--phone', required=True)
    parser.add_argument('--cycles', type=int, default=200)
    args = parser.parse_args()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))

    folder = tempfile.mkdtemp(prefix='quorvex-soak-')
    link = os.path.join(folder, 'phone')
    conf = os.path.join(folder, 'conf.ini')
    os.mkdir(os.path.join(folder, 'modes'))
    with open(conf, 'w', newline='') as f:
        f.write('[Main]\r\nports=%s\r\nmode=0\r\nsound=0\r\n' % link)
    log_path = os.path.join(folder, 'stderr.log')
    started = 'script started on ' + link
    ended = 'connection to %s ended' % link
    times, failures = [], []
    try:
        display = start_xvfb()
        phone = start_phone(args.phone, link, 40)
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM='xcb', HOME=folder,
                   XDG_CONFIG_HOME=os.path.join(folder, 'config'),
                   XDG_DATA_HOME=os.path.join(folder, 'data'))
        with open(log_path, 'w') as log:
            program = start([os.path.abspath(args.exe), '--verbose', '--config', conf, '--modes',
                             os.path.join(folder, 'modes')], cwd=folder, env=env, stderr=log)
        if not (wait_for(30, lambda: count_in(log_path, started) == 1) and
                wait_for(10, lambda: 'PAUSE' in screen(link)) and resume(args, display, link)):
            print('the program did not connect and resume at the start')
            return 1
        print('Waiting for Qt\'s start-up pool threads to end (30 s)...', flush=True)
        wait_for(60, lambda: pool_threads_ended(program.pid), step=0.5)
        before = holdings(program.pid)
        print('Before the first kill: %d descriptors, %d threads' % before, flush=True)

        for cycle in range(1, args.cycles + 1):
            problem = None
            phone.kill()  # SIGKILL by pid: the phone dies, its link is left dangling
            phone.wait()
            if not wait_for(10, lambda: count_in(log_path, ended) == cycle):
                problem = 'the connection did not end'
            stop(phone)
            phone = start_phone(args.phone, link, 40)
            t0 = time.monotonic()
            if problem is None and not (
                    wait_for(30, lambda: count_in(log_path, started) == cycle + 1) and
                    wait_for(10, lambda: 'PAUSE' in screen(link))):
                problem = 'no "Paused!" within 40 s'
            elapsed = time.monotonic() - t0
            if problem is None and not resume(args, display, link):
                problem = 'P did not resume'
            if program.poll() is not None:
                problem = 'the program ended (status %s)' % program.returncode
            if problem is None:
                times.append(elapsed)
                print('cycle %3d: Paused! again %.2f s after the phone came back'
                      % (cycle, elapsed), flush=True)
            else:
                failures.append((cycle, problem))
                print('cycle %3d: FAILED: %s' % (cycle, problem), flush=True)
                if program.poll() is not None:
                    break

        if program.poll() is None:
            wait_for(5, lambda: holdings(program.pid) == before)
            after = holdings(program.pid)
            print('After the last reconnect: %d descriptors, %d threads' % after)
        else:
            after = None
        print()
        print('cycles: %d, failures: %d' % (len(times) + len(failures), len(failures)))
        for cycle, problem in failures:
            print('  cycle %d: %s' % (cycle, problem))
        if times:
            print('time to "Paused!" again: median %.2f s, min %.2f s, max %.2f s'
                  % (statistics.median(times), min(times), max(times)))
        print('descriptors %d -> %s, threads %d -> %s' % (
            before[0], after[0] if after else '-', before[1], after[1] if after else '-'))
        return 0 if not failures and after == before else 1
    finally:
        stop_all()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
