#!/usr/bin/env python3
"""Writes a definition file into preset 2 of a generator that `quarvexctl serve` serves,
selects the preset, triggers it and prints the readings a meter under test should show.

    python3 preset_from_python.py line-fault.ini [TCPIP0::127.0.0.1::5025::SOCKET]
"""
import json
import sys

import pyvisa

definition = open(sys.argv[1], "rb").read()
address = sys.argv[2] if len(sys.argv) > 2 else "TCPIP0::127.0.0.1::5025::SOCKET"

rm = pyvisa.ResourceManager("@py")
generator = rm.open_resource(address, read_termination="\n", write_termination="\n")
generator.timeout = 60000  # ms: a write of the inrush preset takes a few seconds
print(generator.query("*IDN?"))

generator.write_binary_values("PRES:DATA 2,", definition, datatype="B")
generator.write("PRES 2")
generator.write("TRIG")
readings = json.loads(
    generator.query_binary_values("PRES:READ? 2", datatype="B", container=bytes))
for cycle in readings["cycles"]:
    for channel in cycle["channels"]:
        print(f'{cycle["cycle"]} {channel["name"]} rms {channel["rms"]:.3f} {channel["unit"]}')

error = generator.query("SYST:ERR?")
if not error.startswith("0,"):
    sys.exit("the generator says: " + error)
