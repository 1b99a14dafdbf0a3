// Paste and the colour list of the main dialog: through the scripted platform,
// and through the real clipboard of the (virtual) X server.
#include "KordaneDlgFixture.h"

#include "app/COutputList.h"
#include "data/PlotArrays.h"
#include "platform/CQtPlatform.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTimer>

#include <functional>
#include <vector>

namespace {

using D = CKordaneDlg;
using Status = ClipboardText::Status;

// Expected whenever a paste yields fewer than four numbers, none at all included.
const char kTooFew[] = "ERROR: Less than 4 data items read from file.";

// Each paste goes through the dialog's own button; the results are then read from the data, the
// controls and the graph, which must agree.
class PasteListTest : public KordaneDlgFixture {
protected:
    // The scripted clipboard is put back to a known state, so text, a failure status or copied
    // output left by an earlier test can't decide this one.
    void SetUp() override
    {
        KordaneDlgFixture::SetUp();
        P().clipboardIn = ClipboardText{};
        P().clipboardTextOut.reset();
        P().clipboardWritable = true;
    }

    // Status and text must both be in place before the click, because the click is what makes the
    // dialog read them.
    void Paste(Status status, const std::string& text)
    {
        P().clipboardIn.status = status;
        P().clipboardIn.text = text;
        Click(D::IDC_PASTE);
    }

    // The table as rows of points.
    std::vector<std::vector<float>> Points() const
    {
        // The table is held by columns, one per dimension, so it is turned round here: columns {1,
        // 3} and {2, 4} come back as points {1, 2} and {3, 4}. Every column must hold at least
        // pointCount values.
        const FeatureTable& t = m_dlg->m_data.Table();
        std::vector<std::vector<float>> points(std::size_t(t.pointCount));
        for (std::size_t i = 0; i < points.size(); ++i)
            for (const auto& column : t.columns)
                points[i].push_back(column[i]);
        return points;
    }

    void ExpectDefaultData()
    {
        EXPECT_EQ(m_dlg->m_data.Table().dimCount, 3);
        EXPECT_EQ(m_dlg->m_data.Table().pointCount, 4);
        EXPECT_EQ(Text(D::IDC_NUMPOINTS), "4");
        EXPECT_EQ(Text(D::IDC_NUMDIM), "3");
        EXPECT_EQ(int(Graph().Scene().PointCount()), 4);
        // Fatal on purpose: the loop below indexes four colours and would read past the end of a
        // shorter vector.
        ASSERT_EQ(m_dlg->m_data.Colours().size(), 4u);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(m_dlg->m_data.Colours()[std::size_t(i)], PlotArrays::kDefaultColours[i]);
    }

    // Static, so it can be handed to ListColours as a plain function, without a lambda around it.
    static void ClickCopy(COutputList& list)
    {
        QTest::mouseClick(list.GetDlgItem(COutputList::IDC_COPY), Qt::LeftButton);
    }
};

// The platform with the real clipboard whose message boxes are recorded, not shown.
class RealClipboardPlatform : public CQtPlatform {
public:
    std::vector<std::string> messages;
    // Answers at once, so no modal box waits for a click that would never come.
    MessageAnswer MessageBox(const std::string& text, MessageIcon, MessageButtons) override
    {
        messages.push_back(text);
        return MessageAnswer::Ok;
    }
};

// Installs the real-clipboard platform for one test and puts the scripted one back.
class RealClipboard {
public:
    // The member platform is already constructed when this body runs, and the destructor body puts
    // the scripted platform back before the member is destroyed, so the installed pointer is never
    // left dangling.
    RealClipboard() { CPlatform::Install(&platform); }
    ~RealClipboard() { CPlatform::Install(&GuiTestEnvironment::Platform()); }
    RealClipboardPlatform platform;
};

} // namespace

