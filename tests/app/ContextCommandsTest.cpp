// The commands of the main dialog's context menu beyond its controls: saving
// the picture and the table, the help tips with column names, and what is
// remembered between runs. Files written are read back independently.
#include "KordaneDlgFixture.h"

#include "data/ColourLegend.h"
#include "data/DibBlock.h"
#include "data/FifoRescuer.h"
#include "data/PlotArrays.h"
#include "data/SmallDisk.h"
#include "graph/ScatterSceneRenderer.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QScreen>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using D = CKordaneDlg;

// Reads in binary so that contents compare byte for byte. A file that can't be opened gives "",
// the same as an empty one, so callers compare with a text that isn't empty.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test starts with an opened dialog and a graph that has its context. The menu helpers build
// a new menu from the dialog on every call, so the check marks and entries they see are those of
// that moment. Answers to file dialogs are queued in P() beforehand, and what the dialog showed or
// asked is read back from there afterwards.
class ContextCommandsTest : public KordaneDlgFixture {
protected:
    void SetUp() override
    {
        KordaneDlgFixture::SetUp();
        Open();
        // A fatal failure in SetUp keeps the test body from running, so no test draws or grabs
        // without a context.
        ASSERT_TRUE(Graph().HasContext());
    }

    // Triggers the context menu's action whose text is text.
    void Choose(const std::string& text)
    {
        // The text must match exactly, the "&" of the mnemonic included. The first match is
        // triggered, and the menu is deleted on return.
        std::unique_ptr<QMenu> menu(m_dlg->CreateSystemMenu(nullptr));
        for (QAction* action : menu->actions())
            if (action->text().toStdString() == text) {
                action->trigger();
                return;
            }
        // This failure isn't fatal: the test goes on, and its later checks run without the command
        // having been carried out.
        ADD_FAILURE() << "no menu item " << text;
    }

    // The texts of the "Recent files" submenu.
    std::vector<std::string> RecentMenu()
    {
        // A menu without the submenu and a submenu without entries both give an empty list.
        std::unique_ptr<QMenu> menu(m_dlg->CreateSystemMenu(nullptr));
        std::vector<std::string> texts;
        for (QAction* action : menu->actions())
            if (action->menu() && action->text() == "Recent &files")
                for (QAction* file : action->menu()->actions())
                    texts.push_back(file->text().toStdString());
        return texts;
    }

    bool Checked(const std::string& text)
    {
        std::unique_ptr<QMenu> menu(m_dlg->CreateSystemMenu(nullptr));
        for (QAction* action : menu->actions())
            if (action->text().toStdString() == text)
                return action->isChecked();
        // The failure is recorded besides returning false, so EXPECT_FALSE(Checked(...)) can't
        // pass merely because an item was renamed.
        ADD_FAILURE() << "no menu item " << text;
        return false;
    }

    std::string Tip(int id) { return m_dlg->m_tooltip.GetToolText(Item(id)); }

    // The key goes to the dialog itself, not to whichever child control has the focus.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        Leave();
        QTest::keyClick(m_dlg.get(), key, modifiers);
    }
};

// Comparing bits is stricter than comparing floats: 0.0f == -0.0f holds although their bits
// differ, and a NaN equals itself only this way.
std::uint32_t Bits(float v)
{
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

} // namespace

