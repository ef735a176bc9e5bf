#!/usr/bin/env python3
"""The Python driver (python/quarvex) against `quarvexctl serve` on the virtual generator
(quarvex-sim on a pseudo-terminal), through Debian's pyvisa and pyvisa-py, as a lab's script
drives it. What reached the generator is read from the frames the server traces (--trace),
each written out before the answer of its message.

    quarvex_driver_test.py QUARVEXCTL QUARVEX_SIM [unittest arguments: test names, -v ...]

Exits 77 (skipped, for ctest) when pyvisa is missing or every test selected skipped.
"""
import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

SKIPPED = 77
DEADLINE_S = 60

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "python"))
try:
    import pyvisa
    import pyvisa_py  # noqa: F401  the backend the driver falls back to
    del pyvisa_py
except ImportError:
    pyvisa = None
if pyvisa is not None:
    import quarvex
    from quarvex.driver import _string_parameter, _VisaTransport

QUARVEXCTL = None
SIMULATOR = None


def wait_for(condition, what):
    """Waits for a condition with a generous deadline, never for a fixed time."""
    deadline = time.monotonic() + DEADLINE_S
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.01)


class Bench:
    """quarvex-sim on a pseudo-terminal and `quarvexctl serve` on it, on a free TCP port."""

    def __init__(self):
        self.folder = tempfile.TemporaryDirectory()
        self.environment = dict(os.environ, HOME=self.folder.name,
                                XDG_CONFIG_HOME=self.folder.name)
        self.trace_path = os.path.join(self.folder.name, "frames.log")
        self.trace = open(self.trace_path, "wb")
        self.sim = subprocess.Popen([SIMULATOR, "--version", "2.7"], stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, text=True)
        self.server = None
        try:
            self.port = re.search(r"/dev/pts/\d+", self._first_line(self.sim)).group(0)
            # What preset 1 holds, saved by quarvexctl before the server keeps the port.
            self.preset1_file = self.path("preset1.ini")
            subprocess.run([QUARVEXCTL, "--port", self.port, "select", "1", "-o",
                            self.preset1_file], check=True, env=self.environment,
                           capture_output=True)
            self.server = subprocess.Popen(
                [QUARVEXCTL, "--port", self.port, "--trace", "serve", "--listen", "127.0.0.1:0",
                 "--plans", self.folder.name],
                stdout=subprocess.PIPE, stderr=self.trace, text=True,
                env=self.environment)
            self.host, tcp_port = re.search(r"(\S+):(\d+)$",
                                            self._first_line(self.server)).groups()
            self.tcp_port = int(tcp_port)
        except BaseException:
            self.stop()
            raise

    @staticmethod
    def _first_line(process):
        line = process.stdout.readline()
        if not line:
            raise RuntimeError(f"{process.args[0]} printed nothing")
        return line.strip()

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def address(self):
        return f"{self.host}:{self.tcp_port}"

    def requests(self):
        """The frames the server has sent to the generator so far, one per line."""
        with open(self.trace_path, "rb") as trace:
            lines = trace.read().decode("ascii", errors="replace").splitlines()
        return [line for line in lines if re.match(r"\d+ > ", line)]

    def quarvexctl(self, *arguments):
        return subprocess.run([QUARVEXCTL, *arguments], check=True, capture_output=True,
                              env=self.environment).stdout

    def stop(self):
        for process in (self.server, self.sim):
            if process is not None and process.poll() is None:
                process.terminate()
                process.wait(timeout=DEADLINE_S)
        self.trace.close()
        self.folder.cleanup()


def write_requests(lines):
    """The logged requests that write registers (Modbus function 0x10)."""
    return [line for line in lines if re.search(r" > :0110", line)]


