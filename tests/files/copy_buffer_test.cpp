#include "definition_test_support.h"
#include "files/copy_buffer.h"

#include <gtest/gtest.h>

TEST(CopyBuffer, CopyResetPasteRestoresAllButTheTransientV1NAngle)
{
    WaveformDefinition def = DistinctDefinition();
    def.m_fTransientV1NAngle = 45.0;
    def.m_fNormalLevel = 80.0;
    def.m_fTransientLevel = 70.0;
    def.m_nPreset = 3;
    const WaveformDefinition copied = def;
    CopyBuffer buffer;
    buffer.Copy(def);
    EXPECT_EQ(buffer.m_bValid, 1);

    ResetDefinition(def);
    def.m_fNormalLevel = 100.0;
    def.m_fTransientLevel = 100.0;
    def.m_nPreset = 5;
    def.m_fMidScale = 1.0;
    ASSERT_TRUE(buffer.Paste(def));
    ExpectFileFieldsEqual(def, copied);
    EXPECT_EQ(def.m_fNormalLevel, 80.0);
    EXPECT_EQ(def.m_fTransientLevel, 70.0);
    EXPECT_EQ(def.m_fTransientV1NAngle, 0.0);
    EXPECT_EQ(def.m_nPreset, 5);
    EXPECT_EQ(def.m_fMidScale, 1.0);
}

// Whatever the definition holds travels, except the three fields that belong to the editor;
// the whole definition is compared, so a field that a paste dropped would show here.
TEST(CopyBuffer, PasteCarriesTheWholeDefinitionButTheEditorsOwnFields)
{
    WaveformDefinition source = DistinctDefinition(-500.0);
    source.m_fNormalLevel = 61.5;
    source.m_fTransientLevel = 42.25;
    source.m_fTransientV1NAngle = 33.0;
    source.m_nPreset = 7;
    source.m_fMidScale = 31000.0;
    CopyBuffer buffer;
    buffer.Copy(source);

    WaveformDefinition editor = DistinctDefinition(700.0);
    editor.m_fTransientV1NAngle = -12.5;
    editor.m_nPreset = 2;
    editor.m_fMidScale = 30500.0;
    ASSERT_TRUE(buffer.Paste(editor));

    WaveformDefinition expected = source;
    expected.m_fTransientV1NAngle = -12.5;
    expected.m_nPreset = 2;
    expected.m_fMidScale = 30500.0;
    EXPECT_TRUE(editor == expected);
    ExpectFileFieldsEqual(editor, source);

    // A later change of the source does not reach the copy already taken.
    source.m_fFrequency = 12345.0;
    WaveformDefinition again = DistinctDefinition(700.0);
    ASSERT_TRUE(buffer.Paste(again));
    EXPECT_EQ(again.m_fFrequency, expected.m_fFrequency);
}

TEST(CopyBuffer, PasteBeforeTheFirstCopyChangesNothing)
{
    const CopyBuffer buffer;
    EXPECT_EQ(buffer.m_bValid, 0);
    WaveformDefinition def = DistinctDefinition();
    const WaveformDefinition before = def;
    EXPECT_FALSE(buffer.Paste(def));
    ExpectFileFieldsEqual(def, before);
    EXPECT_TRUE(def == before);
}
