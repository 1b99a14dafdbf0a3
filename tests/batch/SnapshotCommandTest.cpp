// `kordane --snapshot`: the PNG it writes, and its refusals.
#include "batch/CSnapshotCommand.h"
#include "support/GuiTestEnvironment.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

class SnapshotCommandTest : public testing::Test {
protected:
    std::string Path(const char* name) const { return QDir(m_dir.path()).filePath(name).toStdString(); }

    int Run(std::vector<std::string> args)
    {
        m_err.str("");
        return CSnapshotCommand::Run(args, m_err);
    }

    QTemporaryDir m_dir;
    std::ostringstream m_err;
};

bool HasColour(const QImage& image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                return true;
    return false;
}

TEST_F(SnapshotCommandTest, WritesAPngOfTheAskedSize)
{
    const std::string out = Path("plot.png");
    ASSERT_EQ(Run({out, "--size", "320x200", "--background", "102030", "--point-size", "9"}), 0)
        << m_err.str();
    const QImage image(QString::fromStdString(out));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(320, 200));
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, 0x102030u);
    // The default data in their four colours.
    for (const QRgb c : {0xFF0000u, 0xFFFF00u, 0x00FFFFu, 0xFF00FFu})
        EXPECT_TRUE(HasColour(image, c)) << std::hex << c;
}

TEST_F(SnapshotCommandTest, DrawsAFileWithItsColourIndex)
{
    const std::string data = Path("data.txt");
    std::ofstream(data) << "x y z c\n0 0 0 0\n1 1 1 1\n0.5 0.5 0.5 0.5\n";
    const std::string out = Path("file.png");
    ASSERT_EQ(Run({out, "--size", "200x150", "--dims", "1,2,3,4", "--point-size", "9", data}), 0)
        << m_err.str();
    const QImage image(QString::fromStdString(out));
    ASSERT_EQ(image.size(), QSize(200, 150));
    // Colour index from blue (lowest) to white (highest).
    EXPECT_TRUE(HasColour(image, 0x0000FF));
    EXPECT_TRUE(HasColour(image, 0xFFFFFF));
}

struct RefusalRow {
    std::vector<std::string> args;
    int code;
    const char* message;
};

TEST_F(SnapshotCommandTest, RefusesBadArguments)
{
    const RefusalRow rows[] = {
        {{}, 2, "usage: kordane --snapshot"},
        {{"--size", "10x10"}, 2, "usage: kordane --snapshot"},
        {{"OUT", "--point-size", "12"}, 2, "--point-size"},
        {{"OUT", "--dims", "1,2,9"}, 2, "--dims"},
        {{"OUT", "--frobnicate"}, 2, "unknown option --frobnicate"},
        {{"OUT", "/no/such/file"}, 1, "kordane: /no/such/file: Couldn't open file"},
    };
    for (const RefusalRow& row : rows) {
        SCOPED_TRACE(row.message);
        std::vector<std::string> args = row.args;
        if (!args.empty() && args[0] == "OUT")
            args[0] = Path("never.png");
        EXPECT_EQ(Run(args), row.code);
        EXPECT_NE(m_err.str().find(row.message), std::string::npos) << m_err.str();
        EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("never.png"))));
    }
}

TEST_F(SnapshotCommandTest, TheProgramExitsWithTheCodes)
{
    QString binary = qEnvironmentVariable("KORDANE_BINARY");
#ifdef KORDANE_BINARY_PATH
    if (binary.isEmpty())
        binary = QStringLiteral(KORDANE_BINARY_PATH);
#endif
    if (binary.isEmpty())
        GTEST_SKIP() << "KORDANE_BINARY not set";
    QProcess bad;
    bad.start(binary, {"--snapshot", QString::fromStdString(Path("x.png")), "--size", "wide"});
    ASSERT_TRUE(bad.waitForFinished(30000));
    EXPECT_EQ(bad.exitCode(), 2);
    EXPECT_TRUE(bad.readAllStandardError().contains("--size"));

    QProcess good;
    const QString out = QString::fromStdString(Path("y.png"));
    good.start(binary, {"--snapshot", out, "--size", "64x48"});
    ASSERT_TRUE(good.waitForFinished(30000));
    EXPECT_EQ(good.exitCode(), 0) << good.readAllStandardError().toStdString();
    EXPECT_EQ(QImage(out).size(), QSize(64, 48));

    // Without any display the command says so instead of being ended by Qt.
    QProcess headless;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    headless.setProcessEnvironment(env);
    headless.start(binary, {"--snapshot", QString::fromStdString(Path("z.png"))});
    ASSERT_TRUE(headless.waitForFinished(30000));
    EXPECT_EQ(headless.exitCode(), 1);
    EXPECT_TRUE(headless.readAllStandardError().contains("needs a display"));
}

} // namespace
