#include "files/definition_file.h"
#include "files/export_file.h"
#include "measure/waveform_measurement.h"
#include "support/closed_pipe.h"
#include "support/decimal_comma_locale.h"
#include "waveform/waveform_synthesizer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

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

// The words the library computes for a definition and a calibration.
QList<QByteArray> ExpectedWords(const WaveformDefinition& def, const CalibrationTable& cal)
{
    CNoPoints normal;
    CNoPoints transient;
    CWaveformSynthesizer synth;
    synth.RecomputeWaveforms(def, cal, ChannelShowFlags(), normal, transient);
    QList<QByteArray> words;
    for (std::size_t i = 0; i < SentWordCount(def.m_nPreset); ++i)
        words.append(
            QByteArray::number(synth.Block().Word(i), 16).rightJustified(4, '0').toUpper());
    return words;
}

// The words of the default definition under a preset, with a neutral calibration.
QList<QByteArray> ExpectedWords(int preset)
{
    WaveformDefinition def;
    def.m_nPreset = preset;
    return ExpectedWords(def, CalibrationTable());
}

void WriteTextFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(text), text.size());
}

// A definition file as Save writes it: FF FE, then UTF-16LE lines ending CR LF. Keys it lacks
// load with their reset values when it is read with --lenient.
void WriteDefinitionFile(const QString& path, const QStringList& lines)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar ch : lines.join("\r\n") + "\r\n") {
        bytes.append(static_cast<char>(ch.unicode() & 0xFF));
        bytes.append(static_cast<char>(ch.unicode() >> 8));
    }
    WriteTextFile(path, bytes);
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

// The program as a user in that locale starts it: Qt takes the locale from LC_ALL.
ToolRun RunToolInLocale(const std::string& strLocale, const QStringList& arguments)
{
    const QByteArray previous = qgetenv("LC_ALL");
    qputenv("LC_ALL", QByteArray::fromStdString(strLocale));
    ToolRun run = RunTool(arguments);
    qputenv("LC_ALL", previous);
    return run;
}