TEST_F(PasteListTest, SpreadsheetCellsLoadAsShown)
{
    Open();
    // The title row isn't counted as a point, which leaves three. The second row mixes a sign, a
    // fraction and an exponent: 7e-1 must arrive as 0.7.
    Paste(Status::Ok, "x\ty\tz\tw\r\n1\t2\t3\t4\r\n-5\t6.5\t7e-1\t8\r\n9\t10\t11\t12\r\n");
    EXPECT_TRUE(P().messages.empty());
    EXPECT_EQ(m_dlg->m_data.Table().dimCount, 4);
    EXPECT_EQ(m_dlg->m_data.Table().pointCount, 3);
    EXPECT_EQ(Points(),
              (std::vector<std::vector<float>>{{1, 2, 3, 4}, {-5, 6.5f, 0.7f, 8}, {9, 10, 11, 12}}));
    EXPECT_EQ(Text(D::IDC_NUMPOINTS), "3");
    EXPECT_EQ(Text(D::IDC_NUMDIM), "4");
    // A new table starts on its first three dimensions. Colour 0 means that no dimension gives the
    // colours, which is why every point is expected in the same red below.
    EXPECT_EQ(m_dlg->m_spinX.GetPos(), 1);
    EXPECT_EQ(m_dlg->m_spinY.GetPos(), 2);
    EXPECT_EQ(m_dlg->m_spinZ.GetPos(), 3);
    EXPECT_EQ(m_dlg->m_spinColour.GetPos(), 0);
    ASSERT_EQ(int(Graph().Scene().PointCount()), 3);
    EXPECT_TRUE(Graph().Scene().m_points.SameView(m_dlg->m_data.Points()));
    EXPECT_FLOAT_EQ(m_dlg->m_data.Points()[1].x, -5.0f);
    EXPECT_FLOAT_EQ(m_dlg->m_data.Points()[1].z, 0.7f);
    for (COLORREF c : m_dlg->m_data.Colours())
        EXPECT_EQ(c, PlotArrays::kRed);
}

TEST_F(PasteListTest, TitleRowNamesTheDimensionsAsAFileHeaderDoes)
{
    // Cells copied as "CSV UTF-8" text: a byte-order mark, a title row whose
    // last name is "colour", then the rows.
    Open();
    // The three bytes of the mark must not end up in the first name, which is expected as plain
    // "x". In the literal, the x also ends the hex escape; a name starting with a letter from a to
    // f would be swallowed by it.
    Paste(Status::Ok, "\xEF\xBB\xBFx,y,colour\r\n1,2,255\r\n3,4,65280\r\n5,6,0\r\n");
    EXPECT_TRUE(P().messages.empty());
    EXPECT_EQ(Points(), (std::vector<std::vector<float>>{{1, 2, 255}, {3, 4, 65280}, {5, 6, 0}}));
    EXPECT_EQ(m_dlg->m_data.Names(), (std::vector<std::string>{"x", "y", "colour"}));
    // The column titled "colour" stays a dimension and also colours the points: 255 becomes
    // 0x0000FF, 65280 becomes 0x00FF00 and 0 becomes black.
    EXPECT_EQ(m_dlg->m_data.Colours(), (std::vector<COLORREF>{0x0000FF, 0x00FF00, 0x000000}));
}

TEST_F(PasteListTest, FailuresShowTheirMessagesAndBringTheDefaultData)
{
    struct Row {
        const char* name;
        Status status;
        std::string text;
        std::vector<std::string> messages;
    };
    // Messages are compared in order, so a failed delivery shows its own message first and then
    // the one about too few items. A blank first line gives zero dimensions although four numbers
    // follow. In the last row the first line has 2 items, since the empty cell counts for nothing,
    // and the total of 5 is no multiple of 2.
    const Row rows[] = {
        {"no text on the clipboard", Status::NoText, "", {kTooFew}},
        {"text not delivered",
         Status::GetFailed,
         "",
         {"COleDataObject::GetData failed in Paste operation", kTooFew}},
        {"text in a form that is not plain text",
         Status::Unrecognised,
         "",
         {"Unrecognised format in Paste operation", kTooFew}},
        {"empty text", Status::Ok, "", {kTooFew}},
        {"header lines only", Status::Ok, "title\nmore title\n", {kTooFew}},
        {"three numbers", Status::Ok, "1 2 3", {kTooFew}},
        {"blank first line", Status::Ok, "\r\n1 2 3 4\r\n", {"Dimension count = 0. Abandoning."}},
        {"empty cell in the first row",
         Status::Ok,
         "1\t\t3\n4\t5\t6\n",
         {"Missing items. There are 2 items in first data line, but 5 total items; abandoning"}},
    };
    Open();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // One point of eight dimensions can't be mistaken for the default four points of three, so
        // the check at the end shows that the failed paste really replaced the table.
        Paste(Status::Ok, "1 2 3 4 5 6 7 8\n"); // some other data first
        ASSERT_EQ(m_dlg->m_data.Table().dimCount, 8);
        P().messages.clear();
        Paste(row.status, row.text);
        EXPECT_EQ(P().MessageTexts(), row.messages);
        for (const auto& shown : P().messages)
            EXPECT_EQ(shown.icon, MessageIcon::None);
        ExpectDefaultData();
    }
}

