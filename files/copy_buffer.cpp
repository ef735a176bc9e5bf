#include "files/copy_buffer.h"

namespace {

// The fields that stay with the editor when a copy is pasted over its definition.
void KeepEditorFields(const WaveformDefinition& editor, WaveformDefinition& pasted)
{
    pasted.m_fTransientV1NAngle = editor.m_fTransientV1NAngle;
    pasted.m_nPreset = editor.m_nPreset;
    pasted.m_fMidScale = editor.m_fMidScale;
}

} // namespace

void CopyBuffer::Copy(const WaveformDefinition& def)
{
    m_copy = def;
    m_bValid = 1;
}

bool CopyBuffer::Paste(WaveformDefinition& def) const
{
    if (m_bValid == 0)
        return false;
    WaveformDefinition pasted = m_copy;
    KeepEditorFields(def, pasted);
    def = pasted;
    return true;
}
