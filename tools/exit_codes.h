// Exit status of every quarvexctl command: the numbers scripts rely on, the same in --help,
// the manual page and the bash completion.
#pragma once

#include "device/outcome.h"

constexpr int kExitOk = 0;
// The port cannot be opened, or a result (file, standard output) cannot be written.
constexpr int kExitFailure = 1;
// A wrong command line, or input refused (a file that cannot be read or is not sound, values
// the generator cannot hold); nothing was sent.
constexpr int kExitUsage = 2;
constexpr int kExitCrcError = 3;       // a block read back failed its CRC twice
constexpr int kExitDifferent = 4;      // verify or diff found fields that differ
constexpr int kExitPortInUse = 5;      // another program holds the port
constexpr int kExitNoReply = 6;        // no reply after five sends
constexpr int kExitExceptionReply = 7; // the generator answered with an exception
constexpr int kExitConnectionLost = 8; // the port went away during the operation
// Stopped by a signal: 128 + the signal, as shells report it (CInterruptGuard::ExitStatus).

// A device command's exit status, from how its operation ended: the one place that decides it,
// so that rewording a message never changes what a script sees.
constexpr int ExitCodeFor(OutcomeKind kind)
{
    switch (kind) {
    case OutcomeKind::done:
    case OutcomeKind::verified:
        return kExitOk;
    case OutcomeKind::crcError:
    case OutcomeKind::notVerified:
        return kExitCrcError;
    case OutcomeKind::readBackDiffers:
        return kExitDifferent;
    case OutcomeKind::valuesRefused:
    case OutcomeKind::fileError:
    case OutcomeKind::noPresetChosen:
        return kExitUsage;
    case OutcomeKind::portInUse:
        return kExitPortInUse;
    case OutcomeKind::requestFailed:
        return kExitNoReply;
    case OutcomeKind::exceptionReply:
        return kExitExceptionReply;
    case OutcomeKind::connectionLost:
        return kExitConnectionLost;
    case OutcomeKind::portUnavailable:
    case OutcomeKind::outputFailed:
    case OutcomeKind::noTimer:
        break;
    }
    return kExitFailure;
}
