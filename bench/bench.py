#!/usr/bin/env python3
"""Measures what waiting costs ringwait20, beside two peers, each on its own
pseudo-terminal of 80x25 whose output is read and counted as it comes.

ringwait20 runs on a generated dial file: the time from fork to the first
complete Dial line; the CPU time and the bytes written per second while it
waits at the Dial line and while it counts down to a time about 15 s ahead;
the time from a digit typed at the time prompt to its echo; the peak resident
memory. The peers are `sleep` (nothing to show: the floor) and a busy-poll
loop that redraws two clock lines and polls the keyboard with no pause.

Usage: bench.py RINGWAIT20 BUSY_POLL
"""
import fcntl
import os
import select
import signal
import statistics
import struct
import sys
import tempfile
import termios
import time

CLOCK_TICK = os.sysconf("SC_CLK_TCK")
WAIT_SECONDS = 11.0  # each measured wait
DIGITS = 24  # digits typed for the echo latency
STARTS = 5  # start-ups timed; the median is shown
DIAL_END = b"ASP(BENCHSCR)"  # the end of the Dial line's text


def make_dial_file(folder):
    """A Release 2.0 dial file: one entry in use among empty ones."""
    header, entry, count = 250, 74, 200
    image = bytearray(b"\x00" * (header + entry * count))
    for i in range(count):
        start = header + i * entry
        image[start : start + 24] = b" " * 24
    first = header + entry
    image[first : first + entry] = bytes(entry)
    image[first : first + 11] = b"Bench Party"
    image[first + 25 : first + 33] = b"555-0100"
    image[first + 52 : first + 60] = b"BENCHSCR"
    path = os.path.join(folder, "bench.dir")
    with open(path, "wb") as f:
        f.write(image)
    return path


class Printable:
    """The text in a terminal byte stream, with the control sequences taken out."""

    def __init__(self):
        self.state = "text"

    def feed(self, data):
        text = bytearray()
        for b in data:
            if self.state == "text":
                if b == 0x1B:
                    self.state = "escape"
                elif b >= 0x20:
                    text.append(b)
            elif self.state == "escape":
                self.state = "csi" if b == ord("[") else "osc" if b == ord("]") else "text"
            elif self.state == "csi":
                if 0x40 <= b <= 0x7E:
                    self.state = "text"
            elif self.state == "osc" and b in (0x07, 0x9C):
                self.state = "text"
        return bytes(text)


