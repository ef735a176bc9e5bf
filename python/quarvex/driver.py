"""The generator behind `quarvexctl serve`, driven over VISA.

Every call sends its SCPI message and, in the same write, ``SYSTem:ERRor?``; the error queue is
read until it says "No error". So a call returns only once the server has carried its message
out (a preset write waits for the write to end), and an error the message caused raises
:class:`QuarvexError` instead of waiting in the queue for a later call to trip over. A query the
server cannot answer may answer nothing at all (older servers) or a placeholder (newer ones);
either way the error it queued is what is raised.
"""

import json
import os
import re
import socket
import struct
import threading
import time
from dataclasses import dataclass

__all__ = ["Quarvex", "QuarvexError", "PlanState", "PlanRun", "Difference", "Differences",
           "resource_string"]

DEFAULT_TIMEOUT_MS = 60000

# A SYSTem:ERRor? answer: <code>,"<message>". No answer of the queries this driver sends has
# this form, so it also tells that a failed query answered nothing.
_ERROR_ANSWER = re.compile(rb'^(?P<code>[+-]?\d+),"(?P<message>.*)"\r?\n?$', re.DOTALL)
# A line answer joined with SYSTem:ERRor?'s: "<answer>;<code>,"<message>"", or the error alone
# where the query answered nothing.
_JOINED_ANSWER = re.compile(rb'^(?:(?P<answer>.*?);)?(?P<code>[+-]?\d+),"(?P<message>.*)"\r?\n?$',
                            re.DOTALL)
_JOINED_NO_ERROR = b';0,"No error"\n'
_PLAN_STATE = re.compile(r'^([A-Z]+),(\d+),(\d+),"(.*)"$', re.DOTALL)
_FINISHED_PLAN_STATES = ("DONE", "STOP", "FAIL")


class QuarvexError(Exception):
    """An SCPI error that a call caused: ``code`` is the SCPI error number (-224 a refused
    file, -240 the generator failed, -241 no generator, ...), ``message`` the server's text
    with its detail. ``errors`` holds every (code, message) the call queued, the first one
    being the one raised."""

    def __init__(self, code, message, errors=None):
        super().__init__(f"{code}, {message}")
        self.code = code
        self.message = message
        self.errors = list(errors) if errors else [(code, message)]


@dataclass(frozen=True)
class PlanState:
    """Where a test plan is: ``state`` one of IDLE, RUNN, DONE, STOP, FAIL; the step being
    carried out (or the last one) of ``steps``; its name."""

    state: str
    step: int
    steps: int
    name: str

    @property
    def finished(self):
        return self.state in _FINISHED_PLAN_STATES


@dataclass(frozen=True)
class PlanRun:
    """A finished test plan: its last state and its report (the JSON the server wrote)."""

    state: PlanState
    report: object


@dataclass(frozen=True)
class Difference:
    """A field of a definition file whose value the generator does not hold as the file
    says: ``expected`` the file's text, ``held`` the generator's (None where it has none)."""

    key: str
    expected: str
    held: object


class Differences(list):
    """What :meth:`Quarvex.verify_preset` found: the fields that differ as a list of
    :class:`Difference`, and ``count``, the server's count of every difference (fields and
    sample words, as ``quarvexctl verify`` counts them). It is false (and empty) exactly when
    the generator holds the definition. Sample words that differ count without a field."""

    def __init__(self, count, fields=()):
        super().__init__(fields)
        self.count = count

    def __bool__(self):
        return self.count != 0

    def __repr__(self):
        return f"Differences(count={self.count}, fields={list.__repr__(self)})"


def resource_string(resource_name):
    """A VISA resource string for ``host:port`` (``[::1]:5025`` for IPv6); any other name
    (``TCPIP0::192.168.1.20::5025::SOCKET``) is already one and is kept."""
    if "::" in resource_name and not resource_name.startswith("["):
        return resource_name
    match = re.fullmatch(r"\[([^\]]+)\]:(\d+)|([^:\s]+):(\d+)", resource_name)
    if not match:
        raise ValueError(f"{resource_name!r} is neither a VISA resource string nor host:port")
    host = match.group(1) or match.group(3)
    port = match.group(2) or match.group(4)
    return f"TCPIP0::{host}::{port}::SOCKET"