class DriverTestCase(unittest.TestCase):
    """A bench per test class, a driver per test."""

    @classmethod
    def setUpClass(cls):
        if pyvisa is None:
            raise unittest.SkipTest("python3-pyvisa and python3-pyvisa-py are not installed")
        cls.bench = Bench()

    @classmethod
    def tearDownClass(cls):
        cls.bench.stop()

    def setUp(self):
        self.generator = quarvex.Quarvex(self.bench.address(), timeout=DEADLINE_S * 1000)
        self.addCleanup(self.generator.close)

    def definition(self, frequency="50.000000"):
        """Preset 1's file with another frequency, as bytes (UTF-16, as files are kept)."""
        with open(self.bench.preset1_file, "rb") as file:
            text = file.read().decode("utf-16")
        changed, count = re.subn(r"m_fFrequency=[^\r\n]*", "m_fFrequency=" + frequency, text)
        self.assertEqual(count, 1, "preset 1's file has one frequency line")
        return changed.encode("utf-16")

    def assertRefusedAndNothingSent(self, call, code):
        before = len(self.bench.requests())
        with self.assertRaises(quarvex.QuarvexError) as raised:
            call()
        self.assertEqual(raised.exception.code, code, raised.exception.message)
        self.generator.preset  # a read, so what the call sent has been logged before it
        self.assertEqual(write_requests(self.bench.requests()[before:]), [])
        return raised.exception


class ConnectionTest(unittest.TestCase):
    def test_resource_names(self):
        cases = [("127.0.0.1:5025", "TCPIP0::127.0.0.1::5025::SOCKET"),
                 ("bench-7.lab:5025", "TCPIP0::bench-7.lab::5025::SOCKET"),
                 ("[::1]:5025", "TCPIP0::::1::5025::SOCKET"),
                 ("TCPIP0::10.0.0.2::5025::SOCKET", "TCPIP0::10.0.0.2::5025::SOCKET")]
        for name, expected in cases:
            with self.subTest(name=name):
                self.assertEqual(quarvex.resource_string(name), expected)
        for name in ("127.0.0.1", "host:port", ""):
            with self.subTest(name=name), self.assertRaises(ValueError):
                quarvex.resource_string(name)

    def test_strings_cannot_carry_a_second_command(self):
        self.assertEqual(_string_parameter('plan "a".toml'), '"plan ""a"".toml"')
        for text in ("plan.toml\nPRES:DATA 7,#10", "plan\r.toml", "pl\u00e4n.toml"):
            with self.subTest(text=text), self.assertRaises(ValueError):
                _string_parameter(text)

    def test_time_out_raises_as_pyvisa_does_and_late_answers_are_not_taken(self):
        """A server of the test's own answers the first query only after its time-out;
        the next query gets its own answer, not the late one."""
        listener = socket.create_server(("127.0.0.1", 0))
        self.addCleanup(listener.close)
        late = threading.Event()

        def serve():
            connection, _ = listener.accept()
            with connection, connection.makefile("rwb", buffering=0) as stream:
                for line in stream:
                    if line.startswith(b"PRESet?") and not late.is_set():
                        late.wait(DEADLINE_S)
                        stream.write(b'3;0,"No error"\n')
                    elif line.startswith(b"PRESet?"):
                        stream.write(b'5;0,"No error"\n')
                    elif line.startswith(b"*ESE"):
                        markers = re.findall(rb"\*ESE (\d+);\*ESE\?", line)
                        stream.write(b";".join(markers) + b"\n")

        thread = threading.Thread(target=serve, daemon=True)
        thread.start()
        with quarvex.Quarvex(f"127.0.0.1:{listener.getsockname()[1]}", timeout=200) as driver:
            with self.assertRaises(pyvisa.errors.VisaIOError) as raised:
                driver.preset
            self.assertEqual(raised.exception.error_code, pyvisa.constants.StatusCode.error_timeout)
            late.set()
            driver.timeout = DEADLINE_S * 1000
            self.assertEqual(driver.preset, 5)

    def test_closed_driver_refuses_calls(self):
        listener = socket.create_server(("127.0.0.1", 0))
        self.addCleanup(listener.close)
        driver = quarvex.Quarvex(f"127.0.0.1:{listener.getsockname()[1]}")
        driver.close()
        driver.close()
        with self.assertRaises(ValueError):
            driver.preset


