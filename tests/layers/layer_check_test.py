#!/usr/bin/env python3
"""The layer check (scripts/check-layers.py) against the build's real target graph: it passes
on the tree as it is, and each deliberate wrong include in a scratch copy of the sources fails
it with a message that names the file, the line and the layers.

usage: layer_check_test.py MANIFEST SOURCE_ROOT
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

MANIFEST = SOURCE_ROOT = None


def run_check(source_root):
    script = os.path.join(SOURCE_ROOT, "scripts", "check-layers.py")
    return subprocess.run(
        [sys.executable, script, "--manifest", MANIFEST, "--source", source_root],
        capture_output=True, text=True, check=False)


def line_count(path):
    with open(path, encoding="utf-8") as source:
        return sum(1 for _ in source)


class LayerCheckTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="layer-check-")
        cls.copy = os.path.join(cls.scratch, "tree")
        shutil.copytree(SOURCE_ROOT, cls.copy,
                        ignore=shutil.ignore_patterns("build*", ".git", "docs"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def test_the_tree_as_it_is_passes(self):
        result = run_check(self.copy)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")

    # (file changed, include added, new header or None, what the message must name)
    CASES = [
        ("waveform/sample_block.cpp", "device/register_map.h", None,
         ["quarvex_waveform (waveform/)", 'includes "device/register_map.h"',
          "quarvex_device (device/)", "a layer above it (quarvex_device links quarvex_waveform)"]),
        # A header of a library is checked as its library: device's header reaching tools/.
        ("device/block_buffer.h", "tools/exit_codes.h", None,
         ["quarvex_device (device/)", "quarvexctl_commands (tools/)", "a layer above it"]),
        # Sideways: neither links the other.
        ("measure/waveform_measurement.cpp", "link/modbus_codec.h", None,
         ["quarvex_measure (measure/)", "quarvex_modbus (link/)",
          "which it does not link (it links quarvex_number_text, quarvex_waveform)"]),
        # A test program reaching a library it does not link.
        ("tests/files/number_text_test.cpp", "device/register_map.h", None,
         ["number_text_test (tests/files/)", "quarvex_device (device/)", "does not link"]),
        # Named beside the file rather than from the root: still the main dialog's header.
        ("app/about_dlg.cpp", "main_dialog.h", None,
         ["quarvex_ui (app/)", 'includes "app/main_dialog.h" of quarvex_main_dialog (app/)',
          "a layer above it"]),
        # A header of a folder of several libraries that none of them lists.
        ("app/about_dlg.cpp", "app/new_helper.h", "app/new_helper.h",
         ['"app/new_helper.h", which no library declares']),
    ]

    def test_a_wrong_include_fails_naming_file_line_and_layers(self):
        for changed, included, new_header, expected in self.CASES:
            with self.subTest(changed=changed, included=included):
                path = os.path.join(self.copy, changed)
                with open(path, encoding="utf-8") as source:
                    original = source.read()
                new_path = os.path.join(self.copy, new_header) if new_header else None
                try:
                    if new_path:
                        with open(new_path, "w", encoding="utf-8") as header:
                            header.write("#pragma once\n")
                    with open(path, "a", encoding="utf-8") as source:
                        source.write(f'#include "{included}"\n')
                    result = run_check(self.copy)
                finally:
                    with open(path, "w", encoding="utf-8") as source:
                        source.write(original)
                    if new_path:
                        os.remove(new_path)
                self.assertEqual(result.returncode, 1, result.stderr)
                where = f"{changed}:{line_count(path) + 1}: "
                self.assertIn(where, result.stderr)
                for text in expected:
                    self.assertIn(text, result.stderr)
                # Only the one include is reported.
                self.assertEqual(result.stderr.count("\n"), 2, result.stderr)


if __name__ == "__main__":
    MANIFEST, SOURCE_ROOT = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
