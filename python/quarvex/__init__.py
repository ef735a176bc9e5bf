"""Drives a Quarvex power-waveform generator served by ``quarvexctl serve`` from Python,
over pyvisa (Debian's python3-pyvisa; python3-pyvisa-py as the backend when no other VISA is
installed)::

    import quarvex

    with quarvex.Quarvex("127.0.0.1:5025") as generator:
        print(generator.identity)
        generator.write_preset(2, "line-fault.ini")
        generator.preset = 2
        generator.trigger()

Every SCPI error a call causes raises :class:`QuarvexError` (its ``code`` and ``message``).
``quarvex.instrument.QuarvexInstrument`` is the same generator as a pymeasure instrument,
where python3-pymeasure is installed; this module does not need pymeasure.
"""

from quarvex.driver import (Difference, Differences, PlanRun, PlanState, Quarvex, QuarvexError,
                            resource_string)

__all__ = ["Quarvex", "QuarvexError", "PlanState", "PlanRun", "Difference", "Differences",
           "resource_string"]
