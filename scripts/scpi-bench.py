#!/usr/bin/env python3
"""Times `quarvexctl serve` as a VISA client sees it, over a plain TCP socket:
- 1000 *IDN? round trips and 1000 PRES:SEL? queries (each a status read on the generator)
  against the virtual generator at full speed: per-query latency (median, mean, 99th
  percentile, worst);
- PRESet:DATA 7 (the inrush preset, the longest write) against the virtual generator at the
  wire time of 115200 bit/s, side by side with `quarvexctl --timing write 7` of the same file
  on the same generator in the same run: the server's time from sending the block to the
  *OPC? answer against the tool's transfer time (first request to last reply, which leaves
  out the tool's start and port opening, so the ratio is if anything too high); target 1.03.
  Each also against the wire time of its frames;
- a query right after a command that answers nothing, through pyvisa-py as a lab script sends
  them (its socket with Nagle's algorithm on, as pyvisa-py leaves it): `*ESE 0` then `*ESE?`,
  per pair (skipped without Debian's python3-pyvisa and python3-pyvisa-py);
- FREQ? against the virtual generator at the wire time of 115200 bit/s: per query against the
  wire time of its two frames (as `serve --timing` counts them); target at most 1.2 times.

    scripts/scpi-bench.py BUILD_DIR [RUNS]
"""
import os
import re
import socket
import statistics
import subprocess
import sys
import tempfile
import time


def start(command, what):
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               text=True)
    line = process.stdout.readline()
    if not line:
        sys.exit(f"{what} printed nothing: {process.stderr.read()}")
    return process, line.strip()


class Client:
    def __init__(self, port):
        self.socket = socket.create_connection(("127.0.0.1", port))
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


def latencies(client, message, count):
    times = []
    expected = client.query(message)
    for _ in range(count):
        begin = time.perf_counter()
        answer = client.query(message)
        times.append(time.perf_counter() - begin)
        if answer != expected:
            sys.exit(f"{message!r} answered {answer!r}, before {expected!r}")
    return times


def report(name, times):
    ordered = sorted(times)
    us = [t * 1e6 for t in ordered]
    print(f"{name}: {len(times)} queries, median {statistics.median(us):.0f} us, "
          f"mean {statistics.mean(us):.0f} us, 99th percentile {us[int(0.99 * len(us)) - 1]:.0f} us, "
          f"worst {us[-1]:.0f} us, total {sum(ordered):.3f} s")


def command_then_query(ctl, pty, count=200):
    """*ESE 0 then *ESE? through pyvisa-py, per pair; the server's at-once acknowledgement
    keeps the client's Nagle from holding the query back."""
    try:
        import pyvisa
        manager = pyvisa.ResourceManager("@py")
    except Exception as error:  # noqa: BLE001 - any failure to load means no pyvisa here
        print(f"command then query: skipped, no pyvisa-py ({error})")
        return
    server, line = start([ctl, "--port", pty, "serve", "--listen", "127.0.0.1:0"],
                         "quarvexctl serve")
    try:
        port = int(line.rsplit(":", 1)[1])
        instrument = manager.open_resource(f"TCPIP0::127.0.0.1::{port}::SOCKET",
                                           read_termination="\n", write_termination="\n")
        instrument.query("*IDN?")
        times = []
        for _ in range(count):
            begin = time.perf_counter()
            instrument.write("*ESE 0")
            if instrument.query("*ESE?") != "0":
                sys.exit("*ESE? did not answer 0")
            times.append(time.perf_counter() - begin)
        instrument.close()
        report("*ESE 0 then *ESE? (pyvisa-py)", times)
    finally:
        server.terminate()
        server.wait()


