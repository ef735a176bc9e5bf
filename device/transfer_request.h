// What a transfer carries, worked out in full before anything is sent: the callers (the dialog,
// quarvexctl, the network server) build a write with one function from what the operator chose,
// and a read with one function naming what is read and where its result goes; the transfer
// engine only carries them to the generator and back.
#pragma once

#include "waveform/calibration_table.h"
#include "waveform/waveform_definition.h"

#include <cstdint>
#include <vector>

struct PresetWriteRequest
{
    int m_nPreset = 0;                      // 0 None, 1 ... 7
    int m_nArea = 0;                        // the sample area, 1 ... 8 (8 for None)
    int m_nSamplePages = 0;                 // the sample pages sent
    std::uint16_t m_wFrequency = 0;         // the frequency register's word
    std::vector<std::uint16_t> m_arSamples; // the calibrated sample words of the area's pages
    // The preset block (CRC included) in whole pages, the words after the block absent.
    std::vector<std::uint16_t> m_arBlockPages;
};

// The samples of def synthesized with the calibration cal, and def's preset block, for the
// preset def.m_nPreset (which must have an area). Callers check PresetWriteProblems first.
PresetWriteRequest MakePresetWriteRequest(const WaveformDefinition& def,
                                          const CalibrationTable& cal);

// What a read fetches, and so where its result goes in ReadResult.
enum class ReadTarget
{
    preset,         // a preset button: the preset's block into a definition (m_def)
    presetReadBack, // a written preset: its block (m_def) and its sample pages (m_arSamples)
    samples,        // a preset's sample pages, as many as a write sends (m_arSamples)
    calibration,    // the calibration block (m_cal)
    selectedPreset  // the status registers: which preset the generator plays (m_nPreset)
};

struct ReadRequest
{
    ReadTarget m_target = ReadTarget::preset;
    int m_nPreset = 0; // whose block or samples (0 None, 1 ... 7)
    // What the fields a preset block does not carry keep (the levels, the preset chosen).
    WaveformDefinition m_defBase;
    // What the fields a calibration block does not carry keep.
    CalibrationTable m_calBase;
};

// What a read brought back; only the part its target names is filled in.
struct ReadResult
{
    ReadTarget m_target = ReadTarget::preset;
    WaveformDefinition m_def;
    CalibrationTable m_cal;
    std::vector<std::uint16_t> m_arSamples;
    int m_nPreset = -1;        // the selected preset, from the status registers
    bool m_bCrcFailed = false; // the block failed its CRC twice (what it held is kept)
};

// The read of the preset def.m_nPreset, decoded over def (its other fields stay).
ReadRequest MakePresetReadRequest(const WaveformDefinition& def);
// The read-back of the preset a write request has just stored, over def.
ReadRequest MakeReadBackRequest(const PresetWriteRequest& written, const WaveformDefinition& def);
// The sample pages of a preset, as many as a write sends.
ReadRequest MakeSampleReadRequest(int nPreset);
ReadRequest MakeCalibrationReadRequest(const CalibrationTable& cal);
ReadRequest MakeSelectedPresetReadRequest();

struct Outcome; // device/outcome.h

// What an operator action's outcome brings an editor (a host's definition and calibration): the
// preset's definition read or loaded (all of it, the preset chosen included), the selected preset
// alone, the generator's calibration. Says which of the two it changed.
struct TakenIn
{
    bool m_bDefinition = false;
    bool m_bCalibration = false;
};
TakenIn TakeInto(const Outcome& outcome, WaveformDefinition& def, CalibrationTable& cal);
