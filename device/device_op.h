// The names of what the transfer engine is doing and of the two seven-preset transfers.
#pragma once

enum class DeviceOp
{
    none,
    writePreset,
    trigger,
    setFrequency,
    selectPreset, // also the read-back of "Verify after write"
    readSamples,  // a preset's sample pages, read to be compared with a file
    readCalibration,
    writeCalibration,
    queryStatus
};

enum class BatchMode
{
    none,
    exporting, // presets 1 to 7 read into one export file
    importing  // the sections of an export file written into presets 1 to 7
};