TEST_F(PasteListTest, UnreachableClipboardKeepsTheData)
{
    Open();
    Paste(Status::Ok, "1 2\n3 4\n5 6\n");
    ASSERT_EQ(m_dlg->m_data.Table().pointCount, 3);
    P().messages.clear();
    // Unlike the other failures, this one stops before the table is touched: there is a single
    // message, with none about too few items after it, and the three points stay.
    Paste(Status::CannotAttach, "");
    EXPECT_EQ(P().MessageTexts(), std::vector<std::string>{"Couldn't attach clipboard"});
    EXPECT_EQ(Points(), (std::vector<std::vector<float>>{{1, 2}, {3, 4}, {5, 6}}));
    EXPECT_EQ(int(Graph().Scene().PointCount()), 3);
}

TEST_F(PasteListTest, ColourListOfTheDefaultDataIsCopiedExactly)
{
    Open();
    // Moved away from where it opened, so that the position check below follows the window; the
    // pending events are processed to let the move take effect first.
    m_dlg->move(140, 90);
    QApplication::processEvents();
    // The default colours as decimal COLORREF values, with red in the lowest byte: 65535 is
    // 0x00FFFF (yellow), 16776960 is 0xFFFF00 (cyan) and 16711935 is 0xFF00FF (magenta).
    const std::string expected = "1\t255\r\n2\t65535\r\n3\t16776960\r\n4\t16711935\r\n";
    ListColours([&](COutputList& list) {
        EXPECT_EQ(list.windowTitle().toStdString(), "Output List");
        // At its template's position, (0, 0) of the main window's client area.
        EXPECT_EQ(list.frameGeometry().topLeft(), m_dlg->mapToGlobal(QPoint(0, 0)));
        EXPECT_EQ(list.m_text, expected);
        auto* edit = qobject_cast<QPlainTextEdit*>(list.GetDlgItem(COutputList::IDC_TEXT));
        // A failure here leaves only the lambda, not the test. Copy is then not clicked, and the
        // check after the list reports the missing text.
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->toPlainText().toStdString(), "1\t255\n2\t65535\n3\t16776960\n4\t16711935\n");
        ClickCopy(list);
    });
    ASSERT_TRUE(P().clipboardTextOut.has_value());
    EXPECT_EQ(*P().clipboardTextOut, expected);
}

TEST_F(PasteListTest, ColourListShowsChangedColours)
{
    Open();
    Paste(Status::Ok, "1 10\n2 20\n3 30\n");
    // The flags go by point and may be fewer than the points: only the second is set, and the
    // third point, which has no flag, keeps its red 255. The new colour is 0x00FF00, listed as
    // 65280.
    m_dlg->m_data.ColourSelection(std::vector<std::uint8_t>{0, 1}, RGB(0, 255, 0)); // as Colour sel would
    ListColours([](COutputList& list) { EXPECT_EQ(list.m_text, "1\t255\r\n2\t65280\r\n3\t255\r\n"); });
}

TEST_F(PasteListTest, RealClipboardRoundTrip)
{
    Open();
    // From here to the end of the test the dialog talks to the real clipboard, and messages are
    // found in real.platform, not in P(). Being a local object, it restores the scripted platform
    // even when an ASSERT returns early.
    RealClipboard real;
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_NE(clipboard, nullptr);

    // Paste: text put on the X clipboard, then the Paste button.
    clipboard->setText(QStringLiteral("A,B,C\r\n1.5,2,-3e-1\r\n0.25,4,7\r\n"));
    Click(D::IDC_PASTE);
    EXPECT_TRUE(real.platform.messages.empty());
    EXPECT_EQ(m_dlg->m_data.Table().dimCount, 3);
    EXPECT_EQ(m_dlg->m_data.Table().pointCount, 2);
    EXPECT_EQ(Points(), (std::vector<std::vector<float>>{{1.5f, 2, -0.3f}, {0.25f, 4, 7}}));

    // An image only: no text, so the "less than 4" message and the default data.
    QImage image(8, 8, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled before use.
    image.fill(Qt::blue);
    clipboard->setImage(image);
    Click(D::IDC_PASTE);
    // The whole list is compared, so this also shows that the earlier text paste added no message.
    EXPECT_EQ(real.platform.messages, std::vector<std::string>{kTooFew});
    ExpectDefaultData();

    // The colour list's Copy puts the list itself, CR LF kept, on the clipboard.
    ListColours(ClickCopy);
    // Read back from the system clipboard, not from a recorded copy. The four lines are the
    // default colours, because the image paste above brought the default data back.
    const QMimeData* data = clipboard->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text().toStdString(), "1\t255\r\n2\t65535\r\n3\t16776960\r\n4\t16711935\r\n");
}
