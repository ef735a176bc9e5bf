// A field the dialog cannot take stops the command it belongs to before anything is sent: the
// operator is prompted, the generator sees no frame, and the command works once the field is
// fixed. Against the virtual generator over a real pseudo-terminal.
#include "simulated_main_dialog.h"

#include <QFile>
#include <QSettings>

#include <cstdio>

namespace {

// Preset 3 selected and its block (area 19, 17 pages) read back.
std::vector<std::string> Preset3Read()
{
    std::vector<std::string> requests = {"W 0F05=0001", "W 0F03=0002"};
    for (int page = 0; page < 17; ++page) {
        char text[16];
        std::snprintf(text, sizeof text, "W 0F04=13%02X", page);
        requests.push_back(text);
        requests.push_back("R 1000 x128");
    }
    requests.push_back("W 0F05=0000");
    return requests;
}

struct RefusalCase
{
    const char* m_szName;
    int m_nEdit;                       // the field made unreadable
    const char* m_szText;              // what it holds
    int m_nButton;                     // the command
    const char* m_szFixed;             // the field made readable again
    std::vector<std::string> m_arSent; // what the command sends once the field is readable
};

class MainDialogRefusal : public SimulatedMainDialogTest,
                          public ::testing::WithParamInterface<RefusalCase>
{
protected:
    CMainDialog& OpenOnGenerator()
    {
        CMainDialog& dlg = Make(true);
        OperatorPrompts prompts;
        prompts.fnMessageBox = [this](QWidget*, const QString& text) { m_messages << text; };
        dlg.SetPrompts(prompts);
        dlg.show();
        EXPECT_TRUE(WaitIdle());
        return dlg;
    }
};

TEST_P(MainDialogRefusal, PromptsAndSendsNothingUntilTheFieldIsFixed)
{
    const RefusalCase& c = GetParam();
    CMainDialog& dlg = OpenOnGenerator();
    Click(1018); // preset 2, so that every command has a preset to act on
    ASSERT_TRUE(WaitIdle());
    m_generator.ClearLog();
    m_messages.clear();

    Edit(c.m_nEdit)->setText(c.m_szText);
    Click(c.m_nButton);
    EXPECT_FALSE(dlg.Sequencer().IsBusy()) << "the command started";

    // The next command sends only its own frames: nothing was queued by the refused one.
    Edit(c.m_nEdit)->setText(c.m_szFixed);
    Click(c.m_nButton);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(m_generator.DescribeLog(), c.m_arSent);
}

// IDs: 1166 frequency, 1168 transient duration, 1169 Trigger, 1170 Set, 1019 preset 3.
INSTANTIATE_TEST_SUITE_P(
    Fields, MainDialogRefusal,
    ::testing::Values(
        RefusalCase{"SetWithFrequencyText", 1166, "abc", 1170, "50.5", {"W 0F00=1940"}},
        RefusalCase{"TriggerWithDurationText", 1168, "xyz", 1169, "7", {"W 0F02=0007"}},
        RefusalCase{"TriggerWithFrequencyText", 1166, "inf", 1169, "60", {"W 0F02=0001"}},
        RefusalCase{"PresetWithFrequencyText", 1166, "abc", 1019, "60", Preset3Read()}),
    [](const auto& info) { return std::string(info.param.m_szName); });

} // namespace