TEST_F(ContextCommandsTest, ASavedTableLoadsBackBitForBitWithItsColoursAndNames)
{
    struct Row {
        const char* name;
        const char* text;
        std::vector<std::string> names; // as kept after the reload
    };
    // The values strain the number format: 123456789 has no exact float and is held as 123456792,
    // and 3.14159274 needs all nine digits to come back as the same float. The first row has a
    // header with a quoted name, the second has none and so gets dim1 to dim3.
    const Row rows[] = {
        {"named",
         "alpha,\"b c\",gamma\n-1.5,2e-7,123456789\n3.14159274,-0.000123456789,1e30\n0,7,-8\n",
         {"alpha", "b c", "gamma", "colour"}},
        {"unnamed",
         "-1.5 2e-7 123456789\n3.14159274 -0.000123456789 1e30\n0 7 -8\n",
         {"dim1", "dim2", "dim3", "colour"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Open(WriteFile("in.txt", row.text));
        // The checks below expect exactly one save filter in every round, so the records of the
        // round before must be gone.
        ResetPlatform();
        m_dlg->m_spinColour.Step(+1); // colours from the scale
        // The three bytes of this colour differ (a COLORREF holds red in the low byte: EF, CD,
        // AB), so red and blue swapped on the way through the file would show.
        m_dlg->m_data.ColourSelection(std::vector<std::uint8_t>{0, 1}, 0x00ABCDEF);
        // These must be copies: the load below replaces the table and the colours they are
        // compared with.
        const FeatureTable before = m_dlg->m_data.Table();
        const std::vector<COLORREF> colours = m_dlg->m_data.Colours();

        const std::string saved = (m_dir / "saved.csv").string();
        P().saveFiles.push_back(saved);
        Key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        // The streamed text is evaluated only when the check fails, so front() isn't called on an
        // empty list.
        EXPECT_TRUE(P().messages.empty()) << P().messages.front().text;
        // One filter recorded means that the shortcut opened the save dialog exactly once.
        ASSERT_EQ(P().saveFilters.size(), 1u);

        P().openFiles.push_back(saved);
        Click(D::IDC_LOAD);
        EXPECT_TRUE(P().messages.empty());
        const FeatureTable& after = m_dlg->m_data.Table();
        // Three columns were read from the input, so four are expected here. The assertion is
        // fatal because the loops below index the columns.
        ASSERT_EQ(after.dimCount, before.dimCount + 1); // the colour column is a dimension
        ASSERT_EQ(after.pointCount, before.pointCount);
        for (int d = 0; d < before.dimCount; ++d)
            for (int i = 0; i < before.pointCount; ++i)
                EXPECT_EQ(Bits(after.columns[d][i]), Bits(before.columns[d][i])) << d << ' ' << i;
        // The viewer starts with the saved colours, not red.
        EXPECT_EQ(m_dlg->m_data.Colours(), colours);
        EXPECT_EQ(m_dlg->m_data.Names(), row.names);

        // Saved again, the colour column is replaced, not added.
        P().saveFiles.push_back(saved);
        m_dlg->OnSaveTable();
        P().openFiles.push_back(saved);
        Click(D::IDC_LOAD);
        // The table saved the second time already had four columns. A colour column added to it
        // instead of replaced would give five.
        EXPECT_EQ(m_dlg->m_data.Table().dimCount, before.dimCount + 1);
        EXPECT_EQ(m_dlg->m_data.Colours(), colours);
    }
}

TEST_F(ContextCommandsTest, ASaveThatFailsSaysSoAndLeavesNoFile)
{
    // The folder "missing" is never created, so neither file can be opened for writing.
    const std::string target = (m_dir / "missing" / "table.csv").string();
    P().saveFiles.push_back(target);
    m_dlg->OnSaveTable();
    ASSERT_EQ(P().messages.size(), 1u);
    // Only a part of the message is compared, since the system's reason may follow the path.
    EXPECT_NE(P().messages[0].text.find("Couldn't save the table to " + target), std::string::npos);
    P().saveFiles.push_back((m_dir / "missing" / "picture.png").string());
    m_dlg->OnSavePicture();
    ASSERT_EQ(P().messages.size(), 2u);
    EXPECT_NE(P().messages[1].text.find("Couldn't save the picture"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "missing"));
    // Cancelled dialogs do nothing.
    m_dlg->OnSaveTable();
    // Both queued paths have been used up, and a save dialog with no answer queued counts as
    // cancelled.
    m_dlg->OnSavePicture();
    EXPECT_EQ(P().messages.size(), 2u);
}

// Save picture keeps the plot's whole width; Copy's bitmap keeps its rows a
// multiple of 4 pixels wide. Both show what the screen shows, in the point
// view and in the density view.
TEST_F(ContextCommandsTest, SavePictureKeepsTheFullWidthCopyItsMultipleOf4)
{
    // Two points on one spot: in the density view the others show at half
    // the brightness scale, not in full colour.
    Open(WriteFile("stack.txt", "0 0 0\n1 1 1\n0.5 0.5 0.5\n0.5 0.5 0.5\n"));
    // A plot width that is no multiple of 4, so the two widths differ.
    for (int grow = 0; grow < 4 && Graph().ClientSize().width() % 4 == 0; ++grow) {
        // The graph's width follows the dialog's only once the resize event is handled, so events
        // are processed before the loop tests the width again. A width of 400, for example, would
        // end the loop at 401.
        m_dlg->resize(m_dlg->width() + 1, m_dlg->height());
        QCoreApplication::processEvents();
    }
    const int width = Graph().ClientSize().width();
    const int height = Graph().ClientSize().height();
    ASSERT_NE(width % 4, 0);
    const int copyWidth = DibBlock::CaptureWidth(width);

    QImage pictures[2];
    // The order matters: the density view is off at the start, and the second round switches it
    // on. The bool also serves as the index into pictures.
    for (const bool density : {false, true}) {
        SCOPED_TRACE(density ? "density view" : "point view");
        if (density) {
            EXPECT_FALSE(Checked("Show &density"));
            Choose("Show &density");
            EXPECT_TRUE(Checked("Show &density"));
        }
        // Without this the second round could pass on the bitmap and the filter left by the first.
        P().clipboardDibOut.reset();
        P().saveFilters.clear();
        Click(D::IDC_COPY);
        ASSERT_TRUE(P().clipboardDibOut.has_value());
        const std::vector<std::uint8_t> dib = *P().clipboardDibOut;
        // The size has no row padding because a DIB row is padded to 4 bytes and the width is a
        // multiple of 4: 400 pixels make 1200 bytes, while 401 would make 1203 and need one more.
        ASSERT_EQ(dib.size(), DibBlock::kHeaderSize + std::size_t(copyWidth) * std::size_t(height) * 3);
        const std::string path = (m_dir / (density ? "density.png" : "plot.png")).string();
        P().saveFiles.push_back(path);
        Key(Qt::Key_S, Qt::ControlModifier);
        ASSERT_EQ(P().saveFilters.size(), 1u);
        EXPECT_NE(P().saveFilters[0].find("*.png"), std::string::npos);

        QImage image;
        // Naming the format makes the load fail if the file holds another kind of picture.
        ASSERT_TRUE(image.load(QString::fromStdString(path), "PNG"));
        ASSERT_EQ(image.size(), QSize(width, height));
        // Three bytes per pixel in both images let the loop address a pixel as x * 3. Rows may
        // still be padded, so each is fetched with constScanLine.
        image = image.convertToFormat(QImage::Format_RGB888);
        const QImage screen = Graph().grabFramebuffer().convertToFormat(QImage::Format_RGB888);
        // The loop reads both images at the same positions, so a smaller screen image would be
        // read past its end.
        ASSERT_EQ(screen.size(), image.size());
        int differentFromScreen = 0;
        int differentFromCopy = 0;
        bool drawn = false;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* rgb = image.constScanLine(y) + std::size_t(x) * 3;
                // Differences are counted and checked once after the loop, so a wrong picture
                // gives one failure instead of one per pixel.
                differentFromScreen += std::memcmp(rgb, screen.constScanLine(y) + std::size_t(x) * 3, 3) != 0;
                // Three black images would match each other, so at least one pixel must be lit.
                drawn = drawn || rgb[0] != 0 || rgb[1] != 0 || rgb[2] != 0;
                // Columns from copyWidth on have no counterpart in the copied bitmap.
                if (x >= copyWidth)
                    continue;
                // The bitmap stores its bottom row first and its bytes as blue, green, red. With a
                // height of 300, row y = 0 of the picture is row 299 here.
                const std::uint8_t* bgr =
                    DibBlock::Pixels(dib) + (std::size_t(height - 1 - y) * copyWidth + x) * 3;
                differentFromCopy += rgb[0] != bgr[2] || rgb[1] != bgr[1] || rgb[2] != bgr[0];
            }
        EXPECT_EQ(differentFromScreen, 0);
        EXPECT_EQ(differentFromCopy, 0);
        EXPECT_TRUE(drawn) << "the picture holds the box and the points";
        pictures[density] = image;
    }
    // Equal pictures would mean that the menu item changed its check mark but not the drawing.
    EXPECT_NE(pictures[0], pictures[1]);
}

// The density view is a plot setting: off at every start, not remembered.
TEST_F(ContextCommandsTest, TheDensityViewIsNotRemembered)
{
    EXPECT_FALSE(Checked("Show &density"));
    Choose("Show &density");
    EXPECT_TRUE(Graph().Scene().m_bDensity);
    // Closing with OK and opening again stands for a new start of the viewer within one test.
    Click(IDOK);
    Open();
    EXPECT_FALSE(Checked("Show &density"));
    EXPECT_FALSE(Graph().Scene().m_bDensity);
}

TEST_F(ContextCommandsTest, SpinTipsNameTheirDimensionOnlyWhileNamesAreShown)
{
    Open(WriteFile("named.txt", "width height depth\n1 2 3\n4 5 6\n"));
    const std::string plain = Tip(D::IDC_SPINX);
    EXPECT_EQ(plain, "Set data dimension displayed on X axis.");
    EXPECT_FALSE(Checked("Show column &names"));
    Choose("Show column &names");
    EXPECT_EQ(Tip(D::IDC_SPINX), plain + "\nDimension 1: width");
    EXPECT_EQ(Tip(D::IDC_SPINZ), "Set data dimension displayed on Z axis.\nDimension 3: depth");
    // The colour index is still 0, which names no dimension, so this tip gets no second line even
    // while names are shown.
    EXPECT_EQ(Tip(D::IDC_SPINCOL), "Set which data dimension acts as colour index. 0 means none.");
    // The step moves the X axis from dimension 1 to 2, and the tip must follow at once, without
    // the menu item being chosen again.
    m_dlg->m_spinX.Step(+1);
    EXPECT_EQ(Tip(D::IDC_SPINX), plain + "\nDimension 2: height");
    m_dlg->m_spinColour.Step(+1);
    EXPECT_EQ(Tip(D::IDC_SPINCOL),
              "Set which data dimension acts as colour index. 0 means none.\nDimension 1: width");
    Choose("Show column &names");
    // X still shows dimension 2, so the name line is gone because of the switch and not because of
    // the dimension.
    EXPECT_EQ(Tip(D::IDC_SPINX), plain);
}

TEST_F(ContextCommandsTest, AnEmptyConfigurationStartsAsTheDialogAlwaysHas)
{
    EXPECT_FALSE(Checked("Show column &names"));
    EXPECT_FALSE(Checked("Show colour &legend"));
    EXPECT_TRUE(RecentMenu().empty());
    // The template's size grown by a pixel on every side, as every start
    // without saved settings has it.
    const CDialogTemplate& t = m_dlg->Template();
    // MapDialogRect turns the template's dialog units into pixels, and the 2 by 2 is the one pixel
    // on each side.
    EXPECT_EQ(m_dlg->size(), m_dlg->MapDialogRect(QRect(0, 0, t.width, t.height)).size() + QSize(2, 2));
    // Opening alone writes nothing.
    EXPECT_FALSE(std::filesystem::exists(GuiTestEnvironment::ConfigHome() + "/Kordane/Kordane.conf"));
}

TEST_F(ContextCommandsTest, ASecondStartReadsWhatTheFirstRemembered)
{
    const std::string data = WriteFile("data.txt", "1 2 3\n4 5 6\n");
    P().openFiles.push_back(data);
    Click(D::IDC_LOAD);
    Choose("Show column &names");
    Choose("Show colour &legend");
    // The odd offsets make both place and size differ from those of a start without settings, so a
    // window that was merely opened afresh can't pass.
    const QRect place(37, 41, m_dlg->width() + 23, m_dlg->height() + 17);
    m_dlg->setGeometry(place);
    QTest::qWait(50);
    // The geometry is read back after the wait instead of reusing place, because the window system
    // may have adjusted the request.
    const QRect shown = m_dlg->geometry();
    const QSize graph = Graph().size();
    Click(IDOK);
    ASSERT_TRUE(m_dlg->isHidden());

    Open();
    EXPECT_TRUE(Checked("Show column &names"));
    EXPECT_TRUE(Checked("Show colour &legend"));
    EXPECT_EQ(RecentMenu(), std::vector<std::string>{data});
    // The window comes back where it was, the same size: it does not grow at every start.
    EXPECT_EQ(m_dlg->geometry(), shown);
    EXPECT_EQ(Graph().size(), graph);
    // The Load dialog starts in the folder of the last file loaded.
    Click(D::IDC_LOAD);
    // The record in P() outlives Open(): entry 0 comes from the load before the restart, entry 1
    // from the click just above, which has no file queued and so loads nothing.
    ASSERT_EQ(P().openFolders.size(), 2u);
    EXPECT_EQ(P().openFolders[1], m_dir.string());
}

TEST_F(ContextCommandsTest, ARecentFileThatIsGoneIsDroppedAfterTheReadersMessage)
{
    const std::string kept = WriteFile("kept.txt", "1 2 3\n4 5 6\n");
    const std::string gone = WriteFile("gone.txt", "7 8 9\n1 2 3\n");
    ASSERT_TRUE(m_dlg->ReadFeatureFile(kept));
    ASSERT_TRUE(m_dlg->ReadFeatureFile(gone));
    // The list has the newest first: gone.txt was read last and therefore leads.
    EXPECT_EQ(RecentMenu(), (std::vector<std::string>{gone, kept}));
    std::filesystem::remove(gone);
    m_dlg->OnRecentFile(gone);
    EXPECT_EQ(P().MessageTexts(), std::vector<std::string>{"Couldn't open file"});
    EXPECT_EQ(RecentMenu(), std::vector<std::string>{kept});
    EXPECT_EQ(m_dlg->m_data.Table().columns[0][0], 7.0f); // the data held stay
    m_dlg->OnRecentFile(kept);
    EXPECT_EQ(m_dlg->m_data.Table().columns[0][0], 1.0f);
}

TEST_F(ContextCommandsTest, NamesAndLegendAreInThePictureOnlyWhileSwitchedOn)
{
    Open(WriteFile("named.txt", "width height depth heat\n0 0 0 -2\n1 1 1 5\n0.5 0.2 0.7 1\n"));
    // The colour index starts at 0, meaning none, so four steps reach dimension 4, "heat".
    for (int i = 0; i < 4; ++i)
        m_dlg->m_spinColour.Step(+1);
    ASSERT_EQ(m_dlg->m_data.Chosen().colour, 4);
    // The reset makes each result a new capture. The check inside can't be an ASSERT, which
    // returns void, so value_or supplies an empty bitmap when nothing was copied.
    const auto copy = [&] {
        P().clipboardDibOut.reset();
        Click(D::IDC_COPY);
        EXPECT_TRUE(P().clipboardDibOut.has_value());
        return P().clipboardDibOut.value_or(std::vector<std::uint8_t>{});
    };
    const std::vector<std::uint8_t> plain = copy();

    Choose("Show colour &legend");
    const std::vector<std::uint8_t> legend = copy();
    ASSERT_EQ(legend.size(), plain.size());
    const int width = DibBlock::CaptureWidth(Graph().ClientSize().width());
    int left = 0, length = 0;
    ScatterSceneRenderer::LegendBar(Graph().ClientSize().width(), left, length);
    // With a length of 0 the loop below would check nothing and pass.
    ASSERT_GE(length, 2);
    // The middle of the bar's thickness, counted from the bottom edge. It serves directly as a row
    // of the bitmap, whose first row is the lowest.
    const int row = ScatterSceneRenderer::kLegendMargin + ScatterSceneRenderer::kLegendThickness / 2;
    // Every seventh pixel along the bar is sampled: 0, 7, 14 and so on, each against the colour
    // for that position.
    for (int p = 0; p < length; p += 7) {
        const std::uint8_t* bgr = DibBlock::Pixels(legend) + (std::size_t(row) * width + left + p) * 3;
        EXPECT_EQ(RGB(bgr[2], bgr[1], bgr[0]), ColourLegend::BarColour(p, length)) << p;
    }
    // Saved as a picture, the legend is there as well.
    const std::string path = (m_dir / "legend.png").string();
    P().saveFiles.push_back(path);
    m_dlg->OnSavePicture();
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(path)));
    // A QImage counts rows from the top, so the same row is height - 1 - row here. The mask drops
    // the alpha byte.
    const QRgb end = image.pixel(left, image.height() - 1 - row) & 0xFFFFFF;
    const COLORREF blue = ColourLegend::BarColour(0, length);
    // The two colour types order their bytes in opposite ways: pure blue is 0xFF0000 as a COLORREF
    // but 0x0000FF as a QRgb, so the value is put together again from its channels.
    EXPECT_EQ(end, QRgb(GetRValue(blue)) << 16 | QRgb(GetGValue(blue)) << 8 | GetBValue(blue));

    Choose("Show colour &legend");
    // Switching off must restore the picture byte for byte, so the legend may leave no drawing
    // state behind.
    EXPECT_EQ(copy(), plain);

    Choose("Show column &names");
    EXPECT_NE(copy(), plain);
    Choose("Show column &names");
    EXPECT_EQ(copy(), plain);
}

