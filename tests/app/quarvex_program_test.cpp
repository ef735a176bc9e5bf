// The quarvex program as the operator starts it: its command line, and a run on the
// in-process virtual generator that ends by itself after saving a picture of the window.
#include "app/dialog_template.h"
#include "device/preset_block.h"
#include "device/register_map.h"
#include "qstring_printer.h"
#include "sim/device_model.h"
#include "sim/state_file.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Bounds every run of the program, so a program that never ends is killed and reported rather than
// holding up the whole test run.
constexpr int kDeadlineMs = 30000;

// What one run left behind. exitCode stays -1 when the run was killed at the deadline or did not
// end normally, so a crash can never pass for an exit code of 0, 1 or 2.
struct RunResult
{
    int exitCode = -1;
    QString out;
    QString err;
};

class QuarvexProgramTest : public ::testing::Test
{
protected:
    // Each run points HOME and the XDG folders into m_home, so a temporary folder that could not
    // be made would send the program's files elsewhere; the test stops here instead.
    void SetUp() override { ASSERT_TRUE(m_home.isValid()); }

    // Runs the program with its settings, documents and data in the test's folder.
    RunResult Run(const QStringList& arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the program build its window and save a picture of it with
        // no display attached.
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("HOME", m_home.path());
        environment.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
        // The state file the tests look for under data/Tamberlin/quarvex lands there because of
        // this folder.
        environment.insert("XDG_DATA_HOME", m_home.filePath("data"));
        process.setProcessEnvironment(environment);
        process.start(QUARVEX_PROGRAM, arguments);
        RunResult result;
        // On a timeout the process is killed and waited for again, so no program outlives the
        // test, and the result keeps its defaults.
        if (!process.waitForFinished(kDeadlineMs)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "quarvex did not end";
            return result;
        }
        // An exit code is only taken from a normal exit; a crash is mapped to -1.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        result.err = QString::fromLocal8Bit(process.readAllStandardError());
        return result;
    }

    QTemporaryDir m_home;
};

TEST_F(QuarvexProgramTest, AnswersHelpVersionAndUsageErrorsWithoutADisplay)
{
    const RunResult help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("usage: quarvex [--simulate]")) << help.out.toStdString();
    const RunResult version = Run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // The adjacent literals join into one string, so QUARVEX_TEST_VERSION has to be a string
    // literal.
    EXPECT_EQ(version.out, "quarvex " QUARVEX_TEST_VERSION "\n");
    // Each wrong command line must end with code 2 and a message on standard error, including a
    // --port= with no value and a --screenshot with no path.
    for (const QStringList& wrong : {QStringList{"--bogus"}, QStringList{"extra"},
                                     QStringList{"--port="}, QStringList{"--screenshot"}}) {
        const RunResult error = Run(wrong);
        EXPECT_EQ(error.exitCode, 2) << wrong.join(' ').toStdString();
        EXPECT_TRUE(error.err.startsWith("quarvex: ")) << error.err.toStdString();
    }
}

// The normal harmonic list as the window's picture shows it.
QImage NormalList(const QImage& window)
{
    // Only the list's area is compared, taken through the dialog-unit rectangle, so changes
    // elsewhere in the window cannot decide the test.
    return window.copy(DialogUnitRect(116, 35, 386, 144));
}

TEST_F(QuarvexProgramTest, RunsOnTheVirtualGeneratorAndShowsWhatItRead)
{
    // An erased generator: its presets read back as the default waveform.
    const QString erased = m_home.filePath("erased.png");
    // With no state file yet, this first run starts from an erased generator and leaves its state
    // file behind.
    const RunResult first = Run({"--simulate", "--screenshot", erased});
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(first.out, "Done\n") << "the start-up read ended well";
    const QString state = m_home.filePath("data/Tamberlin/quarvex/virtual-generator.state");
    EXPECT_TRUE(QFile::exists(state));

    // A generator whose selected preset 3 holds harmonics: the list shows them.
    WaveformDefinition stored;
    // Slot 0 keeps its default. Slots 1 to 19 get 11 to 29, for example slot 1 gets 11 and slot 19
    // gets 29, so the list cannot match the erased one.
    for (int slot = 1; slot < 20; ++slot)
        stored.m_fNormalScale[chV1][slot] = 10 + slot;
    BlockBuffer block;
    EncodePresetBlock(stored, block);
    CDeviceModel model;
    // The encoded block is split into pages of kPageWords words each. Page p takes words
    // p*kPageWords up to (p+1)*kPageWords and is stored at that page of preset area 3's block.
    for (int page = 0; page < kPresetBlockPages; ++page) {
        PageWords words;
        std::copy_n(block.begin() + page * kPageWords, kPageWords, words.begin());
        model.SetPage(PageNumber(PresetBlockArea(PresetArea(3)), page), words);
    }
    model.SetRegister(0x0F03, 2);
    std::string error;
    // This overwrites the state file the first run saved, so the second run starts from this
    // model.
    ASSERT_TRUE(SaveDeviceState(model, state.toStdString(), error)) << error;
    const QString filled = m_home.filePath("filled.png");
    const RunResult second = Run({"--simulate", "--screenshot", filled});
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_EQ(second.out, "Done\n");

    const QImage erasedWindow(erased);
    const QImage filledWindow(filled);
    ASSERT_FALSE(erasedWindow.isNull());
    // Both pictures must have the same size so that the same rectangle cuts the same area from
    // each.
    ASSERT_EQ(filledWindow.size(), erasedWindow.size());
    EXPECT_NE(NormalList(filledWindow), NormalList(erasedWindow)) << "the list shows the preset";
}

TEST_F(QuarvexProgramTest, APictureThatCannotBeSavedEndsWithAFailure)
{
    // The folders on this path do not exist, so the save fails and the run must end with code 1.
    const RunResult run =
        Run({"--simulate", "--screenshot", m_home.filePath("no/such/folder/window.png")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("cannot save the picture")) << run.err.toStdString();
}

TEST_F(QuarvexProgramTest, ADamagedVirtualGeneratorStateIsNamedAndKept)
{
    // The folder is made first so that the damaged file sits exactly where the program reads its
    // state.
    ASSERT_TRUE(QDir().mkpath(m_home.filePath("data/Tamberlin/quarvex")));
    const QString state = m_home.filePath("data/Tamberlin/quarvex/virtual-generator.state");
    QFile damaged(state);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a state file\n");
    damaged.close();

    const RunResult run = Run({"--simulate", "--screenshot", m_home.filePath("window.png")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("The virtual generator cannot start: " + state))
        << run.err.toStdString();
    // When the generator cannot start, no picture is saved.
    EXPECT_FALSE(QFile::exists(m_home.filePath("window.png")));
    // The damaged file is read back unchanged, so the program did not replace a state it could not
    // read.
    ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
    EXPECT_EQ(damaged.readAll(), "not a state file\n");
}

} // namespace
