// Copy and the colour list through the real clipboard: what other programs are
// offered is read back from Qt's clipboard, not from the scripted platform.
#include "graph/CGLScatterGraph.h"
#include "platform/CQtPlatform.h"
#include "support/GuiTestEnvironment.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace {

std::uint32_t Le32(const QByteArray& b, int at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

class ClipboardRoundTripTest : public testing::Test {
protected:
    void SetUp() override { CPlatform::Install(&m_platform); }
    void TearDown() override { GuiTestEnvironment::InstallPlatform(); }

    CQtPlatform m_platform;
};

TEST_F(ClipboardRoundTripTest, CopyOffersTheRenderedPictureAsBmpAndImage)
{
    CGLScatterGraph graph;
    graph.resize(203, 150);
    graph.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&graph));
    ASSERT_TRUE(graph.HasContext());
    graph.SetBackColour(RGB(10, 200, 60));
    graph.PaintNow();
    const QSize client = graph.ClientSize();
    const int w = client.width() / 4 * 4, h = client.height();

    graph.CopyToClipboard();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);

    // image/bmp: the 14-byte file header, then the 40-byte header and the
    // bottom-up blue-green-red rows exactly as captured.
    const QByteArray bmp = data->data(QStringLiteral("image/bmp"));
    ASSERT_EQ(bmp.size(), 14 + 40 + w * h * 3);
    EXPECT_EQ(bmp.left(2), QByteArray("BM"));
    EXPECT_EQ(Le32(bmp, 2), std::uint32_t(bmp.size()));
    EXPECT_EQ(Le32(bmp, 10), 54u);
    EXPECT_EQ(Le32(bmp, 14), 40u);
    EXPECT_EQ(Le32(bmp, 18), std::uint32_t(w));
    EXPECT_EQ(Le32(bmp, 22), std::uint32_t(h));
    const auto* first = reinterpret_cast<const unsigned char*>(bmp.constData()) + 54;
    EXPECT_EQ(first[0], 60);  // blue of the bottom-left pixel
    EXPECT_EQ(first[1], 200); // green
    EXPECT_EQ(first[2], 10);  // red
    // Qt reads the BMP the way any other program would.
    QImage fromBmp;
    ASSERT_TRUE(fromBmp.loadFromData(bmp, "BMP"));
    EXPECT_EQ(fromBmp.size(), QSize(w, h));
    EXPECT_EQ(fromBmp.pixelColor(0, h - 1), QColor(10, 200, 60));

    // The same picture as an image in Qt's own formats (PNG among them).
    ASSERT_TRUE(data->hasImage());
    const QImage image = qvariant_cast<QImage>(data->imageData());
    EXPECT_EQ(image.size(), QSize(w, h));
    EXPECT_EQ(image.pixelColor(0, h - 1), QColor(10, 200, 60));
    EXPECT_EQ(image.pixelColor(w - 1, 0), QColor(10, 200, 60));
}

TEST_F(ClipboardRoundTripTest, TextKeepsItsLineEnds)
{
    const std::string list = "1\t255\r\n2\t65535\r\n";
    ASSERT_TRUE(m_platform.SetClipboardText(list));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), list);
    const ClipboardText back = m_platform.GetClipboardText();
    EXPECT_EQ(back.status, ClipboardText::Status::Ok);
    EXPECT_EQ(back.text, list);
}

// An owner that offers plain text but hands nothing over when asked, as an
// X11 selection owner that does not answer (or answers with no data) does.
class SilentTextOffer : public QMimeData {
public:
    QStringList formats() const override { return {QStringLiteral("text/plain")}; }
    bool hasFormat(const QString& format) const override { return formats().contains(format); }

protected:
    QVariant retrieveData(const QString&, QMetaType) const override { return QVariant(); }
};

TEST_F(ClipboardRoundTripTest, WhatTheClipboardOffersDecidesThePasteStatus)
{
    using Status = ClipboardText::Status;
    struct Row {
        const char* name;
        std::function<QMimeData*()> make;
        Status status;
        std::string text;
    };
    const Row rows[] = {
        {"plain text",
         [] {
             auto* d = new QMimeData;
             d->setText(QStringLiteral("1 2 3 4"));
             return d;
         },
         Status::Ok, "1 2 3 4"},
        {"text offered, nothing delivered", [] { return new SilentTextOffer; }, Status::GetFailed, ""},
        {"text offered, empty answer",
         [] {
             auto* d = new QMimeData;
             d->setData(QStringLiteral("text/plain"), QByteArray());
             return d;
         },
         Status::GetFailed, ""},
        {"text only as HTML",
         [] {
             auto* d = new QMimeData;
             d->setHtml(QStringLiteral("<table><tr><td>1</td><td>2</td></tr></table>"));
             return d;
         },
         Status::Unrecognised, ""},
        {"only a list of files",
         [] {
             auto* d = new QMimeData;
             d->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))});
             return d;
         },
         Status::NoText, ""},
        {"nothing at all", [] { return new QMimeData; }, Status::NoText, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QGuiApplication::clipboard()->setMimeData(row.make());
        const ClipboardText got = m_platform.GetClipboardText();
        EXPECT_EQ(got.status, row.status);
        EXPECT_EQ(got.text, row.text);
    }
}

TEST_F(ClipboardRoundTripTest, AnImageOnlyClipboardHasNoText)
{
    auto* data = new QMimeData;
    data->setImageData(QImage(4, 4, QImage::Format_RGB888));
    QGuiApplication::clipboard()->setMimeData(data);
    EXPECT_EQ(m_platform.GetClipboardText().status, ClipboardText::Status::NoText);
}

} // namespace