def _block(data):
    """IEEE 488.2 definite-length block of the bytes."""
    length = str(len(data)).encode("ascii")
    if len(length) > 9:
        raise ValueError("a block holds at most 999999999 bytes")
    return b"#" + str(len(length)).encode("ascii") + length + bytes(data)


def _string_parameter(text):
    """An SCPI string parameter: quoted, inner quotes doubled. A line end would end the
    message and let the rest be read as a command of its own, so it is refused, as is what
    the server cannot read (bytes outside ASCII)."""
    if any(character in text for character in "\r\n") or not text.isascii():
        raise ValueError(f"{text!r} cannot travel as an SCPI string (line end or not ASCII)")
    return '"' + text.replace('"', '""') + '"'


def _unquoted(text):
    return text.replace('""', '"')


def _file_bytes(definition):
    """The bytes of a file given as its path (str or path-like) or as its bytes."""
    if isinstance(definition, (bytes, bytearray, memoryview)):
        return bytes(definition)
    if isinstance(definition, (str, os.PathLike)):
        with open(definition, "rb") as file:
            return file.read()
    raise TypeError("a definition is a path or the file's bytes, not "
                    f"{type(definition).__name__}")


def _whole_number(value, what):
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{what} is a whole number, not {value!r}")
    return value


def _open_resource_manager(visa_library):
    import pyvisa

    if visa_library is not None:
        return pyvisa.ResourceManager(visa_library)
    try:
        return pyvisa.ResourceManager()
    except (OSError, ValueError):
        # No VISA library of a vendor: Debian's pure-Python backend, python3-pyvisa-py.
        return pyvisa.ResourceManager("@py")


def _definition_values(file_bytes):
    """The key=value lines of a definition file (UTF-16 with a byte-order mark, or UTF-8)."""
    if file_bytes[:2] in (b"\xff\xfe", b"\xfe\xff"):
        text = file_bytes.decode("utf-16")
    else:
        text = file_bytes.decode("utf-8", errors="replace")
    values = {}
    for line in text.splitlines():
        key, equals, value = line.partition("=")
        if equals and not key.startswith("["):
            values[key.strip()] = value.strip()
    return values


def _differs(expected, held):
    if held is None:
        return True
    try:
        return float(expected) != float(held)
    except ValueError:
        return expected != held


class _VisaTransport:
    """The bytes of a connection through pyvisa's resource, whatever its backend."""

    def __init__(self, resource):
        self._resource = resource

    def write(self, data):
        self._resource.write_raw(data)

    def read_line(self):
        return self._resource.read_raw()

    def read_exactly(self, count):
        return self._resource.read_bytes(count) if count else b""


class _SocketTransport:
    """The bytes of a pyvisa-py TCPIP SOCKET session, exchanged on the socket pyvisa-py has
    connected. pyvisa-py's own read and write cost as much again as the server's answer to a
    short query (BENCHMARKS.md); this is a recv() with a line buffer. A time-out raises pyvisa's
    VisaIOError with VI_ERROR_TMO, a closed connection VI_ERROR_CONN_LOST, as pyvisa does: the
    kernel's time-outs of the socket (SO_RCVTIMEO, SO_SNDTIMEO) bound each wait, so that a
    read or write is one system call, and a deadline bounds the whole read."""

    def __init__(self, connection, timeout_ms):
        self._socket = connection
        self._buffer = bytearray()
        self.set_timeout(timeout_ms)
        # Each message leaves in one write while no answer is awaited; never hold one back.
        self._socket.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def set_timeout(self, timeout_ms):
        infinite = timeout_ms is None or timeout_ms == float("inf")
        self._timeout_s = None if infinite else max(timeout_ms, 1) / 1000.0
        seconds, fraction = divmod(self._timeout_s or 0.0, 1.0)  # 0 waits without end
        interval = struct.pack("ll", int(seconds), int(fraction * 1e6))
        self._socket.settimeout(None)
        self._socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVTIMEO, interval)
        self._socket.setsockopt(socket.SOL_SOCKET, socket.SO_SNDTIMEO, interval)

    def write(self, data):
        try:
            self._socket.sendall(data)
        except BlockingIOError:
            raise _visa_error("error_timeout") from None

    def read_line(self):
        deadline = self._deadline()
        start = 0
        while True:
            end = self._buffer.find(b"\n", start)
            if end >= 0:
                return self._take(end + 1)
            start = len(self._buffer)
            self._fill(deadline)

    def read_exactly(self, count):
        deadline = self._deadline()
        while len(self._buffer) < count:
            self._fill(deadline)
        return self._take(count)

    def _take(self, count):
        data = bytes(self._buffer[:count])
        del self._buffer[:count]
        return data

    def _deadline(self):
        return None if self._timeout_s is None else time.monotonic() + self._timeout_s

    def _fill(self, deadline):
        if deadline is not None and time.monotonic() > deadline:
            raise _visa_error("error_timeout")
        try:
            chunk = self._socket.recv(65536)
        except BlockingIOError:
            raise _visa_error("error_timeout") from None
        if not chunk:
            raise _visa_error("error_connection_lost")
        self._buffer += chunk


