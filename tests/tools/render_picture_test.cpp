// quarvexctl render --format png|svg: the main program's graph views drawn into a file.
#include <QColor>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

int RunRender(const QStringList& arguments, QByteArray* pErrors = nullptr)
{
    QProcess process;
    // No display and no login session are needed: the program chooses the offscreen platform
    // itself and says nothing about what it does not need.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("DISPLAY");
    environment.remove("XDG_RUNTIME_DIR");
    process.setProcessEnvironment(environment);
    process.start(QUARVEXCTL_PATH, QStringList{"render"} + arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    if (pErrors != nullptr)
        *pErrors = process.readAllStandardError();
    return process.exitCode();
}

class RenderPictureTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QTemporaryDir m_dir;
};

TEST_F(RenderPictureTest, DrawsBothGraphViewsWithTheirLegendsIntoAPng)
{
    const QString path = m_dir.filePath("graphs.png");
    QByteArray errors;
    ASSERT_EQ(RunRender({"--format", "png", "-o", path}, &errors), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    const QImage image(path);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 313); // the dialog's graph frame
    const int frameHeight = 243;
    const int legendHeight = (image.height() - 14) / 2 - frameHeight;
    EXPECT_GT(legendHeight, 5);
    // The default definition's VN is 0: its green line lies on the zero line of both graphs.
    const int transientTop = frameHeight + legendHeight + 14;
    for (int top : {0, transientTop})
        EXPECT_EQ(image.pixelColor(3, top + frameHeight / 2), QColor(0, 255, 0)) << top;
    // The graphs are white, the legend rows and the gap the dialog's grey.
    EXPECT_EQ(image.pixelColor(image.width() - 2, 2), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(image.width() - 2, frameHeight + legendHeight + 5),
              QColor(240, 240, 240));
}

TEST_F(RenderPictureTest, WritesTheSamePictureAsSvgAndRefusesOtherFormats)
{
    const QString path = m_dir.filePath("graphs.svg");
    QByteArray errors;
    ASSERT_EQ(RunRender({"--format=svg", "-o", path}, &errors), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    QFile svg(path);
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QByteArray text = svg.readAll();
    EXPECT_TRUE(text.contains("<svg"));
    EXPECT_TRUE(text.contains("viewBox=\"0 0 313 "));
    for (const char* label : {">V1<", ">VN<", ">I3<", ">IN<"})
        EXPECT_EQ(text.count(label), 2) << label; // one legend per graph
    EXPECT_EQ(RunRender({"--format", "gif"}), 2);
}

} // namespace
