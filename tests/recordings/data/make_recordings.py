#!/usr/bin/python3
"""Writes the small recordings the tests read, with a writer of their own (Python's struct and
text formatting, nothing of the C++ readers). Run from anywhere; the files land beside it.

  three_phase_1999.cfg/.dat   ASCII, 1999, voltages and currents with a 5th harmonic, CR/LF
  three_phase_binary.cfg/.dat BINARY, 2013, the same, LF only, padded names, secondary ratio 0
  phase_fired_2013.cff        FLOAT32 in the single file, a current fired at 90 degrees
  scope.csv                   an oscilloscope's CSV: time in ms, two channels, semicolons
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
F = 50.0
RATE = 3200.0  # 64 samples a cycle
CYCLES = 5
N = int(RATE / F * CYCLES)

CHANNELS = [  # name, unit, rms, phase (degrees, sine form, at the first sample), 5th in %
    ("VA", "V", 230.0, 10.0, 3.0),
    ("VB", "V", 230.0, -110.0, 3.0),
    ("VC", "V", 230.0, 130.0, 3.0),
    ("IA", "A", 5.0, -20.0, 25.0),
]


def value(channel, n):
    _, _, rms, phase, fifth = channel
    angle = 2 * math.pi * F * n / RATE + math.radians(phase)
    return rms * math.sqrt(2) * (math.sin(angle) + fifth / 100 * math.sin(5 * angle))


FIRED_RATE = 12800.0  # 256 samples a cycle: the jumps need them
FIRED_N = int(FIRED_RATE / F * CYCLES)


def phase_fired(n):
    """A current conducting from 90 to 180 degrees of each half cycle, 10 A peak; a sample
    on the jump takes the mean of both sides."""
    angle = 2 * math.pi * F * n / FIRED_RATE
    theta = angle % math.pi
    if math.isclose(theta, math.pi / 2):
        return 5.0 * math.sin(angle)
    return 10.0 * math.sin(angle) if theta > math.pi / 2 else 0.0


def cfg(revision, fmt, analog, multipliers, line_end, ratios="100,1,S", padded=False, rate=RATE, count=N):
    lines = [f"Test bench,Quarvex tests,{revision}", f"{len(analog) + 1},{len(analog)}A,1D"]
    for i, (channel, a) in enumerate(zip(analog, multipliers)):
        name = f"{channel[0]}   " if padded else channel[0]
        lines.append(f"{i + 1},{name},{channel[0][-1]},,{channel[1]},{a:.12g},0,0,-32767,32767,{ratios}")
    lines += ["1,Trip,,,0", f"{F:g}", "1", f"{rate:g},{count}",
              "17/12/2026,10:00:00.000000", "17/12/2026,10:00:00.020000", fmt, "1"]
    if revision == 2013:
        lines += ["+1h,+1h", "0,0"]
    return line_end.join(lines) + line_end


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as out:
        out.write(data)


def main():
    stamps = [round(n * 1e6 / RATE) for n in range(N)]
    ascii_rows = [",".join([str(n + 1), str(stamps[n])] + [f"{value(c, n):.6f}" for c in CHANNELS] + ["0"])
                  for n in range(N)]
    write("three_phase_1999.cfg", cfg(1999, "ASCII", CHANNELS, [1.0] * 4, "\r\n").encode())
    write("three_phase_1999.dat", ("\r\n".join(ascii_rows) + "\r\n").encode())

    multipliers = [max(abs(value(c, n)) for n in range(N)) / 30000 for c in CHANNELS]
    binary = b"".join(struct.pack("<II", n + 1, stamps[n]) +
                      b"".join(struct.pack("<h", round(value(c, n) / a)) for c, a in zip(CHANNELS, multipliers)) +
                      struct.pack("<H", 0) for n in range(N))
    write("three_phase_binary.cfg", cfg(2013, "BINARY", CHANNELS, multipliers, "\n", "100,0,S", True).encode())
    write("three_phase_binary.dat", binary)

    fired = [("IL", "A", 0, 0, 0)]
    payload = b"".join(struct.pack("<IIfH", n + 1, round(n * 1e6 / FIRED_RATE), phase_fired(n), 0)
                       for n in range(FIRED_N))
    cff = ("--- file type: CFG ---\r\n" + cfg(2013, "FLOAT32", fired, [1.0], "\r\n", rate=FIRED_RATE, count=FIRED_N) +
           "--- file type: INF ---\r\n--- file type: HDR ---\r\nPhase-fired current, 90 degrees\r\n" +
           f"--- file type: DAT FLOAT32: {len(payload)} ---\r\n").encode() + payload
    write("phase_fired_2013.cff", cff)

    rows = ["Time [ms];U1 [V];I1 [A]"]
    rows += [f"{n * 1000 / RATE:.6f};{value(CHANNELS[0], n):.4f};{value(CHANNELS[3], n):.5f}".replace(".", ",")
             for n in range(N)]
    write("scope.csv", ("\n".join(rows) + "\n").encode())


if __name__ == "__main__":
    main()