// A full disk: each save says the system's reason once, and an older file
// stays as it was; without one, no file (cut off or not) is left.
TEST_F(ContextCommandsTest, SavesOnAFullDiskSayWhyOnceAndKeepTheOlderFiles)
{
    SmallDisk disk(64 * 1024);
    // Mounting may not be permitted where the tests run. The skip also ends the test here.
    if (!disk.Mounted())
        GTEST_SKIP() << "no small disk can be mounted here";
    const std::string table = (disk.Path() / "table.csv").string();
    const std::string picture = (disk.Path() / "picture.png").string();
    // Each temporary stream is closed at the end of its statement, so both old files are on the
    // disk before Fill() takes the remaining space.
    std::ofstream(table, std::ios::binary) << "old table";
    std::ofstream(picture, std::ios::binary) << "old picture";
    disk.Fill();
    const std::string reason = ": No space left on device";
    // The first folder holds the older files that must survive, the second is empty and must stay
    // so.
    for (const std::string& folder : {disk.Path().string(), (disk.Path() / "new").string()}) {
        SCOPED_TRACE(folder);
        std::filesystem::create_directories(folder);
        const std::string tableFile = folder + "/table.csv";
        const std::string pictureFile = folder + "/picture.png";
        ResetPlatform();
        P().saveFiles.push_back(tableFile);
        m_dlg->OnSaveTable();
        P().saveFiles.push_back(pictureFile);
        m_dlg->OnSavePicture();
        // Comparing the whole list proves that each save gave exactly one message, in this order.
        EXPECT_EQ(P().MessageTexts(),
                  (std::vector<std::string>{"Couldn't save the table to " + tableFile + reason,
                                            "Couldn't save the picture to " + pictureFile + reason}));
    }
    EXPECT_EQ(ReadFile(table), "old table");
    EXPECT_EQ(ReadFile(picture), "old picture");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(disk.Path()))
        left.push_back(entry.path().lexically_relative(disk.Path()).string());
    // A directory is listed in no particular order, so the names are sorted before the comparison.
    std::sort(left.begin(), left.end());
    // "new" appears with nothing below it, so no partial or temporary file was left. "filler" is
    // what Fill() wrote.
    EXPECT_EQ(left, (std::vector<std::string>{"filler", "new", "picture.png", "table.csv"}));
}

