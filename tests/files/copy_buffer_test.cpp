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

TEST(CopyBuffer, PasteBeforeTheFirstCopyChangesNothing)
{
    const CopyBuffer buffer;
    EXPECT_EQ(buffer.m_bValid, 0);
    WaveformDefinition def = DistinctDefinition();
    const WaveformDefinition before = def;
    EXPECT_FALSE(buffer.Paste(def));
    ExpectFileFieldsEqual(def, before);
}
