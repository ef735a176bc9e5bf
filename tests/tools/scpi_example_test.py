#!/usr/bin/env python3
"""The README's pyvisa example run as a test engineer runs it: Debian's pyvisa and pyvisa-py
against `quarvexctl serve` on the virtual generator (quarvex-sim on a pseudo-terminal).
Exits 77 (skipped) when pyvisa is not installed.

    scpi_example_test.py QUARVEXCTL QUARVEX_SIM EXAMPLE_SCRIPT README
"""
import os
import re
import socket
import subprocess
import sys
import tempfile

SKIPPED = 77


def first_line(process, what):
    line = process.stdout.readline()
    if not line:
        sys.exit(f"{what} printed nothing: {process.stderr.read()}")
    return line.strip()


def query(address, message):
    """One message over a plain socket; the answer line (blocks included) as bytes."""
    with socket.create_connection(address, timeout=60) as connection:
        connection.sendall(message + b"\n")
        answer = b""
        while not answer.endswith(b"\n"):
            chunk = connection.recv(65536)
            if not chunk:
                break
            answer += chunk
        return answer


def block(data):
    length = str(len(data)).encode()
    return b"#" + str(len(length)).encode() + length + data


def main():
    quarvexctl, simulator, example, readme = sys.argv[1:5]
    with open(example) as script, open(readme) as text:
        if "```python\n" + script.read() + "```" not in text.read():
            sys.exit("README.md does not show the example script as it is")
    try:
        import pyvisa  # noqa: F401
        import pyvisa_py  # noqa: F401
    except ImportError:
        print("python3-pyvisa and python3-pyvisa-py are not installed: skipped")
        return SKIPPED
    with tempfile.TemporaryDirectory() as folder:
        environment = dict(os.environ, HOME=folder, XDG_CONFIG_HOME=folder)
        sim = subprocess.Popen([simulator, "--version", "2.7"], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
        server = None
        try:
            port = re.search(r"/dev/pts/\d+", first_line(sim, "quarvex-sim")).group(0)
            definition = os.path.join(folder, "line-fault.ini")
            subprocess.run([quarvexctl, "--port", port, "select", "1", "-o", definition],
                           check=True, env=environment)
            server = subprocess.Popen([quarvexctl, "--port", port, "serve", "--listen",
                                       "127.0.0.1:0"], stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, text=True, env=environment)
            listening = first_line(server, "quarvexctl serve")
            host, tcp_port = re.search(r"(\S+):(\d+)$", listening).groups()
            resource = f"TCPIP0::{host}::{tcp_port}::SOCKET"

            # The driver from the source tree, as the README shows it.
            driver = os.path.join(os.path.dirname(os.path.abspath(example)), "..", "..",
                                  "python")
            run = subprocess.run(["/usr/bin/python3", example, definition, resource],
                                 capture_output=True, text=True, timeout=300,
                                 env=dict(os.environ, PYTHONPATH=driver))
            print(run.stdout, run.stderr)
            if run.returncode != 0:
                sys.exit(f"the example failed with {run.returncode}")
            lines = run.stdout.splitlines()
            if lines[0] != "Tamberlin,Quarvex,0,2.7":
                sys.exit(f"*IDN? answered {lines[0]!r}")
            rms_lines = [line for line in lines[1:] if " rms " in line]
            # Two cycles of eight channels for preset 2 (normal and transient).
            if len(rms_lines) != 16 or not rms_lines[0].startswith("normal V1 rms "):
                sys.exit(f"unexpected readings: {rms_lines}")

            # What the example left on the generator: preset 2 selected, holding the file.
            address = (host, int(tcp_port))
            with open(definition, "rb") as file:
                contents = file.read()
            if query(address, b"PRES?") != b"2\n":
                sys.exit("preset 2 is not selected")
            verified = query(address, b"PRES:VER? 2," + block(contents))
            if verified != b"0\n":
                sys.exit(f"PRES:VER? 2 found {verified!r} differences")
        finally:
            for process in (server, sim):
                if process is not None:
                    process.terminate()
                    process.wait(timeout=30)
    print("the example ran against quarvexctl serve")
    return 0


if __name__ == "__main__":
    sys.exit(main())