class Child:
    """A program on its own pseudo-terminal, its output drained and counted."""

    def __init__(self, argv, cwd):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        env = dict(os.environ, TERM="xterm-256color")
        self.started = time.perf_counter()
        pid = os.fork()
        if pid == 0:
            try:
                os.setsid()
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
                for fd in (0, 1, 2):
                    os.dup2(slave, fd)
                os.close(master)
                os.close(slave)
                os.chdir(cwd)
                os.execve(argv[0], argv, env)
            finally:
                os._exit(127)
        os.close(slave)
        self.pid, self.fd = pid, master
        self.total = 0  # bytes read from the terminal
        self.window = bytearray()  # bytes since the last mark
        self.ended = False
        self.status = None
        self.hwm_kib = 0

    def pump(self, timeout):
        """Reads what arrives within timeout; returns it (empty at the end)."""
        if self.ended:
            time.sleep(max(timeout, 0))
            return b""
        ready, _, _ = select.select([self.fd], [], [], max(timeout, 0))
        if not ready:
            return b""
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            data = b""
        if not data:
            self.ended = True
        self.total += len(data)
        self.window += data
        if len(self.window) > 1 << 16:
            del self.window[: len(self.window) - 4096]
        return data

    def mark(self):
        self.window = bytearray()

    def wait_for(self, marker, timeout=10.0):
        """Reads until marker has come since the last mark; returns the moment it came."""
        deadline = time.perf_counter() + timeout
        while marker not in self.window:
            if self.ended or time.perf_counter() > deadline:
                raise RuntimeError(f"{marker!r} never came; last output {bytes(self.window[-300:])!r}")
            self.pump(deadline - time.perf_counter())
        return time.perf_counter()

    def drain(self, seconds):
        deadline = time.perf_counter() + seconds
        while time.perf_counter() < deadline:
            self.pump(deadline - time.perf_counter())
            self.sample_memory()

    def send(self, data):
        os.write(self.fd, data)

    def cpu(self):
        """utime + stime in seconds, and the scheduler's run time in seconds."""
        with open(f"/proc/{self.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        ticks = int(fields[11]) + int(fields[12])
        with open(f"/proc/{self.pid}/schedstat") as f:
            run_ns = int(f.read().split()[0])
        return ticks / CLOCK_TICK, run_ns / 1e9

    def sample_memory(self):
        try:
            with open(f"/proc/{self.pid}/status") as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        self.hwm_kib = int(line.split()[1])
        except OSError:
            pass

    def measure(self, seconds):
        """CPU share (stat, schedstat) and bytes per second over a wait of seconds."""
        cpu0, run0 = self.cpu()
        bytes0, t0 = self.total, time.perf_counter()
        self.drain(seconds)
        cpu1, run1 = self.cpu()
        elapsed = time.perf_counter() - t0
        return {"stat": (cpu1 - cpu0) / elapsed, "sched": (run1 - run0) / elapsed,
                "bytes": (self.total - bytes0) / elapsed}

    def finish(self, timeout=20.0, kill=False):
        """Waits for the end (after SIGTERM when kill); returns the exit status."""
        self.sample_memory()
        if kill:
            os.kill(self.pid, signal.SIGTERM)
        deadline = time.perf_counter() + timeout
        while True:
            # Once the terminal has hung up the child is on its way out: wait for it outright.
            pid, status = os.waitpid(self.pid, 0 if self.ended else os.WNOHANG)
            if pid == self.pid:
                break
            if time.perf_counter() > deadline:
                os.kill(self.pid, signal.SIGKILL)
                pid, status = os.waitpid(self.pid, 0)
                break
            self.pump(0.02)
            self.sample_memory()
        while not self.ended:
            self.pump(0.05)
        os.close(self.fd)
        self.status = os.waitstatus_to_exitcode(status)
        return self.status


def clear_of_second_boundary():
    """Waits until the wall clock is well inside a second, away from the panel's redraw."""
    while not 0.05 <= time.time() % 1.0 <= 0.80:
        time.sleep(0.01)


def echo_latencies(child, echo_of, count):
    """Types count digits, each timed until echo_of(digit) is seen; BSP now and then."""
    latencies = []
    for i in range(count):
        clear_of_second_boundary()
        child.drain(0.02)
        digit = b"%d" % (i % 10)
        child.mark()
        stripper = Printable()
        seen = b""
        sent = time.perf_counter()
        child.send(digit)
        while echo_of(digit) not in seen:
            data = child.pump(2.0 - (time.perf_counter() - sent))
            if time.perf_counter() - sent > 2.0:
                raise RuntimeError(f"no echo of {digit!r}")
            seen += stripper.feed(data) if echo_of(digit) == digit else data
        latencies.append(time.perf_counter() - sent)
        if i % 6 == 5:
            child.send(b"\x08")  # BSP: start the entry again before it runs off the screen
            child.drain(0.05)
    return latencies


def startup(argv, folder, marker):
    """The median time from fork to marker on the screen (to the end, without a marker)."""
    times = []
    for _ in range(STARTS):
        child = Child(argv, folder)
        if marker is None:
            child.finish()
            times.append(time.perf_counter() - child.started)
        else:
            times.append(child.wait_for(marker) - child.started)
            child.finish(kill=True)
    return statistics.median(times)


def run_ringwait(program, folder):
    path = make_dial_file(folder)
    r = {"startup": startup([program, path], folder, DIAL_END)}
    child = Child([program, path], folder)
    child.wait_for(DIAL_END)
    child.drain(0.5)
    r["dial"] = child.measure(WAIT_SECONDS)

    child.send(b"y")
    child.mark()
    child.wait_for(b"[Yn]")
    child.drain(0.1)
    child.send(b"n")
    child.mark()
    child.wait_for(b"==>")
    child.drain(0.2)
    lat = echo_latencies(child, lambda d: d, DIGITS)
    r["echo_median"], r["echo_max"] = statistics.median(lat), max(lat)
    child.send(b"\x08")
    child.drain(0.1)

    target = time.localtime(time.time() + WAIT_SECONDS + 4)
    child.mark()
    child.send(b"%d:%02d:%02d\r" % (target.tm_hour, target.tm_min, target.tm_sec))
    child.wait_for(b"Time left in seconds")
    child.drain(0.3)
    r["countdown"] = child.measure(WAIT_SECONDS)
    r["status"] = child.finish(timeout=10.0)
    r["hwm"] = child.hwm_kib
    return r


def run_sleep(folder):
    r = {"startup": startup(["/bin/sleep", "0"], folder, None)}  # fork to exit: starting any program
    child = Child(["/bin/sleep", "60"], folder)
    child.drain(0.5)
    r["dial"] = r["countdown"] = child.measure(WAIT_SECONDS)
    child.finish(kill=True)
    r["hwm"] = child.hwm_kib
    return r


def run_busy_poll(program, folder):
    r = {"startup": startup([program], folder, b"Time: ")}
    child = Child([program], folder)
    child.wait_for(b"Time: ")
    child.drain(0.5)
    r["dial"] = r["countdown"] = child.measure(WAIT_SECONDS)
    lat = echo_latencies(child, lambda d: b"<" + d + b">", DIGITS)
    r["echo_median"], r["echo_max"] = statistics.median(lat), max(lat)
    child.finish(kill=True)
    r["hwm"] = child.hwm_kib
    return r


def machine():
    model = "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    return f"{os.cpu_count()} CPUs ({model}), Linux {os.uname().release}"


def ratio(mine, peer):
    """mine / peer, written as a fraction when it is small; a dash when there is none."""
    if peer is None or mine is None or peer == 0:
        return "—"
    if mine == 0:
        return "0"
    value = mine / peer
    return f"{value:.3g}x" if value >= 0.01 else f"1/{1 / value:.0f}"


def table(rw, sl, bp):
    pct = lambda v: f"{v * 100:.3f}%"
    ms = lambda v: f"{v * 1000:.2f} ms"
    bps = lambda v: f"{v:,.1f} B/s"
    kib = lambda v: f"{v} KiB"
    rows = [
        ("start-up to the first Dial line, median of %d" % STARTS, "startup", None, ms, 0.020, "20 ms"),
        ("CPU at the Dial line (utime+stime)", "dial", "stat", pct, 0.002, "0.2%"),
        ("CPU at the Dial line (scheduler)", "dial", "sched", pct, 0.002, "0.2%"),
        ("CPU in the countdown (utime+stime)", "countdown", "stat", pct, 0.002, "0.2%"),
        ("CPU in the countdown (scheduler)", "countdown", "sched", pct, 0.002, "0.2%"),
        ("terminal output at the Dial line", "dial", "bytes", bps, 100, "100 B/s"),
        ("terminal output in the countdown", "countdown", "bytes", bps, 100, "100 B/s"),
        ("key to echo, median of %d" % DIGITS, "echo_median", None, ms, 0.005, "5 ms"),
        ("key to echo, maximum", "echo_max", None, ms, None, ""),
        ("peak resident memory (VmHWM)", "hwm", None, kib, 4096, "4096 KiB"),
    ]

    def get(r, key, sub):
        v = r.get(key)
        return v[sub] if sub and v is not None else v

    lines = ["| figure | ringwait20 | sleep | busy poll | target | met | ringwait20 / sleep | ringwait20 / busy poll |",
             "|---|---|---|---|---|---|---|---|"]
    for label, key, sub, fmt, limit, shown in rows:
        mine, floor, busy = get(rw, key, sub), get(sl, key, sub), get(bp, key, sub)
        cell = lambda v: fmt(v) if v is not None else "—"
        met = "" if limit is None else ("yes" if mine <= limit else "NO")
        lines.append(f"| {label} | {cell(mine)} | {cell(floor)} | {cell(busy)} | {shown} | {met} | "
                     f"{ratio(mine, floor)} | {ratio(mine, busy)} |")
    return "\n".join(lines)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    ringwait, busy = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="ringwait-bench-") as folder:
        print("bench: ringwait20 (about 35 s)", file=sys.stderr)
        rw = run_ringwait(ringwait, folder)
        print("bench: sleep (about 12 s)", file=sys.stderr)
        sl = run_sleep(folder)
        print("bench: busy poll (about 15 s)", file=sys.stderr)
        bp = run_busy_poll(busy, folder)
    print(f"Machine: {machine()}")
    print(f"Waits measured over {WAIT_SECONDS:.0f} s each; CPU as a share of one core; "
          f"utime+stime counts in ticks of {1000 // CLOCK_TICK} ms, the scheduler's figure "
          f"(/proc/PID/schedstat) in nanoseconds.")
    print("sleep's start-up is fork to exit of `sleep 0`; the busy poll's is fork to its first clock line.")
    print("Peak memory is VmHWM read from /proc just before the end: the child's ru_maxrss would count")
    print("the forking Python process too, as Linux carries the high-water mark across exec.")
    print(f"ringwait20 ended with status {rw['status']} when the countdown arrived.")
    print()
    print(table(rw, sl, bp))
    if rw["status"] != 0:
        sys.exit("bench: ringwait20 did not end with status 0 at the requested time")


if __name__ == "__main__":
    main()