TEST(QuarvexctlAnalyze, ADecimalCommaLocaleStillPrintsPoints)
{
    CDecimalCommaLocale probe;
    if (!probe.Name())
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    const std::string strComma = probe.Name();
    probe.Restore();
    for (const QStringList& arguments :
         {QStringList{"analyze"}, QStringList{"analyze", "--format", "json"}}) {
        const ToolRun c = RunToolInLocale("C", arguments);
        const ToolRun comma = RunToolInLocale(strComma, arguments);
        EXPECT_EQ(comma.m_nExitCode, 0) << comma.m_err.toStdString();
        EXPECT_EQ(comma.m_out, c.m_out) << strComma;
        EXPECT_TRUE(c.m_out.contains(".")) << c.m_out.toStdString();
    }
    EXPECT_FALSE(RunToolInLocale(strComma, {"analyze"}).m_out.contains(','));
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

TEST(QuarvexctlRender, DashAndDevStdoutMeanStandardOutput)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ToolRun plain = RunTool({"render"});
    ASSERT_EQ(plain.Lines().size(), 2048);
    for (const QString& output : {QString("-"), QString("/dev/stdout")}) {
        SCOPED_TRACE(output.toStdString());
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(QUARVEXCTL_PATH, {"render", "-o", output});
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        EXPECT_EQ(process.readAllStandardOutput(), plain.m_out);
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// A reader gone from standard output (`render --format png -o - | true`) is an output that
// cannot be written: exit 1 with the reason, no death by SIGPIPE, and nothing left in the
// temporary folder (a run outside a login session makes its runtime folder there).
TEST(QuarvexctlRender, AClosedPipeIsAFailureThatLeavesNoTemporaryFolder)
{
    for (const QStringList& arguments :
         {QStringList{"render"}, QStringList{"render", "--format", "png", "-o", "-"},
          QStringList{"analyze", "--format", "json"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        QTemporaryDir temporary;
        ASSERT_TRUE(temporary.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", temporary.path());
        environment.remove("XDG_RUNTIME_DIR");
        const CClosedPipe pipe;
        ASSERT_TRUE(pipe.IsValid());
        QProcess process;
        process.setProcessEnvironment(environment);
        pipe.BecomeStandardOutputOf(process);
        process.start(QUARVEXCTL_PATH, arguments);
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "ended by a signal";
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_TRUE(process.readAllStandardError().contains(
            "cannot write to standard output: Broken pipe"));
        EXPECT_EQ(QDir(temporary.path())
                      .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                  QStringList());
    }
}

// Saving through a symbolic link writes the file it points to; the link stays a link.
TEST(QuarvexctlRender, OutputThroughASymbolicLink)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile real(dir.filePath("real.txt"));
    ASSERT_TRUE(real.open(QIODevice::WriteOnly));
    real.write("old\n");
    real.close();
    ASSERT_TRUE(QFile::link("real.txt", dir.filePath("link.txt")));
    const ToolRun run = RunTool({"render", "-o", dir.filePath("link.txt")});
    EXPECT_EQ(run.m_nExitCode, 0) << run.m_err.toStdString();
    EXPECT_TRUE(QFileInfo(dir.filePath("link.txt")).isSymLink());
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    EXPECT_EQ(real.readAll().count('\n'), 2048);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 2);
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
        {"render", "first.ini", "second.ini"},
        {"render", ""},
        {"render", "--calibration"},
        {"render", "--calibration", ""},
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
    EXPECT_TRUE(help.m_out.contains("[--calibration FILE] [DEFINITION.ini]"));
}

TEST(QuarvexctlRender, DefinitionFileComputedAsLoaded)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("half.ini");
    // 2.7 degrees delay I1 by no sample step; rounded to 3 degrees they would delay it by one.
    // The file's preset line chooses nothing.
    WriteDefinitionFile(path,
                        {"m_fVI1Angle=2.700000", "m_nPreset=7", "m_fNormalScale000=50.000000"});
    WaveformDefinition def;
    def.m_fNormalScale[chV1][0] = 50.0;
    def.m_fVI1Angle = 2.7;

    const ToolRun run = RunTool({"render", "--lenient", path});
    EXPECT_EQ(run.m_nExitCode, 0) << run.m_err.toStdString();
    const QList<QByteArray> lines = run.Lines();
    ASSERT_EQ(lines.size(), 2048);
    EXPECT_EQ(lines[256], "0B79"); // V1 at instant 32: 32000 + 50 % of 30000 = 47000
    EXPECT_EQ(lines[4], "47D0");   // I1 at instant 0 still on the zero line
    EXPECT_EQ(lines, ExpectedWords(def, CalibrationTable()));

    const ToolRun inrush = RunTool({"render", "--preset", "7", "--lenient", path});

    // Read strictly (without --lenient), the same file is refused: it lacks keys.
    const ToolRun strict = RunTool({"render", path});
    EXPECT_EQ(strict.m_nExitCode, 2);
    EXPECT_TRUE(strict.m_out.isEmpty());
    EXPECT_TRUE(strict.m_err.contains(": line 4: m_fV12Angle is missing"))
        << strict.m_err.toStdString();
    def.m_nPreset = 7;
    EXPECT_EQ(inrush.Lines(), ExpectedWords(def, CalibrationTable()));
}

TEST(QuarvexctlRender, CalibrationFileCalibratesTheWordsOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString calPath = dir.filePath("v1.cal");
    WriteTextFile(calPath, "# V1 reads 100 counts high\nm_nOffset0=-100\n");
    const ToolRun run = RunTool({"render", "--calibration", calPath});
    EXPECT_EQ(run.m_nExitCode, 0) << run.m_err.toStdString();
    const QList<QByteArray> lines = run.Lines();
    ASSERT_EQ(lines.size(), 2048);
    EXPECT_EQ(lines[0], "07C9");   // 32000 - 100 = 31900
    EXPECT_EQ(lines[256], "0F1C"); // 62000 - 100 = 61900
    EXPECT_EQ(lines[1], "115A");   // V2 as without the calibration
    CalibrationTable cal;
    cal.m_nOffset[chV1] = -100;
    EXPECT_EQ(lines, ExpectedWords(WaveformDefinition(), cal));

    const ToolRun csv = RunTool({"render", "--format", "csv", "--calibration", calPath});
    EXPECT_EQ(csv.Lines().value(1), "32000,5542,57731,32000,32000,5542,57731,32000");

    // Both files: factors and phase corrections reach the words as the library applies them.
    const QString defPath = dir.filePath("fifth.ini");
    WriteDefinitionFile(defPath, {"m_fTransientScale504=12.500000"});
    WaveformDefinition def;
    def.m_fTransientScale[chI2][4] = 12.5;
    WriteTextFile(calPath, "m_fAmplitude000=1.02\r\nm_fPhase504=-7.5\r\nm_fAmplitude504=0.98\r\n"
                           "m_nOffset5=12\r\n");
    cal = CalibrationTable();
    cal.m_fAmplitude[chV1][0] = 1.02;
    cal.m_fPhase[chI2][4] = -7.5;
    cal.m_fAmplitude[chI2][4] = 0.98;
    cal.m_nOffset[chI2] = 12;
    const ToolRun both = RunTool({"render", "--lenient", "--calibration", calPath, defPath});
    EXPECT_EQ(both.m_nExitCode, 0) << both.m_err.toStdString();
    EXPECT_EQ(both.Lines(), ExpectedWords(def, cal));
    EXPECT_NE(both.Lines(), ExpectedWords(def, CalibrationTable()));
}

TEST(QuarvexctlRender, UnusableFilesExitWith2AndWriteNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ascii = dir.filePath("ascii.ini");
    WriteTextFile(ascii, "m_fV12Angle=120.000000\r\n");
    const QString badCal = dir.filePath("bad.cal");
    WriteTextFile(badCal, "m_nOffset0=-100\nm_nOffset9=1\n");
    const QString output = dir.filePath("words.txt");
    struct Case
    {
        QStringList m_arArguments;
        QString m_strFile;
        QString m_strMessage;
    };
    // A file that cannot be opened says so in the system's words; one that can be opened but
    // not used, in the texts the main program shows for it.
    const QList<Case> cases = {
        {{dir.filePath("missing.ini")},
         "cannot read " + dir.filePath("missing.ini"),
         "No such file or directory"},
        {{dir.path()}, "cannot read " + dir.path(), "Is a directory"},
        {{ascii}, ascii, "Waveform definition file is not a Uncode file."},
        {{"--calibration", dir.filePath("missing.cal")},
         "cannot read " + dir.filePath("missing.cal"),
         "No such file or directory"},
        {{"--calibration", badCal}, badCal, "line 2: unknown key \"m_nOffset9\""},
        {{"--calibration", ascii, ascii}, ascii, "Waveform definition file is not a Uncode file."},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.m_arArguments.join(' ').toStdString());
        const ToolRun run = RunTool(QStringList{"render", "-o", output} + test.m_arArguments);
        EXPECT_EQ(run.m_nExitCode, 2);
        EXPECT_TRUE(run.m_out.isEmpty());
        EXPECT_EQ(QString::fromUtf8(run.m_err),
                  "quarvexctl render: " + test.m_strFile + ": " + test.m_strMessage + "\n");
        EXPECT_FALSE(QFile::exists(output));
    }
}

// A script may put --port (and --trace, --timing) before every command; one that needs no
// generator ignores them, and a negative preset is a value.
TEST(Quarvexctl, SharedOptionsBeforeACommandThatNeedsNoGeneratorAreIgnored)
{
    const QByteArray plain = RunTool({"render", "--preset", "-1"}).m_out;
    ASSERT_FALSE(plain.isEmpty());
    for (const QStringList& arguments :
         {QStringList{"--port", "/dev/quarvex-missing", "render", "--preset", "-1"},
          QStringList{"--port=/dev/quarvex-missing", "--trace", "render", "--preset=-1"},
          QStringList{"--timing", "render", "--preset", "-1"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const ToolRun run = RunTool(arguments);
        EXPECT_EQ(run.m_nExitCode, 0) << run.m_err.toStdString();
        EXPECT_EQ(run.m_out, plain);
    }
    const ToolRun analyze = RunTool({"--port", "/dev/quarvex-missing", "analyze"});
    EXPECT_EQ(analyze.m_nExitCode, 0) << analyze.m_err.toStdString();
}

TEST(Quarvexctl, VersionOptionPrintsTheProgramsVersionWithoutAGenerator)
{
    const ToolRun run = RunTool({"--version"});
    EXPECT_EQ(run.m_nExitCode, 0);
    EXPECT_EQ(run.m_out, QByteArray("quarvexctl " QUARVEX_TEST_VERSION "\n"));
    EXPECT_TRUE(run.m_err.isEmpty()) << run.m_err.toStdString();
}

// diff compares files as their Load or Import reads them.
class QuarvexctlDiff : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString SaveDefinition(const QString& strName, const WaveformDefinition& def)
    {
        const QString strPath = m_dir.filePath(strName);
        EXPECT_EQ(SaveDefinitionFile(strPath.toStdString(), def), frOk);
        return strPath;
    }

    QString SaveExport(const QString& strName, const std::vector<WaveformDefinition>& presets)
    {
        const QString strPath = m_dir.filePath(strName);
        CExportFile file;
        EXPECT_EQ(file.Create(strPath.toStdString()), frOk);
        for (int n = 1; n <= kExportPresetCount; ++n)
            EXPECT_EQ(file.WriteSection(n, presets[static_cast<std::size_t>(n - 1)]), frOk);
        EXPECT_EQ(file.Finish(), frOk);
        return strPath;
    }

    QTemporaryDir m_dir;
};

TEST_F(QuarvexctlDiff, DefinitionFilesValueByValue)
{
    WaveformDefinition def;
    def.m_fV12Angle = 119.6; // compared as the file holds it, not in whole degrees
    def.m_nPreset = 2;
    const QString a = SaveDefinition("a.ini", def);
    def.m_nPreset = 5; // not read by a load: no difference
    const QString same = SaveDefinition("same.ini", def);
    def.m_fV12Angle = 120;
    def.m_fTransientPhase[7][63] = -0.5;
    const QString b = SaveDefinition("b.ini", def);

    const ToolRun equal = RunTool({"diff", a, same});
    EXPECT_EQ(equal.m_nExitCode, 0) << equal.m_err.toStdString();
    EXPECT_EQ(equal.m_out, "0 differences\n");

    const ToolRun text = RunTool({"diff", a, b});
    EXPECT_EQ(text.m_nExitCode, 4) << text.m_err.toStdString();
    EXPECT_EQ(text.m_out, "m_fV12Angle 119.600000 120.000000\n"
                          "m_fTransientPhase763 0.000000 -0.500000\n"
                          "2 differences\n");
    const ToolRun json = RunTool({"diff", "--format", "json", a, b});
    EXPECT_EQ(json.m_nExitCode, 4);
    EXPECT_EQ(json.m_out, "[\n"
                          "  {\"preset\": null, \"key\": \"m_fV12Angle\", \"a\": 119.600000, "
                          "\"b\": 120.000000},\n"
                          "  {\"preset\": null, \"key\": \"m_fTransientPhase763\", \"a\": "
                          "0.000000, \"b\": -0.500000}\n"
                          "]\n");
    EXPECT_EQ(RunTool({"diff", "--format", "json", a, same}).m_out, "[]\n");
}

TEST_F(QuarvexctlDiff, ExportFilesPresetByPreset)
{
    std::vector<WaveformDefinition> presets(kExportPresetCount);
    const QString a = SaveExport("a.inx", presets);
    presets[2].m_fFrequency = 50;
    presets[6].m_wSubcycleChannelMask = 0x81;
    const QString b = SaveExport("b.inx", presets);

    EXPECT_EQ(RunTool({"diff", a, a}).m_nExitCode, 0);
    const ToolRun text = RunTool({"diff", a, b});
    EXPECT_EQ(text.m_nExitCode, 4) << text.m_err.toStdString();
    EXPECT_EQ(text.m_out, "3 m_fFrequency 60.000000 50.000000\n"
                          "7 m_wSubcycleChannelMask 0 129\n"
                          "2 differences\n");
    const ToolRun json = RunTool({"diff", "--format", "json", a, b});
    EXPECT_TRUE(json.m_out.contains(
        "{\"preset\": 3, \"key\": \"m_fFrequency\", \"a\": 60.000000, \"b\": 50.000000}"))
        << json.m_out.toStdString();
}

TEST_F(QuarvexctlDiff, FilesThatCannotBeComparedExitWith2)
{
    const QString ini = SaveDefinition("a.ini", WaveformDefinition());
    const QString inx = SaveExport("a.inx", std::vector<WaveformDefinition>(kExportPresetCount));
    const QString ascii = m_dir.filePath("ascii.ini");
    WriteTextFile(ascii, "m_fV12Angle=120.000000\r\n");
    const struct
    {
        QStringList m_arArguments;
        const char* m_szMessage;
    } cases[] = {
        {{"diff", ini, m_dir.filePath("missing.ini")}, "diff: cannot read "},
        {{"diff", ascii, ini}, "Waveform definition file is not a Uncode file."},
        {{"diff", ini, inx}, "is a definition file and"},
        {{"diff", ini}, "give two files"},
        {{"diff", "--format", "csv", ini, ini}, "--format takes text or json"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.m_arArguments.join(' ').toStdString());
        const ToolRun run = RunTool(test.m_arArguments);
        EXPECT_EQ(run.m_nExitCode, 2);
        EXPECT_TRUE(run.m_out.isEmpty());
        EXPECT_TRUE(run.m_err.contains(test.m_szMessage)) << run.m_err.toStdString();
    }
}

namespace {

QJsonObject AnalyzeJson(const QStringList& arguments)
{
    const ToolRun run = RunTool(QStringList{"analyze", "--format", "json"} + arguments);
    EXPECT_EQ(run.m_nExitCode, 0) << run.m_err.toStdString();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(run.m_out, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return document.object();
}

} // namespace

TEST(QuarvexctlAnalyze, JsonOfTheResetDefinitionFollowsTheReadings)
{
    const QJsonObject root = AnalyzeJson({});
    EXPECT_EQ(root.value("preset").toInt(), -1);
    const QJsonArray cycles = root.value("cycles").toArray();
    ASSERT_EQ(cycles.size(), 2);
    EXPECT_EQ(cycles[0].toObject().value("cycle").toString(), "normal");
    EXPECT_EQ(cycles[1].toObject().value("cycle").toString(), "transient");

    CWaveformMeter meter;
    const WaveformMeasurement expected = meter.Measure(WaveformDefinition{}, CalibrationTable{});
    const QJsonObject normal = cycles[0].toObject();
    const QJsonArray channels = normal.value("channels").toArray();
    ASSERT_EQ(channels.size(), 8);
    const char* const names[] = {"V1", "V2", "V3", "VN", "I1", "I2", "I3", "IN"};
    for (int c = 0; c < 8; ++c) {
        SCOPED_TRACE(names[c]);
        const QJsonObject channel = channels[c].toObject();
        const ChannelReading& reading = expected.m_arCycles[0].m_arChannels[c];
        EXPECT_EQ(channel.value("name").toString(), names[c]);
        EXPECT_EQ(channel.value("unit").toString(), c < 4 ? "V" : "A");
        EXPECT_EQ(channel.value("full_scale").toDouble(), c < 4 ? 55 : 1000);
        // Full double precision: the printed numbers read back as the very doubles.
        EXPECT_EQ(channel.value("rms").toDouble(), reading.m_fRms);
        EXPECT_EQ(channel.value("dc").toDouble(), reading.m_fDc);
        EXPECT_EQ(channel.value("peak").toDouble(), reading.m_fPeak);
        EXPECT_EQ(channel.value("clipped").toInt(), 0);
        const QJsonArray harmonics = channel.value("harmonics").toArray();
        ASSERT_EQ(harmonics.size(), 63);
        EXPECT_EQ(harmonics[62].toObject().value("n").toInt(), 63);
        EXPECT_EQ(harmonics[0].toObject().value("rms").toDouble(), reading.m_arHarmonics[0].m_fRms);
    }
    EXPECT_NEAR(channels[0].toObject().value("rms").toDouble(), 55, 0.003);
    // A silent channel: no crest, THD or phase; JSON null, not a number or a text.
    const QJsonObject vn = channels[3].toObject();
    EXPECT_TRUE(vn.value("crest").isNull());
    EXPECT_TRUE(vn.value("thd").isNull());
    EXPECT_TRUE(vn.value("harmonics").toArray()[0].toObject().value("phase").isNull());

    const QJsonArray phases = normal.value("phases").toArray();
    ASSERT_EQ(phases.size(), 3);
    for (int p = 0; p < 3; ++p) {
        const QJsonObject phase = phases[p].toObject();
        EXPECT_EQ(phase.value("phase").toInt(), p + 1);
        EXPECT_NEAR(phase.value("p_w").toDouble(), 55000, 10);
        EXPECT_NEAR(phase.value("s_va").toDouble(), 55000, 10);
        EXPECT_NEAR(phase.value("pf").toDouble(), 1, 1e-9);
    }
    EXPECT_EQ(normal.value("total_p_w").toDouble(), expected.m_arCycles[0].m_fTotalPower);
}

TEST(QuarvexctlAnalyze, InrushDefinitionFileAndCalibration)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString defPath = dir.filePath("h5.ini");
    WriteDefinitionFile(defPath, {"m_fTransientScale004=10.000000", "m_fVI1Angle=60.000000"});
    const QString calPath = dir.filePath("offset.cal");
    WriteTextFile(calPath, "m_nOffset6=3000\n");
    const QJsonObject root =
        AnalyzeJson({"--preset", "7", "--lenient", "--calibration", calPath, defPath});
    EXPECT_EQ(root.value("preset").toInt(), 7);
    const QJsonArray cycles = root.value("cycles").toArray();
    ASSERT_EQ(cycles.size(), 3);
    EXPECT_EQ(cycles[1].toObject().value("cycle").toString(), "first-decaying");
    EXPECT_EQ(cycles[2].toObject().value("cycle").toString(), "steady");
    const auto channel = [&](int cycle, int c) {
        return cycles[cycle].toObject().value("channels").toArray()[c].toObject();
    };
    // The offset of I3 clips 11 calibrated instants of the normal cycle; the transient V1's
    // 10 percent of harmonic 5 clips 10, and the decayed currents no longer reach full scale.
    EXPECT_EQ(channel(0, 6).value("clipped").toInt(), 11);
    EXPECT_EQ(channel(0, 0).value("clipped").toInt(), 0);
    EXPECT_EQ(channel(1, 0).value("clipped").toInt(), 10);
    EXPECT_EQ(channel(2, 6).value("clipped").toInt(), 0);
    // The file's angle is used as loaded: 60 degrees are 21 steps, 59.0625 degrees.
    const double pf =
        cycles[0].toObject().value("phases").toArray()[0].toObject().value("pf").toDouble();
    EXPECT_NEAR(pf, std::cos(59.0625 * 3.14159265358979323846 / 180), 1e-4);
}

TEST(QuarvexctlAnalyze, TextTablesOutputFileAndErrors)
{
    const ToolRun text = RunTool({"analyze"});
    EXPECT_EQ(text.m_nExitCode, 0);
    EXPECT_TRUE(text.m_out.startsWith("cycle normal (preset -1)\n")) << text.m_out.toStdString();
    EXPECT_TRUE(text.m_out.contains("cycle transient (preset -1)"));
    EXPECT_TRUE(text.m_out.contains("V1 (V)"));
    EXPECT_TRUE(text.m_out.contains("total P: "));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString output = dir.filePath("readings.json");
    const ToolRun written = RunTool({"analyze", "--format=json", "-o", output});
    EXPECT_EQ(written.m_nExitCode, 0);
    EXPECT_TRUE(written.m_out.isEmpty());
    QFile file(output);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QJsonDocument::fromJson(file.readAll()).isObject());

    for (const QStringList& arguments : QList<QStringList>{{"analyze", "--format", "csv"},
                                                           {"analyze", "--preset", "9"},
                                                           {"analyze", "a.ini", "b.ini"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const ToolRun run = RunTool(arguments);
        EXPECT_EQ(run.m_nExitCode, 2);
        EXPECT_TRUE(run.m_err.startsWith("quarvexctl analyze: ")) << run.m_err.toStdString();
        EXPECT_TRUE(run.m_err.contains("usage: quarvexctl analyze"));
    }
    EXPECT_TRUE(
        RunTool({"analyze", "--format", "csv"}).m_err.contains("--format takes text or json"));
    const ToolRun missing = RunTool({"analyze", dir.filePath("missing.ini")});
    EXPECT_EQ(missing.m_nExitCode, 2);
    EXPECT_EQ(QString::fromUtf8(missing.m_err), "quarvexctl analyze: cannot read " +
                                                    dir.filePath("missing.ini") +
                                                    ": No such file or directory\n");
    const ToolRun help = RunTool({"analyze", "--help"});
    EXPECT_EQ(help.m_nExitCode, 0);
    EXPECT_TRUE(help.m_out.contains("[--format text|json]"));
    EXPECT_TRUE(RunTool({"--help"}).m_out.contains("analyze"));
}
