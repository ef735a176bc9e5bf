"""The generator as a pymeasure instrument, for benches whose procedures are written on
pymeasure (Debian's python3-pymeasure). Importing this module needs pymeasure; the rest of the
package does not::

    from quarvex.instrument import QuarvexInstrument

    generator = QuarvexInstrument("TCPIP0::127.0.0.1::5025::SOCKET")
    generator.preset = 2
    generator.frequency = 60.0
    generator.trigger()

Every setting and reading asks ``SYSTem:ERRor?`` afterwards and raises
:class:`quarvex.QuarvexError` for what the server refused, as :class:`quarvex.Quarvex` does.
Preset files, exports and test plans are :class:`quarvex.Quarvex`'s.
"""

from pymeasure.instruments import Instrument

from quarvex.driver import DEFAULT_TIMEOUT_MS, QuarvexError, resource_string


class QuarvexInstrument(Instrument):
    """A Quarvex served by ``quarvexctl serve``: ``adapter`` is a VISA resource string,
    ``host:port``, or a pymeasure adapter; ``timeout`` in milliseconds as pyvisa's."""

    preset = Instrument.control(
        "PRESet?", "PRESet %d",
        """The selected preset: 0 None, 1 ... 7 (7 the inrush sequence).""",
        cast=int, check_set_errors=True, check_get_errors=True)

    frequency = Instrument.control(
        "FREQuency?", "FREQuency %r",
        """The output frequency in Hz.""",
        set_process=float, check_set_errors=True, check_get_errors=True)


    def __init__(self, adapter, name="Quarvex generator", timeout=DEFAULT_TIMEOUT_MS,
                 **kwargs):
        if isinstance(adapter, str):
            adapter = resource_string(adapter)
            kwargs.update(read_termination="\n", write_termination="\n", timeout=timeout)
        super().__init__(adapter, name, includeSCPI=True, **kwargs)

    @property
    def identity(self):
        """The ``*IDN?`` answer: "Tamberlin,Quarvex,<serial>,<firmware>"."""
        return self.ask("*IDN?").strip()

    def trigger(self, cycles=None):
        """Starts a transient: one cycle, or ``cycles``; presets 6 and 7 always run 16."""
        self.write("TRIGger" if cycles is None else f"TRIGger {int(cycles)}")
        self.check_errors()

    def check_errors(self):
        """Reads the error queue to its end; raises QuarvexError with the first error."""
        errors = []
        while True:
            code, _, message = self.ask("SYSTem:ERRor?").strip().partition(",")
            if int(code) == 0:
                break
            errors.append((int(code), message.strip('"').replace('""', '"')))
        if errors:
            raise QuarvexError(errors[0][0], errors[0][1], errors)
        return errors