def frequency_against_wire_time(ctl, pty, count=200):
    """FREQ? round trips through the server on a generator paced at 115200 bit/s, against the
    wire time of the two frames that --timing reports for it."""
    server, line = start([ctl, "--port", pty, "--timing", "serve", "--listen", "127.0.0.1:0"],
                         "quarvexctl serve")
    try:
        client = Client(int(line.rsplit(":", 1)[1]))
        client.query(b"*IDN?")
        times = latencies(client, b"FREQ?", count)
    finally:
        server.terminate()
        _, errors = server.communicate()
    # The characters of both frames at 10 bits each (the printed wire time is rounded to ms).
    characters = [int(a) + int(b) for a, b in re.findall(
        r"FREQ\?: transfer [0-9.]+ s, (\d+) request and (\d+) reply characters", errors)]
    wire = statistics.median(characters) * 10 / 115200
    report("FREQ? at 115200 bit/s", times)
    ratios = sorted(t / wire for t in times)
    print(f"FREQ? against its wire time {wire * 1e3:.2f} ms: median "
          f"{statistics.median(ratios):.2f}, 90th percentile {ratios[int(0.9 * len(ratios)) - 1]:.2f}"
          f"; load " + " ".join(open("/proc/loadavg").read().split()[:3]))


def block(data):
    length = str(len(data)).encode()
    return b"#" + str(len(length)).encode() + length + data


def main():
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    ctl = os.path.join(build, "tools", "quarvexctl")
    sim_program = os.path.join(build, "sim", "quarvex-sim")
    with tempfile.TemporaryDirectory() as folder:
        os.environ["HOME"] = folder
        os.environ["XDG_CONFIG_HOME"] = folder
        processes = []
        try:
            sim, line = start([sim_program], "quarvex-sim")
            processes.append(sim)
            pty = re.search(r"/dev/pts/\d+", line).group(0)
            definition = os.path.join(folder, "p.ini")
            subprocess.run([ctl, "--port", pty, "select", "1", "-o", definition], check=True)
            server, line = start([ctl, "--port", pty, "serve", "--listen", "127.0.0.1:0"],
                                 "quarvexctl serve")
            processes.append(server)
            client = Client(int(line.rsplit(":", 1)[1]))
            report("*IDN?", latencies(client, b"*IDN?", 1000))
            report("PRES:SEL?", latencies(client, b"PRES:SEL?", 1000))
            for process in processes:
                process.terminate()
                process.wait()
            processes.clear()

            command_then_query(ctl, pty)
            for process in processes:
                process.terminate()
                process.wait()
            processes.clear()

            paced, line = start([sim_program, "--baud", "115200"], "quarvex-sim --baud")
            processes.append(paced)
            pty = re.search(r"/dev/pts/\d+", line).group(0)
            frequency_against_wire_time(ctl, pty)
            with open(definition, "rb") as file:
                message = b"PRES:DATA 7," + block(file.read()) + b";*OPC?"
            ratios = []
            for _ in range(runs):
                timing = subprocess.run([ctl, "--port", pty, "--timing", "write", "7",
                                         definition], capture_output=True, text=True, check=True)
                wire = float(re.search(r"wire time ([0-9.]+) s", timing.stderr).group(1))
                tool_seconds = float(re.search(r"transfer ([0-9.]+) s", timing.stderr).group(1))
                # A fresh server, so that its write reads the calibration first, as the
                # tool's did: the same frames. Its identity read at start is over before the
                # write is sent.
                server, line = start([ctl, "--port", pty, "serve", "--listen", "127.0.0.1:0"],
                                     "quarvexctl serve")
                client = Client(int(line.rsplit(":", 1)[1]))
                client.query(b"*IDN?")
                begin = time.perf_counter()
                if client.query(message) != b"1":
                    sys.exit("the write did not end")
                seconds = time.perf_counter() - begin
                server.terminate()
                server.wait()
                ratios.append(seconds / tool_seconds)
                print(f"PRESet:DATA 7 at 115200 bit/s: serve {seconds:.3f} s, quarvexctl write 7 "
                      f"{tool_seconds:.3f} s, serve/quarvexctl {seconds / tool_seconds:.3f} "
                      f"(wire time {wire:.3f} s: serve {seconds / wire:.3f}, quarvexctl "
                      f"{tool_seconds / wire:.3f})")
            ratios.sort()
            print(f"serve/quarvexctl over {len(ratios)} runs: best {ratios[0]:.3f}, median "
                  f"{statistics.median(ratios):.3f}, worst {ratios[-1]:.3f}; load "
                  + " ".join(open("/proc/loadavg").read().split()[:3]))
        finally:
            for process in processes:
                process.terminate()
                process.wait()


if __name__ == "__main__":
    main()