def _visa_error(status_name):
    import pyvisa

    return pyvisa.errors.VisaIOError(getattr(pyvisa.constants.StatusCode, status_name))


def _transport_for(resource, timeout_ms):
    """The socket of a pyvisa-py TCPIP SOCKET session where it can be reached, with nothing of
    pyvisa-py's still unread in front of it; else pyvisa's resource itself."""
    try:
        session = resource.visalib.sessions[resource.session]
        connection = session.interface
        pending = session._pending_buffer  # read by pyvisa-py and not yet handed out
    except (AttributeError, KeyError, TypeError):
        return _VisaTransport(resource)
    if isinstance(connection, socket.socket) and not pending:
        return _SocketTransport(connection, timeout_ms)
    return _VisaTransport(resource)


class Quarvex:
    """A Quarvex generator served by ``quarvexctl serve``.

    ``resource_name`` is a VISA resource string (``TCPIP0::127.0.0.1::5025::SOCKET``) or
    ``host:port``. ``timeout`` is pyvisa's, in milliseconds, for each call's answer: it must
    cover the longest operation asked for (writing the inrush preset takes seconds; an export
    or import of all seven presets longer). A call that outlasts it raises pyvisa's
    ``VisaIOError`` (VI_ERROR_TMO); the next call first waits out the late answers, so they are
    never taken for its own. ``visa_library`` picks a pyvisa backend ("@py"); by default the
    system's VISA, else pyvisa-py.

    Threads may share a driver: its calls take turns, each getting its own answers.
    Use it as a context manager, or call :meth:`close`::

        with Quarvex("127.0.0.1:5025") as generator:
            generator.write_preset(2, "line-fault.ini")
            generator.preset = 2
            generator.trigger()
    """

    def __init__(self, resource_name, timeout=DEFAULT_TIMEOUT_MS, visa_library=None):
        self._resource_manager = _open_resource_manager(visa_library)
        self._resource = self._resource_manager.open_resource(
            resource_string(resource_name), read_termination="\n", write_termination="\n",
            timeout=timeout)
        self._transport = _transport_for(self._resource, timeout)
        # An exchange that did not end (a time-out) leaves answers on their way.
        self._answers_pending = False
        # Threads that share a driver take turns: each call's answers are its own.
        self._turn = threading.Lock()
        self._marker = 0

    # -- the connection ---------------------------------------------------------------------

    @property
    def timeout(self):
        """pyvisa's time-out for an answer, in milliseconds."""
        return self._resource.timeout

    @timeout.setter
    def timeout(self, milliseconds):
        self._resource.timeout = milliseconds
        if isinstance(self._transport, _SocketTransport):
            self._transport.set_timeout(self._resource.timeout)

    def close(self):
        """Closes the connection; the generator keeps what it was given. pyvisa's resource
        manager stays open: it is one for the whole program, and closing it would close the
        connections of every other driver too (pyvisa closes it at exit)."""
        if self._resource is not None:
            try:
                self._resource.close()
            finally:
                self._resource = None

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    # -- the generator ----------------------------------------------------------------------

    @property
    def identity(self):
        """The ``*IDN?`` answer: "Tamberlin,Quarvex,<adapter serial>,<firmware X.Y>"."""
        return self._query("*IDN?").decode("ascii")

    @property
    def preset(self):
        """The preset the generator has selected: 0 None, 1 ... 7 (7 the inrush sequence).
        Setting it selects that preset, as ``quarvexctl select`` does."""
        return int(self._query("PRESet?"))

    @preset.setter
    def preset(self, number):
        self._command(f"PRESet {_whole_number(number, 'a preset')}")

    @property
    def frequency(self):
        """The output frequency in Hz, read from the generator; setting it sends it."""
        return float(self._query("FREQuency?"))

    @frequency.setter
    def frequency(self, hertz):
        self._command(f"FREQuency {float(hertz)!r}")

    def write_preset(self, number, definition):
        """Writes a definition file (its path, or its bytes) into preset ``number`` (1 ... 7)
        and returns once the write has ended. A file the server refuses raises with -224 and
        nothing reaches the generator."""
        data = _file_bytes(definition)
        self._command(f"PRESet:DATA {_whole_number(number, 'a preset')},".encode("ascii") +
                      _block(data))

    def read_preset(self, number):
        """The definition file of preset ``number`` as bytes, exactly as
        ``quarvexctl select N -o FILE`` saves it."""
        return self._query(f"PRESet:DATA? {_whole_number(number, 'a preset')}", block=True)

    def verify_preset(self, number, definition):
        """What differs between preset ``number`` and a definition file (path or bytes), as
        ``quarvexctl verify`` compares them: :class:`Differences`, empty and false when the
        generator holds the file. Its ``count`` is the server's; the fields are found by
        reading the preset back, so they name the keys whose values differ."""
        data = _file_bytes(definition)
        number = _whole_number(number, "a preset")
        count = int(float(self._query(f"PRESet:VERify? {number},".encode("ascii") +
                                      _block(data))))
        if count == 0:
            return Differences(0)
        expected = _definition_values(data)
        held = _definition_values(self.read_preset(number))
        fields = [Difference(key, value, held.get(key)) for key, value in expected.items()
                  if key != "m_nPreset" and _differs(value, held.get(key))]
        return Differences(count, fields)

    def readings(self, number):
        """The readings a meter under test should show for preset ``number`` as the
        generator holds it (``quarvexctl analyze --format json``), parsed."""
        return json.loads(
            self._query(f"PRESet:READings? {_whole_number(number, 'a preset')}", block=True))

    def trigger(self, cycles=None):
        """Starts a transient: one cycle, or ``cycles``; presets 6 and 7 always run 16."""
        if cycles is None:
            self._command("TRIGger")
        else:
            self._command(f"TRIGger {_whole_number(cycles, 'a number of cycles')}")

    def export(self):
        """All seven presets as the bytes of an export file (``quarvexctl export``)."""
        return self._query("PRESet:ALL?", block=True)

    def import_(self, data):
        """Writes an export file (its path, or its bytes) into all seven presets, as
        ``quarvexctl import`` does, and returns once the last preset is written."""
        self._command(b"PRESet:ALL " + _block(_file_bytes(data)))

    def read_calibration(self):
        """The generator's calibration as the bytes of a calibration file."""
        return self._query("CALibration:DATA?", block=True)

    def write_calibration(self, data):
        """Writes a calibration file (its path, or its bytes) into the generator."""
        self._command(b"CALibration:DATA " + _block(_file_bytes(data)))

    @property
    def progress(self):
        """How far the transfer running on the server is: (pages done, pages total), (0, 0)
        when none runs. A connection's messages are carried out in order, so a transfer this
        connection started is followed from a second connection."""
        answer = self._query("TRANsfer:PROGress?", joined=False).decode("ascii")
        done, total = answer.split(",")
        return int(done), int(total)

    def plan_state(self):
        """The test plan's :class:`PlanState`."""
        answer = self._query("PLAN:STATe?", joined=False).decode("ascii")
        match = _PLAN_STATE.match(answer)
        if not match:
            raise QuarvexError(0, f"unexpected PLAN:STATe? answer {answer!r}")
        state, step, steps, name = match.groups()
        return PlanState(state, int(step), int(steps), _unquoted(name))

    def run_plan(self, path, follow=None, poll_interval=0.2):
        """Runs the test plan ``path`` (a file the server reads) to its end and returns a
        :class:`PlanRun` with its last state and its report. ``follow``, when given, is called
        with each new :class:`PlanState`. An interrupt (Ctrl-C) stops the plan on the
        generator before it is raised."""
        self._command("PLAN:STARt " + _string_parameter(os.fspath(path)))
        last = None
        try:
            while True:
                state = self.plan_state()
                if state != last and follow is not None:
                    follow(state)
                last = state
                if state.finished:
                    break
                time.sleep(poll_interval)
        except KeyboardInterrupt:
            self._command("PLAN:STOP")
            raise
        return PlanRun(last, json.loads(self._query("PLAN:REPort?", block=True)))

    def stop_plan(self):
        """Stops the running test plan."""
        self._command("PLAN:STOP")

    # -- the exchange -----------------------------------------------------------------------

    def _command(self, message):
        """A command, then SYSTem:ERRor? on a line of its own: a command error ends the line it
        is in, so the question must not share it."""
        self._exchange(message, self._first_error_after_command)

    def _query(self, message, block=False, joined=True):
        """A query and SYSTem:ERRor?. A line answer and the error share one line ("2;0,..."),
        one read for both, where the query is one that every server knows (``joined``); a
        query a server may not know yet (its -113 would swallow the rest of the line) and a
        block are followed by the question on a line of its own."""
        if block:
            return self._exchange(message, self._block_answer)
        if joined:
            return self._exchange(message + (b";" if isinstance(message, bytes) else ";"),
                                  self._joined_answer, question=b":SYSTem:ERRor?\n")
        return self._exchange(message, self._line_answer)

    def _exchange(self, message, read_answer, question=b"\nSYSTem:ERRor?\n"):
        """Sends the message with the question that follows it in one write, reads the
        answer and the first error with read_answer, then the rest of the error queue."""
        with self._turn:
            return self._exchange_in_turn(message, read_answer, question)

    def _exchange_in_turn(self, message, read_answer, question):
        if self._resource is None:
            raise ValueError("the connection is closed")
        if isinstance(message, str):
            message = message.encode("ascii")
        if self._answers_pending:
            self._wait_out_late_answers()
        self._answers_pending = True
        self._transport.write(message + question)
        result, first_error = read_answer()
        errors = self._drain_errors(first_error) if first_error is not None else None
        self._answers_pending = False
        if errors:
            raise QuarvexError(errors[0][0], errors[0][1], errors)
        return result

    def _first_error_after_command(self):
        return None, self._error_answer(self._read_line())

    def _joined_answer(self):
        line = self._read_line()
        if line.endswith(_JOINED_NO_ERROR):
            return line[: -len(_JOINED_NO_ERROR)], None
        match = _JOINED_ANSWER.match(line)
        if not match:
            raise QuarvexError(0, f"unexpected answer {line!r} to a query and SYSTem:ERRor?")
        return match.group("answer"), match  # no answer before the error: the query failed

    def _line_answer(self):
        line = self._read_line()
        error = _ERROR_ANSWER.match(line)
        if error:
            return None, error  # the query answered nothing; this is SYSTem:ERRor?'s answer
        return line.rstrip(b"\r\n"), self._error_answer(self._read_line())

    def _block_answer(self):
        first = self._transport.read_exactly(1)
        if first != b"#":
            line = first + (b"" if first == b"\n" else self._read_line())
            error = _ERROR_ANSWER.match(line)
            if error:
                return None, error
            # A newer server answers a failed block query with an empty string in its place.
            return line.rstrip(b"\r\n"), self._error_answer(self._read_line())
        digits = self._transport.read_exactly(1)
        if not digits.isdigit() or digits == b"0":
            raise QuarvexError(0, "the server sent a block without a definite length")
        length = int(self._transport.read_exactly(int(digits)))
        data = self._transport.read_exactly(length)
        self._read_line()  # the answer's line end
        return data, self._error_answer(self._read_line())

    def _drain_errors(self, first):
        errors = []
        error = first
        while int(error.group("code")) != 0:
            errors.append((int(error.group("code")),
                           _unquoted(error.group("message").decode("ascii", errors="replace"))))
            self._transport.write(b"SYSTem:ERRor?\n")
            error = self._error_answer(self._read_line())
        return errors

    def _error_answer(self, line):
        match = _ERROR_ANSWER.match(line)
        if not match:
            raise QuarvexError(0, f"unexpected answer {line!r} where SYSTem:ERRor? was asked")
        return match

    def _read_line(self):
        return self._transport.read_line()

    def _wait_out_late_answers(self):
        """Reads and drops what an exchange cut off by a time-out still had coming, up to an
        answer no late answer can look like: the event status enable register set to a value
        of this call's own and read back."""
        self._marker = self._marker % 200 + 1
        first, second = 27 + self._marker, 255 - self._marker
        self._transport.write(
            f"*ESE {first};*ESE?;*ESE {second};*ESE?;*ESE 0\n".encode("ascii"))
        expected = f"{first};{second}".encode("ascii")
        while self._read_line().rstrip(b"\r\n") != expected:
            pass
        self._answers_pending = False
