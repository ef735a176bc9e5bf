// What a chain of requests that is an operator action of its own (an export or import, the
// calibration read for editing) needs of the sequencer that runs it: the engine, the
// generator's calibration, the start gate and the ends of an action. The sequencer implements
// it; the chains know nothing else of it, so the sequencer includes them and they include
// nothing of the sequencer.
#pragma once

#include "device/generator_calibration.h"
#include "device/outcome.h"
#include "device/transfer_engine.h"
#include "waveform/waveform_definition.h"

#include <memory>
#include <string>
#include <vector>

class CActionContext
{
public:
    virtual CTransferEngine& Engine() = 0;
    // The generator's calibration, known or to be read (device/generator_calibration.h).
    virtual CGeneratorCalibration& Calibration() = 0;

    // The start gate: one action at a time.
    virtual bool IsBusy() const = 0;
    // A tick is under way (a message box or dialog of a step may be open in it).
    virtual bool IsInTick() const = 0;
    // Every operator action starts here: false, told, without a timer.
    virtual bool PrepareStart() = 0;
    // Has the link open the chosen port (the calibration unknown after an opening); when it
    // cannot, the action ends (an export or import too) and the host is told why.
    virtual bool OpenPortForStart() = 0;

    // A refused start: the outcome (the host shows its text); an export or import stops there.
    virtual bool Refuse(const std::string& strText, OutcomeKind kind) = 0;
    virtual bool RefuseProblems(const std::vector<std::string>& arProblems) = 0;
    // A definition the action has read from the generator (or loaded for it, an import's
    // section): the action's outcome carries it for the host's editor, unless a later one
    // replaces it.
    virtual void TakeDefinition(const WaveformDefinition& def) = 0;
    // The host is told how the action ended, with what it read on the way.
    virtual void Tell(Outcome outcome) = 0;
    // An action has ended with this outcome: the status line, then the host told.
    virtual void EndAction(const Outcome& outcome) = 0;
    // "Done", unless a block read on the way failed its CRC twice ("CRC Error" was shown); with
    // what was read when the host is to act on it, and an export's definitions.
    virtual void ReportDone(std::shared_ptr<const ReadResult> pRead = nullptr,
                            std::vector<WaveformDefinition> arExported = {}) = 0;

protected:
    ~CActionContext() = default;
};
