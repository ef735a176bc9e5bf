#include "waveform/waveform_synthesizer.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class CNoPoints : public CGraphPointSink
{
public:
    void ClearPoints() override {}
    void AddPoint(int, double) override {}
    void Redraw() override {}
};

struct ToolRun
{
    int m_nExitCode = -1;
    QByteArray m_out;
    QByteArray m_err;

    QList<QByteArray> Lines() const
    {
        QList<QByteArray> lines = m_out.split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
};

ToolRun RunTool(const QStringList& arguments)
{
    QProcess process;
    process.start(QUARVEXCTL_PATH, arguments);
    ToolRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "quarvexctl did not finish: " << process.errorString().toStdString();
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    run.m_nExitCode = process.exitCode();
    run.m_out = process.readAllStandardOutput();
    run.m_err = process.readAllStandardError();
    return run;
}

// The words the library computes for the default definition under a preset.
QList<QByteArray> ExpectedWords(int preset)
{
    WaveformDefinition def;
    def.m_nPreset = preset;
    CNoPoints normal;
    CNoPoints transient;
    CWaveformSynthesizer synth;
    synth.RecomputeWaveforms(def, CalibrationTable(), ChannelShowFlags(), normal, transient);
    QList<QByteArray> words;
    for (std::size_t i = 0; i < SentWordCount(preset); ++i)
        words.append(
            QByteArray::number(synth.Block().Word(i), 16).rightJustified(4, '0').toUpper());
    return words;
}

} // namespace

TEST(QuarvexctlRender, WordsOfTheDefaultDefinition)
{
    for (const int preset : {-1, 3, 7}) {
        SCOPED_TRACE(preset);
        QStringList arguments{"render"};
        if (preset != -1)
            arguments << "--preset" << QString::number(preset);
        const ToolRun run = RunTool(arguments);
        EXPECT_EQ(run.m_nExitCode, 0) << run.m_err.toStdString();
        EXPECT_TRUE(run.m_err.isEmpty());
        const QList<QByteArray> lines = run.Lines();
        ASSERT_EQ(lines.size(), preset == 7 ? 16384 : 2048);
        EXPECT_EQ(lines, ExpectedWords(preset));
        EXPECT_EQ(lines[0], "07D0");
        EXPECT_EQ(lines[1], "115A");
        EXPECT_EQ(lines[7], "77D0");
    }
    EXPECT_EQ(RunTool({"render", "--format", "words"}).Lines()[256], "0F23");
}

TEST(QuarvexctlRender, CsvRowsPerInstant)
{
    const ToolRun run = RunTool({"render", "--format", "csv"});
    EXPECT_EQ(run.m_nExitCode, 0);
    const QList<QByteArray> lines = run.Lines();
    ASSERT_EQ(lines.size(), 1 + 128 + 128);
    EXPECT_EQ(lines[0], "V1,V2,V3,VN,I1,I2,I3,IN");
    EXPECT_EQ(lines[1], "32000,5542,57731,32000,32000,5542,57731,32000");
    EXPECT_EQ(lines[1 + 32].split(',')[0], "62000");
    EXPECT_EQ(lines[1 + 96].split(',')[0], "2000");
    EXPECT_EQ(lines[1 + 128], lines[1]); // the transient cycle equals the normal one

    const ToolRun inrush = RunTool({"render", "--format=csv", "--preset=7"});
    EXPECT_EQ(inrush.m_nExitCode, 0);
    const QList<QByteArray> rows = inrush.Lines();
    ASSERT_EQ(rows.size(), 1 + 2048);
    for (const QByteArray& row : rows)
        ASSERT_EQ(row.count(','), 7) << row.toStdString();
    // I1 at instant 32 of the steady cycles: 30000 x exp(-1.536) above the zero line.
    EXPECT_EQ(rows[1 + 14 * 128 + 32].split(',')[4], "38457");
}

TEST(QuarvexctlRender, OutputFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("words.txt");
    const ToolRun run = RunTool({"render", "-o", path});
    EXPECT_EQ(run.m_nExitCode, 0);
    EXPECT_TRUE(run.m_out.isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count('\n'), 2048);

    const ToolRun failed = RunTool({"render", "--output", dir.filePath("missing/words.txt")});
    EXPECT_EQ(failed.m_nExitCode, 1);
    EXPECT_TRUE(failed.m_err.contains("cannot write")) << failed.m_err.toStdString();
}

TEST(QuarvexctlRender, UsageErrorsExitWith2)
{
    const QList<QStringList> cases = {
        {},
        {"paint"},
        {"render", "--preset", "8"},
        {"render", "--preset", "two"},
        {"render", "--preset"},
        {"render", "--format", "xml"},
        {"render", "--colour"},
        {"render", "definition.ini"},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const ToolRun run = RunTool(arguments);
        EXPECT_EQ(run.m_nExitCode, 2);
        EXPECT_TRUE(run.m_out.isEmpty());
        EXPECT_TRUE(run.m_err.startsWith("quarvexctl")) << run.m_err.toStdString();
        EXPECT_TRUE(run.m_err.contains("usage: quarvexctl")) << run.m_err.toStdString();
    }
    const ToolRun help = RunTool({"render", "--help"});
    EXPECT_EQ(help.m_nExitCode, 0);
    EXPECT_TRUE(help.m_out.contains("--format"));
}
