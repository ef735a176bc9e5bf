// The codes that name what the operation sequencer is doing, what follows a calibration read,
// and which of the two seven-preset transfers is under way.
#pragma once

enum DeviceOp : int
{
    opNone = 0,
    opWritePreset = 1,
    opTrigger = 2,
    opSetFrequency = 3,
    opSelectPreset = 4,
    // 5 is not used: a tick with it does nothing.
    opReadCalibration = 6,
    opWriteCalibration = 7,
    opQueryStatus = 8
};

enum AfterCalibration : int
{
    acDone = 0, // any value but the three below: the status reads "Done"
    acOpenCalibrationDialog = 1,
    acWritePreset = 2,
    acQueryStatus = 3
};

enum BatchMode : int
{
    bmNone = 0,
    bmExport = 1, // presets 1 to 7 read into one export file
    bmImport = 2  // the sections of an export file written into presets 1 to 7
};
