// Runs the real program with --list, the way authors of media check their menus.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

// Outcome of one run: the exit code, or -1 when the process did not exit normally, and both
// captured output streams.
struct ListRun
{
    int nExitCode = -1;
    QByteArray out;
    QByteArray err;
};

// No display: the listing must not need one.
ListRun RunList(const QString& strDirectory, const QStringList& arguments)
{
    // The display variables are removed so the listing cannot reach a display, and LC_ALL is fixed
    // so the output does not depend on the machine's locale.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    environment.insert("LC_ALL", "C.UTF-8");
    QProcess process;
    process.setProcessEnvironment(environment);
    // The working directory is where the default menu file and relative menu paths are looked up.
    process.setWorkingDirectory(strDirectory);
    // QUARVEX_SETUP_PROGRAM is a macro holding the program's path; any extra arguments follow
    // --list.
    process.start(QStringLiteral(QUARVEX_SETUP_PROGRAM), QStringList{"--list"} + arguments);
    // A run that takes over 30 seconds fails the test, yet whatever output arrived is still
    // returned.
    EXPECT_TRUE(process.waitForFinished(30000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

// Parses standard output as one JSON object; a parse error or a non-object fails the test, and an
// empty object is returned then.
QJsonObject ParseObject(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_TRUE(document.isObject());
    return document.object();
}

// The array's items as strings; a missing key or a value that is no array gives an empty list.
QStringList Strings(const QJsonValue& value)
{
    QStringList strings;
    for (const QJsonValue& item : value.toArray())
        strings << item.toString();
    return strings;
}

TEST(MenuListing, ListsTheExampleMenuFromItsFolder)
{
    const ListRun run = RunList(QStringLiteral(QUARVEX_EXAMPLE_DIR), {});
    ASSERT_EQ(run.nExitCode, 0) << run.err.toStdString();
    const QJsonObject menu = ParseObject(run.out);
    // Per-language texts are arrays in the order the languages are declared.
    EXPECT_EQ(Strings(menu["Language"]), QStringList({"English", "Deutsch"}));
    EXPECT_EQ(Strings(menu["RunButtonText"]), QStringList({"Run", "Starten"}));
    EXPECT_EQ(Strings(menu["ExitButtonText"]), QStringList({"Exit", "Beenden"}));
    for (const char* key : {"ProcedureText", "OptionsText", "DescText"})
        EXPECT_EQ(menu[key].toArray().size(), 2) << key;

    // Options form one flat array across all languages; index 1 is the English check option.
    const QJsonArray options = menu["Applications"].toArray();
    ASSERT_EQ(options.size(), 7);
    const QJsonObject check = options[1].toObject();
    // All nine fields of an option are listed.
    EXPECT_EQ(check.keys().size(), 9);
    EXPECT_EQ(check["Language"].toString(), "English");
    EXPECT_EQ(check["AppName"].toString(), "Check this computer");
    // The path stays as written in the menu, backslashes and arguments included; the listing does
    // not resolve it.
    EXPECT_EQ(check["AppPath"].toString(), "tools\\check.sh --brief");
    // The \n escapes in AppDesc come out as CR LF.
    EXPECT_TRUE(check["AppDesc"].toString().contains("ports.\r\nRuns tools\\check.sh"));
    EXPECT_EQ(check["AppSize"], QJsonValue(1));
    EXPECT_EQ(check["MinOsVal"], QJsonValue(0));
    EXPECT_EQ(check["MsgSize"].toString(), "The check needs %d MB of free disk space.");
    EXPECT_EQ(options[2].toObject()["AppPath"].toString(), "extras\\Extras.ini");
    // The [OS] section becomes an object of its own with exactly these two keys.
    EXPECT_EQ(menu["OS"].toObject(),
              QJsonObject(
                  {{"MinOsVal", 0}, {"MinOsMsg", "This medium needs a newer operating system."}}));

    // A further menu given as a relative path with forward slashes, read from the same folder.
    const ListRun nested = RunList(QStringLiteral(QUARVEX_EXAMPLE_DIR), {"extras/Extras.ini"});
    ASSERT_EQ(nested.nExitCode, 0);
    const QJsonObject extras = ParseObject(nested.out);
    EXPECT_EQ(Strings(extras["ExitButtonText"]), QStringList({"Back", "Zurueck"}));
    EXPECT_EQ(extras["OS"].toObject()["MinOsVal"], QJsonValue(600)); // not set by this file
}

TEST(MenuListing, EscapesEveryTextAsJson)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("Odd.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first language holds quotes, a backslash, a tab and a control character; the second
    // mixes UTF-8 with bytes that are not valid UTF-8, which the expected list shows coming out
    // one character per byte.
    file.write("Language=\"Quoted\" back\\slash\ttab\x01\r\n"
               "Language=Fran\xC3\xA7"
               "ais \xE7 \xF8\x88\x80\x80\x80\r\n"
               "[Applications]\r\nAppName=A\r\nAppDesc=x\\ny\r\nAppSize=-7\r\n");
    file.close();
    const ListRun run = RunList(dir.path(), {"Odd.ini"});
    ASSERT_EQ(run.nExitCode, 0) << run.err.toStdString();
    const QJsonObject menu = ParseObject(run.out);
    // The JSON escaping must carry every character back unchanged, control characters included.
    EXPECT_EQ(Strings(menu["Language"]),
              QStringList({"\"Quoted\" back\\slash\ttab\x01",
                           "Fran\u00E7ais \u00E7 \u00F8\u0088\u0080\u0080\u0080"}));
    const QJsonObject option = menu["Applications"].toArray()[0].toObject();
    EXPECT_EQ(option["AppDesc"].toString(), "x\r\ny");
    // A negative size passes through as a number.
    EXPECT_EQ(option["AppSize"], QJsonValue(-7));
}

// A medium made on Windows may show its names in other letter case.
TEST(MenuListing, FindsTheMenuWhateverItsLetterCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Upper-case folder and file names on a case-sensitive system, while the program and the
    // arguments ask for other spellings.
    ASSERT_TRUE(QDir(dir.path()).mkpath("EXTRAS"));
    for (const char* name : {"setup.ini", "EXTRAS/extras.INI"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("Language=") + name + "\r\n");
    }
    // No argument: the default menu is found under its lower-case name.
    const ListRun start = RunList(dir.path(), {});
    ASSERT_EQ(start.nExitCode, 0) << start.err.toStdString();
    EXPECT_EQ(Strings(ParseObject(start.out)["Language"]), QStringList({"setup.ini"}));
    // Both separators are accepted, and neither the folder nor the file must match in case.
    for (const char* path : {"extras/Extras.ini", "Extras\\Extras.ini"}) {
        const ListRun nested = RunList(dir.path(), {path});
        ASSERT_EQ(nested.nExitCode, 0) << path;
        EXPECT_EQ(Strings(ParseObject(nested.out)["Language"]), QStringList({"EXTRAS/extras.INI"}));
    }
}

TEST(MenuListing, ReportsFilesItCannotOpen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Without a menu in the folder: exit code 2, nothing on standard output, and the default name
    // on standard error.
    const ListRun missingDefault = RunList(dir.path(), {});
    EXPECT_EQ(missingDefault.nExitCode, 2);
    EXPECT_TRUE(missingDefault.out.isEmpty());
    EXPECT_TRUE(missingDefault.err.contains("Setup.ini"));

    // A folder is not a menu file either.
    const ListRun folder = RunList(dir.path(), {"."});
    EXPECT_EQ(folder.nExitCode, 2);

#ifndef Q_OS_WIN
    // Neither a FIFO nor a device is read, so the listing ends at once.
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath("pipe.ini")).constData(), 0600), 0);
    for (const char* path : {"pipe.ini", "/dev/zero"}) {
        const ListRun special = RunList(dir.path(), {path});
        EXPECT_EQ(special.nExitCode, 2) << path;
        EXPECT_TRUE(special.err.contains("cannot open")) << path;
    }
#endif

    // Two files are a usage error with exit code 1, kept apart from the 2 for files that cannot be
    // opened.
    const ListRun twoFiles = RunList(dir.path(), {"a.ini", "b.ini"});
    EXPECT_EQ(twoFiles.nExitCode, 1);
    EXPECT_TRUE(twoFiles.err.contains("usage"));
}

// --help answers without a display and without reading a menu file.
TEST(MenuListing, HelpNamesTheOptionsWithoutADisplay)
{
    // The same display-free environment as RunList, but no working directory or locale is set.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    for (const char* option : {"--help", "-h"}) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(QUARVEX_SETUP_PROGRAM), QStringList{option});
        ASSERT_TRUE(process.waitForFinished(30000)) << option;
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << option;
        EXPECT_EQ(process.exitCode(), 0) << option;
        const QByteArray out = process.readAllStandardOutput();
        // Both spellings must print the usage line first, on standard output, with nothing on
        // standard error.
        EXPECT_TRUE(out.startsWith("Usage: quarvex-setup [--list [FILE]] [--help]\n")) << option;
        EXPECT_TRUE(out.contains("--list [FILE]")) << option;
        EXPECT_TRUE(process.readAllStandardError().isEmpty()) << option;
    }
}

} // namespace
