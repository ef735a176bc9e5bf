// The "Test plan..." window on the virtual generator over a real pseudo-terminal: a plan opened,
// run, paused between steps and stopped from the window, the record written and opened, and the
// main window's own device actions refused while the plan runs. Only what was sent, and in
// which order, is checked; never how long anything took.
#include "app/form_controls.h"
#include "app/plan_window.h"
#include "files/definition_file.h"
#include "qtshared/native_path.h"
#include "simulated_main_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>

#include <fstream>

namespace {

// A plan's whole run, writes and verification included, on a busy machine.
constexpr int kRunDeadlineMs = 120000;

class PlanWindowTest : public SimulatedMainDialogTest
{
protected:
    void SetUp() override
    {
        SimulatedMainDialogTest::SetUp();
        ASSERT_TRUE(m_plans.isValid());
        WriteDefinition("a.ini", 100);
        WriteDefinition("b.ini", 60);
    }

    void WriteDefinition(const QString& strName, double fV1Scale)
    {
        WaveformDefinition def;
        def.m_fNormalScale[0][0] = fV1Scale;
        def.m_fFrequency = 50;
        ASSERT_EQ(SaveDefinitionFile(NativePath(m_plans.filePath(strName)), def), frOk);
    }

    // Steps a, b, a with their seconds; the step named in nWrong gets a value out of range.
    QString WritePlan(double fFirstSeconds, double fOtherSeconds, int nWrong = -1)
    {
        const char* const aszFiles[] = {"a", "b", "a"};
        std::string strText = "title = \"Window run\"\nfrequency = 50\n";
        for (int k = 0; k < 3; ++k)
            strText += "[[step]]\nname = \"step " + std::to_string(k + 1) + "\"\nfile = \"" +
                       aszFiles[k] + ".ini\"\nseconds = " +
                       (k == nWrong ? std::string("-1")
                                    : std::to_string(k == 0 ? fFirstSeconds : fOtherSeconds)) +
                       "\n";
        const QString strPath = m_plans.filePath("window-run.toml");
        std::ofstream(NativePath(strPath), std::ios::binary) << strText;
        return strPath;
    }

    // The main window on the generator, its start-up read ended, and its plan window.
    CPlanWindow& OpenWindow()
    {
        CMainDialog& dlg = Make(true);
        OperatorPrompts prompts;
        prompts.fnMessageBox = [this](QWidget*, const QString& text) { m_messages << text; };
        prompts.fnOpenFile = [](QWidget*, const FileDialogRequest&) { return QString(); };
        prompts.fnSaveFile = prompts.fnOpenFile;
        prompts.fnConfirm = [this](QWidget*, const QString& question) {
            m_questions << question;
            return true;
        };
        dlg.SetPrompts(prompts);
        dlg.show();
        EXPECT_TRUE(WaitIdle());
        Click(CMainDialog::IDC_TEST_PLAN);
        CPlanWindow* pWindow = dlg.PlanWindow();
        EXPECT_NE(pWindow, nullptr);
        pWindow->SetOpenUrl([this](const QUrl& url) { m_arOpened << url; });
        m_generator.ClearLog();
        return *pWindow;
    }

    // The steps' selects, in order (the select register holds the preset less one): those
    // outside the block transfers, which select the preset they write or read back themselves.
    std::vector<std::string> Selects() const
    {
        std::vector<std::string> arSelects;
        bool bInTransfer = false;
        for (const std::string& strRequest : m_generator.DescribeLog()) {
            if (strRequest.rfind("W 0F05=", 0) == 0)
                bInTransfer = strRequest == "W 0F05=0001";
            else if (!bInTransfer && strRequest.rfind("W 0F03=", 0) == 0)
                arSelects.push_back(strRequest);
        }
        return arSelects;
    }

    std::size_t RequestCount() const { return m_generator.DescribeLog().size(); }

