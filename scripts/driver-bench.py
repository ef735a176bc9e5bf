#!/usr/bin/env python3
"""Times the Python driver (python/quarvex) against a raw socket, both on `quarvexctl serve`
over the virtual generator at full speed: 1000 reads of the selected preset through
`Quarvex.preset` (its query and the error queue's answer in one line, pyvisa-py) against 1000
`PRES?` round trips on a plain TCP socket with TCP_NODELAY. The two alternate in rounds of 100
so that the machine's load falls on both alike. Target: the driver at most 1.2 times the raw
round trip.

    /usr/bin/python3 scripts/driver-bench.py BUILD_DIR [ROUNDS] [BAUD]

BAUD paces the virtual generator at that wire speed (115200 a real generator's); without it
the generator answers at once, which leaves the driver's own cost the largest share.
"""
import os
import re
import socket
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "python"))
import quarvex  # noqa: E402

PER_ROUND = 100


def start(command, what, environment):
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               text=True, env=environment)
    line = process.stdout.readline()
    if not line:
        sys.exit(f"{what} printed nothing")
    return process, line.strip()


class RawClient:
    def __init__(self, host, port):
        self.socket = socket.create_connection((host, port))
        self.socket.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.buffer = b""

    def query(self, message):
        self.socket.sendall(message + b"\n")
        while b"\n" not in self.buffer:
            chunk = self.socket.recv(65536)
            if not chunk:
                sys.exit("the server closed the connection")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line


def timed(call, count):
    times = []
    for _ in range(count):
        begin = time.perf_counter()
        call()
        times.append(time.perf_counter() - begin)
    return times


def row(name, times):
    ordered = sorted(times)
    return (f"| {name} | {statistics.median(times) * 1e6:.0f} us | "
            f"{statistics.mean(times) * 1e6:.0f} us | "
            f"{ordered[int(len(ordered) * 0.99) - 1] * 1e6:.0f} us | {sum(times):.3f} s |")


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    pacing = ["--baud", sys.argv[3]] if len(sys.argv) > 3 else []
    with tempfile.TemporaryDirectory() as folder:
        environment = dict(os.environ, HOME=folder, XDG_CONFIG_HOME=folder)
        sim, sim_line = start([os.path.join(build, "sim", "quarvex-sim"), *pacing],
                              "quarvex-sim", environment)
        server = None
        try:
            port = re.search(r"/dev/pts/\d+", sim_line).group(0)
            server, listening = start(
                [os.path.join(build, "tools", "quarvexctl"), "--port", port, "serve",
                 "--listen", "127.0.0.1:0"], "quarvexctl serve", environment)
            host, tcp_port = re.search(r"(\S+):(\d+)$", listening).groups()
            raw = RawClient(host, int(tcp_port))
            driver = quarvex.Quarvex(f"{host}:{tcp_port}", timeout=60000)
            expected = raw.query(b"PRES?")
            if str(driver.preset).encode() != expected:
                sys.exit("the driver and the socket read different presets")
            raw_times, driver_times = [], []
            for _ in range(rounds):
                raw_times += timed(lambda: raw.query(b"PRES?"), PER_ROUND)
                driver_times += timed(lambda: driver.preset, PER_ROUND)
            driver.close()
        finally:
            for process in (server, sim):
                if process is not None:
                    process.terminate()
                    process.wait(timeout=30)
    count = rounds * PER_ROUND
    print(f"| {count} reads of the selected preset | median | mean | 99th percentile | all |")
    print("| --- | --- | --- | --- | --- |")
    print(row("raw socket, `PRES?`", raw_times))
    print(row("driver, `Quarvex.preset`", driver_times))
    ratio = sum(driver_times) / sum(raw_times)
    median_ratio = statistics.median(driver_times) / statistics.median(raw_times)
    print(f"driver / raw socket: {ratio:.2f} (all), {median_ratio:.2f} (medians); target 1.2")
    return 0 if ratio <= 1.2 else 1


if __name__ == "__main__":
    sys.exit(main())