// A saved window larger than any screen (the largest the file holds) opens at
// the start-up size, centred on the screen, instead of taking the machine down.
TEST_F(ContextCommandsTest, AWindowSavedTooLargeOpensAtItsStartSizeCentred)
{
    const CDialogTemplate& t = m_dlg->Template();
    // The expected size is taken from the dialog opened without settings, before the file below
    // exists.
    const QSize start = m_dlg->MapDialogRect(QRect(0, 0, t.width, t.height)).size() + QSize(2, 2);
    const std::string conf = GuiTestEnvironment::ConfigHome() + "/Kordane/Kordane.conf";
    // The folder has to be made here, since opening the dialog alone writes no settings and a
    // stream doesn't create folders.
    std::filesystem::create_directories(std::filesystem::path(conf).parent_path());
    std::ofstream(conf, std::ios::binary) << "[Window]\nx=0\ny=0\nwidth=32767\nheight=32767\n";
    Open();
    const QRect available = m_dlg->screen()->availableGeometry();
    EXPECT_EQ(m_dlg->size(), start);
    EXPECT_TRUE(available.contains(m_dlg->geometry())) << available.width() << 'x' << available.height();
    // One pixel of tolerance is for rounding: a window 301 wide on a screen of 1920 would need x =
    // 809.5. Placed at 810 its centre is 960, while QRect gives 959 for the screen.
    EXPECT_LE(std::abs(m_dlg->geometry().center().x() - available.center().x()), 1);
    EXPECT_LE(std::abs(m_dlg->geometry().center().y() - available.center().y()), 1);
}

// A FIFO in the settings file's place is neither read at the start nor
// written at the close: the viewer closes at once and the FIFO stays.
TEST_F(ContextCommandsTest, AFifoInTheSettingsPlaceDoesNotHoldTheClose)
{
    const std::string conf = GuiTestEnvironment::ConfigHome() + "/Kordane/Kordane.conf";
    std::filesystem::create_directories(std::filesystem::path(conf).parent_path());
    ASSERT_EQ(::mkfifo(conf.c_str(), 0600), 0);
    // Opening a FIFO blocks until its other end is opened too. The rescuer must be in place before
    // Open(), so that a viewer that waits fails the test instead of hanging it.
    FifoRescuer rescuer(conf);
    Open();
    Choose("Show column &names"); // saves the settings as well
    Click(IDOK);
    EXPECT_TRUE(m_dlg->isHidden());
    EXPECT_FALSE(rescuer.Stop()) << "the viewer waited on the FIFO";
    // Still a FIFO, so the save didn't put a regular file in its place either.
    EXPECT_TRUE(std::filesystem::is_fifo(conf));
    // Removed so that a later start using the same configuration folder doesn't meet the FIFO.
    std::filesystem::remove(conf);
}
