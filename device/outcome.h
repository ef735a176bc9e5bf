// How an operator action carried out by the sequencer ended, for a host that acts on it (the
// command-line tool's exit status) and not only shows it. The text is what the operator was
// told: the status line or the message.
#pragma once

#include "files/definition_compare.h"
#include "waveform/calibration_table.h"
#include "waveform/waveform_definition.h"

#include <memory>
#include <string>
#include <vector>

struct ReadResult; // device/transfer_request.h

enum class OutcomeKind
{
    done,            // "Done"
    verified,        // "Done - Verified": the preset read back as written
    readBackDiffers, // "Done - Read back differs"
    notVerified,     // "Done - Not verified": the read-back failed its CRC twice
    crcError,        // ended, but a block read back failed its CRC twice ("CRC Error")
    requestFailed,   // five attempts unanswered
    exceptionReply,  // the generator refused a request (an exception code other than busy)
    connectionLost,  // the port went away under the operation
    portUnavailable, // no port chosen, or it cannot be opened
    portInUse,       // another program holds the port
    noTimer,         // nothing can drive a transfer
    noPresetChosen,  // writing or selecting needs a preset (or None)
    valuesRefused,   // values the generator cannot hold; nothing was sent
    fileError,       // a file that cannot be read (or written, where the caller knows no better)
    outputFailed     // a result (file or standard output) that cannot be written
};

struct Outcome
{
    OutcomeKind m_kind = OutcomeKind::done;
    std::string m_strText;
    // What a read brought back (device/transfer_request.h); none for a write request. An
    // operator action carries what the host's editor takes in: the definition of the preset
    // read (target preset: from a preset button, the start-up read, or the last preset of an
    // export or import, as read or as loaded from the file), the selected preset alone (target
    // selectedPreset: the status read, or a start-up read that went no further), or the
    // calibration that F4 or "Calibrate" asked for (target calibration), which the host shows
    // for editing (on OK it calls StartWriteCalibration with the edited table).
    std::shared_ptr<const ReadResult> m_pRead = nullptr;
    // readBackDiffers: the fields read back that differ from what was written (m_strA the
    // written value, m_strB the one read back).
    std::vector<FieldDifference> m_differences = {};
    // The generator's calibration, when the operator action read it on the way (the first
    // action on a port, F4) or wrote it: what the host's views and editor now work with.
    std::shared_ptr<const CalibrationTable> m_pCalibration = nullptr;
    // An export: the definitions of presets 1 ... 7 as read, for the caller to write where it
    // likes (a file, standard output, an SCPI block); empty for every other action.
    std::vector<WaveformDefinition> m_arExported = {};
};

// The outcomes that a host tells the operator in a message with an OK button: nothing was sent
// (no timer, no preset chosen, values the generator cannot hold) or a file failed; every other
// outcome is on the status line already.
inline bool TellsInMessage(OutcomeKind kind)
{
    switch (kind) {
    case OutcomeKind::noTimer:
    case OutcomeKind::noPresetChosen:
    case OutcomeKind::valuesRefused:
    case OutcomeKind::fileError:
        return true;
    default:
        return false;
    }
}