class PresetTest(DriverTestCase):
    def test_identity(self):
        self.assertEqual(self.generator.identity, "Tamberlin,Quarvex,0,2.7")

    def test_select_and_read_the_selected_preset(self):
        for number in (3, 7, 0, 1):
            with self.subTest(preset=number):
                self.generator.preset = number
                self.assertEqual(self.generator.preset, number)

    def test_a_preset_out_of_range_raises_the_servers_error(self):
        self.generator.preset = 2
        for number in (8, -1):
            with self.subTest(preset=number):
                error = self.assertRefusedAndNothingSent(
                    lambda: setattr(self.generator, "preset", number), -222)
                self.assertIn("Data out of range", error.message)
        self.assertEqual(self.generator.preset, 2)
        with self.assertRaises(TypeError):
            self.generator.preset = 2.5

    def test_frequency(self):
        self.generator.frequency = 60
        self.assertEqual(self.generator.frequency, 60.0)
        self.generator.frequency = 50.5
        self.assertEqual(self.generator.frequency, 50.5)

    def test_a_frequency_the_generator_cannot_hold_raises(self):
        self.generator.frequency = 50
        for hertz in (600, float("nan")):
            with self.subTest(hertz=hertz):
                error = self.assertRefusedAndNothingSent(
                    lambda: setattr(self.generator, "frequency", hertz),
                    -222 if hertz == 600 else -104)
                self.assertTrue(error.message)
        self.assertEqual(self.generator.frequency, 50.0)

    def test_read_preset_gives_the_bytes_select_saves(self):
        with open(self.bench.preset1_file, "rb") as file:
            self.assertEqual(self.generator.read_preset(1), file.read())

    def test_read_preset_out_of_range_raises(self):
        with self.assertRaises(quarvex.QuarvexError) as raised:
            self.generator.read_preset(9)
        self.assertEqual(raised.exception.code, -222)

    def test_write_from_bytes_and_from_a_path_read_back(self):
        bytes_definition = self.definition("55.000000")
        path = self.bench.path("fifty-seven.ini")
        with open(path, "wb") as file:
            file.write(self.definition("57.000000"))
        for number, definition in ((2, bytes_definition), (3, path)):
            with self.subTest(preset=number):
                self.generator.write_preset(number, definition)
                back = self.generator.read_preset(number).decode("utf-16")
                self.assertIn("m_fFrequency=" + ("55" if number == 2 else "57"), back)
                self.assertEqual(self.generator.verify_preset(number, definition), [])
                self.assertFalse(self.generator.verify_preset(number, definition))

    def test_verify_names_the_fields_that_differ(self):
        self.generator.write_preset(4, self.definition("50.000000"))
        differences = self.generator.verify_preset(4, self.definition("45.000000"))
        self.assertTrue(differences)
        self.assertGreaterEqual(differences.count, 1)
        self.assertIn(quarvex.Difference("m_fFrequency", "45.000000", "50.000000"),
                      differences)

    def test_a_refused_definition_raises_and_nothing_is_sent(self):
        whole = self.definition("50.000000")
        self.generator.write_preset(5, whole)
        cut = whole[: len(whole) // 2]
        error = self.assertRefusedAndNothingSent(
            lambda: self.generator.write_preset(5, cut), -224)
        self.assertIn("Illegal parameter value", error.message)
        self.assertEqual(self.generator.verify_preset(5, whole), [])
        self.assertRefusedAndNothingSent(lambda: self.generator.verify_preset(5, cut), -224)

    def test_a_definition_that_cannot_be_read_raises_before_sending(self):
        with self.assertRaises(FileNotFoundError):
            self.generator.write_preset(2, self.bench.path("missing.ini"))
        with self.assertRaises(TypeError):
            self.generator.write_preset(2, 42)

    def test_trigger(self):
        self.generator.preset = 2
        before = len(self.bench.requests())
        self.generator.trigger()
        self.generator.trigger(3)
        self.assertEqual(len(write_requests(self.bench.requests()[before:])), 2)
        self.assertRefusedAndNothingSent(lambda: self.generator.trigger(70000), -222)

    def test_readings(self):
        self.generator.write_preset(2, self.definition("50.000000"))
        readings = self.generator.readings(2)
        self.assertEqual([cycle["cycle"] for cycle in readings["cycles"]],
                         ["normal", "transient"])

    def test_export_and_import(self):
        exported = self.generator.export()
        self.assertIn("[Waveform7]", exported.decode("utf-16"))
        self.generator.import_(exported)
        self.assertEqual(self.generator.export(), exported)
        path = self.bench.path("all.inx")
        with open(path, "wb") as file:
            file.write(exported)
        self.generator.import_(path)

    def test_a_refused_export_file_raises_and_nothing_is_sent(self):
        exported = self.generator.export()
        self.assertRefusedAndNothingSent(
            lambda: self.generator.import_(exported[: len(exported) // 3]), -224)

    def test_two_drivers_at_once(self):
        """Two scripts on the same server, each writing and reading back its own preset."""
        outcomes = {}

        def script(number, frequency):
            try:
                with quarvex.Quarvex(self.bench.address(), timeout=DEADLINE_S * 1000) as own:
                    definition = self.definition(frequency)
                    for _ in range(2):
                        own.write_preset(number, definition)
                        outcomes[number] = (own.verify_preset(number, definition),
                                            own.read_preset(number))
            except Exception as error:  # noqa: BLE001  reported by the test below
                outcomes[number] = error

        threads = [threading.Thread(target=script, args=(2, "52.000000")),
                   threading.Thread(target=script, args=(3, "53.000000"))]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(DEADLINE_S * 4)
        for number, frequency in ((2, "52"), (3, "53")):
            self.assertIsInstance(outcomes[number], tuple, repr(outcomes[number]))
            differences, back = outcomes[number]
            self.assertEqual(differences, [])
            self.assertIn("m_fFrequency=" + frequency, back.decode("utf-16"))


    def test_through_pyvisas_own_reads(self):
        """Another VISA backend than pyvisa-py's sockets: the same calls through the
        resource's own reads and writes."""
        self.generator._transport = _VisaTransport(self.generator._resource)
        self.assertEqual(self.generator.identity, "Tamberlin,Quarvex,0,2.7")
        self.generator.preset = 3
        self.assertEqual(self.generator.preset, 3)
        with open(self.bench.preset1_file, "rb") as file:
            self.assertEqual(self.generator.read_preset(1), file.read())
        self.assertRefusedAndNothingSent(lambda: setattr(self.generator, "preset", 9), -222)
        with self.assertRaises(quarvex.QuarvexError) as raised:
            self.generator.read_preset(9)
        self.assertEqual(raised.exception.code, -222)

    def test_threads_sharing_a_driver_get_their_own_answers(self):
        self.generator.preset = 4
        self.generator.frequency = 55
        answers = {"preset": set(), "frequency": set()}

        def read(name):
            for _ in range(50):
                answers[name].add(getattr(self.generator, name))

        threads = [threading.Thread(target=read, args=(name,)) for name in answers]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(DEADLINE_S)
        self.assertEqual(answers, {"preset": {4}, "frequency": {55.0}})

    def test_closing_one_driver_leaves_the_others_connected(self):
        """pyvisa keeps one resource manager for the program: a driver closes its own
        connection alone."""
        other = quarvex.Quarvex(self.bench.address(), timeout=DEADLINE_S * 1000)
        other.preset = 2
        other.close()
        self.assertEqual(self.generator.preset, 2)
        with quarvex.Quarvex(self.bench.address(), timeout=DEADLINE_S * 1000) as third:
            self.assertEqual(third.preset, 2)
        self.assertEqual(self.generator.preset, 2)


class PymeasureTest(DriverTestCase):
    def setUp(self):
        try:
            from quarvex.instrument import QuarvexInstrument
        except ImportError:
            self.skipTest("python3-pymeasure is not installed")
        self.instrument = QuarvexInstrument(self.bench.address(), timeout=DEADLINE_S * 1000)
        self.addCleanup(self.instrument.adapter.connection.close)

    def test_controls(self):
        self.instrument.preset = 3
        self.assertEqual(self.instrument.preset, 3)
        self.instrument.frequency = 61.5
        self.assertEqual(self.instrument.frequency, 61.5)
        self.assertEqual(self.instrument.identity, "Tamberlin,Quarvex,0,2.7")
        self.instrument.trigger()

    def test_a_refused_setting_raises(self):
        with self.assertRaises(quarvex.QuarvexError) as raised:
            self.instrument.preset = 9
        self.assertEqual(raised.exception.code, -222)
        self.assertEqual(self.instrument.check_errors(), [])


class ServerStatusTest(DriverTestCase):
    """Calls on queries the server gains later: skipped, visibly, until it answers them."""

    def skip_unless_served(self, header):
        """Asks the query and then the error queue on a line of its own (an unknown header
        ends the line it is in); -113 is a server that does not know it yet."""
        with socket.create_connection((self.bench.host, self.bench.tcp_port),
                                      timeout=DEADLINE_S) as connection:
            connection.sendall(b":" + header.encode("ascii") + b"\n:SYSTem:ERRor?\n")
            with connection.makefile("rb") as answers:
                for line in answers:
                    if re.match(rb'^[+-]?\d+,"', line):
                        break
        if line.startswith(b"-113,"):
            self.skipTest(f"the server does not know {header} yet")

    def test_progress_is_idle_between_transfers(self):
        self.skip_unless_served("TRANsfer:PROGress?")
        self.assertEqual(self.generator.progress, (0, 0))

    def test_progress_of_a_write_from_another_driver(self):
        self.skip_unless_served("TRANsfer:PROGress?")
        inrush = self.generator.read_preset(7)
        seen = []

        def write():
            with quarvex.Quarvex(self.bench.address(), DEADLINE_S * 1000) as writer:
                writer.write_preset(7, inrush)

        writing = threading.Thread(target=write)
        writing.start()
        while writing.is_alive():
            seen.append(self.generator.progress)
        writing.join()
        self.assertTrue(seen)
        for done, total in seen:
            self.assertLessEqual(done, total)
        self.assertEqual(self.generator.progress, (0, 0))

    def test_run_plan_follows_each_step_to_the_report(self):
        self.skip_unless_served("PLAN:STATe?")
        with open(self.bench.preset1_file, "rb") as source, \
                open(self.bench.path("line.ini"), "wb") as copy:
            copy.write(source.read())
        plan = self.bench.path("plan.toml")
        with open(plan, "w") as file:
            file.write('title = "driver"\n\n[[step]]\nname = "line"\nfile = "line.ini"\n'
                       'seconds = 0\n')
        states = []
        run = self.generator.run_plan(plan, follow=states.append, poll_interval=0.01)
        self.assertEqual(run.state.state, "DONE")
        self.assertEqual(states[-1], run.state)
        self.assertEqual(len(states), len(set(states)), "each state told once")
        self.assertEqual(run.report["outcome"], "done")
        self.assertEqual([step["name"] for step in run.report["steps"]], ["line"])

    def test_a_plan_that_cannot_be_read_raises(self):
        self.skip_unless_served("PLAN:STATe?")
        with self.assertRaises(quarvex.QuarvexError):
            self.generator.run_plan(self.bench.path("missing.toml"))


def main():
    global QUARVEXCTL, SIMULATOR
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    QUARVEXCTL, SIMULATOR = sys.argv[1:3]
    program = unittest.main(argv=[sys.argv[0], *sys.argv[3:]], exit=False, verbosity=2)
    result = program.result
    if not result.wasSuccessful():
        return 1
    if result.testsRun == len(result.skipped):
        return SKIPPED
    return 0


if __name__ == "__main__":
    sys.exit(main())
