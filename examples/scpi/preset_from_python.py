#!/usr/bin/env python3
"""Writes a definition file into preset 2 of a generator that `quarvexctl serve` serves,
selects the preset, triggers it and prints the readings a meter under test should show.

    python3 preset_from_python.py line-fault.ini [TCPIP0::127.0.0.1::5025::SOCKET]
"""
import sys

import quarvex

definition = sys.argv[1]
address = sys.argv[2] if len(sys.argv) > 2 else "127.0.0.1:5025"

try:
    # 60 s for each answer: a write of the inrush preset takes a few seconds.
    with quarvex.Quarvex(address, timeout=60000) as generator:
        print(generator.identity)
        generator.write_preset(2, definition)  # returns once the preset is written
        generator.preset = 2
        generator.trigger()
        for cycle in generator.readings(2)["cycles"]:
            for channel in cycle["channels"]:
                print(f'{cycle["cycle"]} {channel["name"]} rms {channel["rms"]:.3f} '
                      f'{channel["unit"]}')
except quarvex.QuarvexError as error:
    sys.exit(f"the generator says: {error.code}, {error.message}")
