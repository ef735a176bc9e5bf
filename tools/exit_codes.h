// Exit status of every quarvexctl command.
#pragma once

#include "device/outcome.h"

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1; // the command could not do its work (file, device)
// The command line was wrong; nothing was done. Device commands also use it for a file they
// cannot read or write and for values the generator cannot hold.
constexpr int kExitUsage = 2;
constexpr int kExitCrcError = 3;       // data read back from the generator failed its CRC twice
constexpr int kExitDifferent = 4;      // verify or diff found fields that differ
constexpr int kExitExceptionReply = 7; // the generator refused a request with an exception reply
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
        return kExitUsage;
    case OutcomeKind::exceptionReply:
        return kExitExceptionReply;
    case OutcomeKind::requestFailed:
    case OutcomeKind::connectionLost:
    case OutcomeKind::portUnavailable:
    case OutcomeKind::noTimer:
    case OutcomeKind::noPresetChosen:
        break;
    }
    return kExitFailure;
}
