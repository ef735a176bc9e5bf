#!/bin/sh
# Reports what the setup launcher passed and what this computer offers. The
# launcher starts it in this folder and does not wait for it; the report goes to
# the standard output and to a file in the temporary folder.
report="${TMPDIR:-/tmp}/quarvex-check.txt"
{
    echo "Quarvex computer check"
    echo "arguments:         $*"
    echo "working directory: $(pwd)"
    echo "system:            $(uname -sr)"
    echo "free on /:         $(df -Pm / | awk 'NR == 2 { print $4 " MB" }')"
    echo "serial ports:      $(ls /dev/ttyUSB* /dev/ttyACM* 2>/dev/null | tr '\n' ' ')"
} | tee "$report"