    QJsonObject Record(const CPlanWindow& window) const
    {
        QFile file(window.RecordJsonPath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << window.RecordJsonPath().toStdString();
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    bool WriteWaveformsEnabled() const
    {
        return FindControl<QPushButton>(m_pDlg.get(), CMainDialog::IDC_WRITE_WAVEFORMS)
            ->isEnabled();
    }

    QTemporaryDir m_plans;
    QStringList m_questions;
    QList<QUrl> m_arOpened;
};

TEST_F(PlanWindowTest, APlanRunsFromTheWindowAndItsRecordSaysDoneWithEveryStepVerified)
{
    CPlanWindow& window = OpenWindow();
    ASSERT_TRUE(window.OpenPlan(WritePlan(0.2, 0.2)));
    auto* pSteps = window.findChild<QTableWidget*>("stepTable");
    ASSERT_EQ(pSteps->rowCount(), 3);
    EXPECT_EQ(pSteps->item(1, 1)->text(), "step 2");
    EXPECT_EQ(pSteps->item(1, 5)->text(), "file b.ini");

    window.findChild<QPushButton*>("runButton")->click();
    ASSERT_TRUE(window.IsRunning());
    EXPECT_TRUE(m_pDlg->PlanRuns());
    EXPECT_FALSE(WriteWaveformsEnabled()); // the main window's actions wait for the plan
    ASSERT_TRUE(WaitFor([&] { return !window.IsRunning(); }, kRunDeadlineMs));

    EXPECT_EQ(window.OutcomeText(), "done") << m_messages.join('\n').toStdString();
    EXPECT_TRUE(WriteWaveformsEnabled());
    EXPECT_EQ(Selects(), (std::vector<std::string>{"W 0F03=0000", "W 0F03=0001", "W 0F03=0000"}));
    const QJsonObject record = Record(window);
    EXPECT_EQ(record["outcome"].toString(), "done");
    const QJsonArray arSteps = record["steps"].toArray();
    ASSERT_EQ(arSteps.size(), 3);
    for (const QJsonValue& step : arSteps) {
        EXPECT_TRUE(step["verified"].toBool()) << step["name"].toString().toStdString();
        EXPECT_EQ(step["samples_sha256"].toString().size(), 64);
    }
    // Beside the plan, with the plan's name and the start time; the page opened.
    EXPECT_TRUE(QFileInfo(window.RecordJsonPath()).fileName().startsWith("window-run-"));
    EXPECT_EQ(QFileInfo(window.RecordJsonPath()).absolutePath(),
              QDir(m_plans.path()).absolutePath());
    EXPECT_TRUE(QFile::exists(window.RecordHtmlPath()));
    EXPECT_EQ(m_arOpened, (QList<QUrl>{QUrl::fromLocalFile(window.RecordHtmlPath())}));
}

TEST_F(PlanWindowTest, ARefusedPlanShowsItsProblemsAndRunIsRefused)
{
    CPlanWindow& window = OpenWindow();
    EXPECT_FALSE(window.OpenPlan(WritePlan(0.2, 0.2, 2)));
    auto* pProblems = window.findChild<QTableWidget*>("stepTable");
    ASSERT_EQ(pProblems->rowCount(), 1);
    EXPECT_EQ(pProblems->horizontalHeaderItem(3)->text(), "Reason");
    EXPECT_EQ(pProblems->item(0, 1)->text(), "step 3 \"step 3\"");
    EXPECT_EQ(pProblems->item(0, 2)->text(), "seconds");
    EXPECT_FALSE(pProblems->item(0, 0)->text().isEmpty()); // the line
    EXPECT_FALSE(window.findChild<QPushButton*>("runButton")->isEnabled());
    EXPECT_FALSE(window.StartRun());
    EXPECT_FALSE(window.IsRunning());
    EXPECT_EQ(RequestCount(), 0u);
}

TEST_F(PlanWindowTest, StopInTheMiddleGivesARecordThatSaysStopped)
{
    CPlanWindow& window = OpenWindow();
    ASSERT_TRUE(window.OpenPlan(WritePlan(600, 0.2)));
    ASSERT_TRUE(window.StartRun());
    ASSERT_TRUE(WaitFor([&] { return !Selects().empty(); }, kRunDeadlineMs));
    window.findChild<QPushButton*>("stopButton")->click();
    EXPECT_FALSE(window.IsRunning());
    EXPECT_EQ(window.OutcomeText(), "stopped");
    const QJsonObject record = Record(window);
    EXPECT_EQ(record["outcome"].toString(), "stopped");
    EXPECT_EQ(Selects(), (std::vector<std::string>{"W 0F03=0000"}));
    EXPECT_TRUE(WriteWaveformsEnabled());
}

TEST_F(PlanWindowTest, PauseHoldsBetweenStepsAndResumeGoesOn)
{
    CPlanWindow& window = OpenWindow();
    ASSERT_TRUE(window.OpenPlan(WritePlan(3, 0.2)));
    ASSERT_TRUE(window.StartRun());
    ASSERT_TRUE(WaitFor([&] { return !Selects().empty(); }, kRunDeadlineMs));
    auto* pPause = window.findChild<QPushButton*>("pauseButton");
    pPause->click(); // while step 1 plays
    ASSERT_TRUE(WaitFor([&] { return window.IsHeld(); }, kRunDeadlineMs));
    const std::size_t nSentWhenHeld = RequestCount();
    EXPECT_EQ(Selects().size(), 1u);
    // However long the loop turns, nothing of step 2 is sent while held.
    for (int k = 0; k < 200; ++k)
        QCoreApplication::processEvents();
    EXPECT_EQ(RequestCount(), nSentWhenHeld);
    EXPECT_TRUE(window.IsRunning());

    pPause->click(); // Resume
    ASSERT_TRUE(WaitFor([&] { return !window.IsRunning(); }, kRunDeadlineMs));
    EXPECT_EQ(window.OutcomeText(), "done");
    const std::vector<std::string> arLog = m_generator.DescribeLog();
    ASSERT_GT(arLog.size(), nSentWhenHeld);
    EXPECT_EQ(arLog[nSentWhenHeld], "W 0F03=0001"); // the first request after the hold
    EXPECT_EQ(Selects(), (std::vector<std::string>{"W 0F03=0000", "W 0F03=0001", "W 0F03=0000"}));
}

TEST_F(PlanWindowTest, ClosingTheWindowDuringARunAsksAndStopsIt)
{
    CPlanWindow& window = OpenWindow();
    ASSERT_TRUE(window.OpenPlan(WritePlan(600, 0.2)));
    ASSERT_TRUE(window.StartRun());
    ASSERT_TRUE(WaitFor([&] { return !Selects().empty(); }, kRunDeadlineMs));
    window.close();
    EXPECT_EQ(m_questions.size(), 1);
    EXPECT_FALSE(window.IsRunning());
    EXPECT_EQ(window.OutcomeText(), "stopped");
}

} // namespace
