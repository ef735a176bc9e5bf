// The in-memory copy of a definition that Copy takes and Paste puts back; the platform's
// clipboard is not involved. Paste carries every field of the definition except the three that
// belong to the editor rather than to the waveform: m_fTransientV1NAngle, m_nPreset and
// m_fMidScale (the show flags live outside the definition). A field added to the definition
// travels with Copy/Paste without being listed here.
#pragma once

#include "waveform/waveform_definition.h"

#include <cstdint>

struct CopyBuffer
{
    // Takes the copy and makes it valid.
    void Copy(const WaveformDefinition& def);

    // Puts the copy back into the definition; false, with the definition unchanged, while no
    // copy was taken. The caller refreshes the lists, recomputes and shows the definition.
    bool Paste(WaveformDefinition& def) const;

    std::int32_t m_bValid = 0; // 1 from the first Copy on; never cleared
    WaveformDefinition m_copy; // the definition as the last Copy found it
};
