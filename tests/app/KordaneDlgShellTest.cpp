/*
 * Drives the main dialog through what surrounds its data controls: files dropped on it or named at
 * start, tips, the context menu, the About box, the help window and the icon. A loading test
 * writes a file into the fixture's folder, delivers it as a drop or start path, then checks that
 * table, display arrays and graph agree on the result. Messages and list choices pass through the
 * scripted platform, which has to be clear before the step whose messages are counted. Modal
 * windows block the call that opens them, so a timer armed beforehand finds and closes them.
 */
#include "KordaneDlgFixture.h"
#include "data/Hdf5Files.h"
#include "data/NpyBytes.h"

#include "app/CAboutDlg.h"
#include "app/CHelpWindow.h"
#include "app/HelpTexts.h"

#include <QAction>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

#include <limits>

namespace {

using D = CKordaneDlg;

// One header line, then two rows of three numbers, the first split by commas and the second by
// spaces; it loads as 2 points in 3 dimensions.
const char* kTwoPoints = "x y z\n1.5, 2, -3e-1\n0.25 4 7\n";

// Delivers a drop synchronously, so callers can check data and messages as soon as it returns. The
// event only points to mime, so mime must live until event() is done. The cast to QObject is
// needed because QWidget makes event() protected; the call is virtual and still reaches the
// widget's own handler.
void Drop(QWidget* target, const QList<QUrl>& urls)
{
    QMimeData mime;
    mime.setUrls(urls);
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Straight to the window's event handler: outside a real drag Qt's event
    // dispatch drops the event before any widget sees it.
    static_cast<QObject*>(target)->event(&drop);
    // The drop counts as accepted even when the load is then refused: the rows with a web address
    // or a missing file pass through here too.
    EXPECT_TRUE(drop.isAccepted());
}

TEST_F(KordaneDlgFixture, DroppedFilesLoadTheFirstOnly)
{
    struct Row {
        const char* name;
        // A function rather than a ready list, because the addresses depend on the fixture's
        // temporary folder and the files must be written when the row runs.
        std::function<QList<QUrl>(KordaneDlgFixture&)> urls;
        // Either the count in the dropped file, or 4, the size of the default table that a failed
        // load leaves in place.
        int points;          // afterwards
        const char* message; // shown, or nullptr
    };
    const Row rows[] = {
        {"one file",
         [](KordaneDlgFixture& f) {
             return QList<QUrl>{
                 QUrl::fromLocalFile(QString::fromStdString(f.WriteFile("a.txt", kTwoPoints)))};
         },
         2, nullptr},
        {"two files: the first",
         [](KordaneDlgFixture& f) {
             // The files differ in length, 3 rows against 2, so the count alone tells which one
             // was loaded.
             return QList<QUrl>{
                 QUrl::fromLocalFile(QString::fromStdString(f.WriteFile("a.txt", "1 2\n3 4\n5 6\n"))),
                 QUrl::fromLocalFile(QString::fromStdString(f.WriteFile("b.txt", kTwoPoints)))};
         },
         3, nullptr},
        {"a web address",
         [](KordaneDlgFixture&) { return QList<QUrl>{QUrl("https://example.com/data.txt")}; }, 4,
         "Couldn't open file"},
        {"a file on another host",
         [](KordaneDlgFixture& f) {
             // file://tmp/kordane-app-.../a.txt: host "tmp"; read as a path it
             // would name our local file.
             const std::string path = f.WriteFile("a.txt", kTwoPoints);
             return QList<QUrl>{QUrl("file:/" + QString::fromStdString(path))};
         },
         4, "Couldn't open file"},
        {"a folder",
         [](KordaneDlgFixture& f) {
             return QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(f.m_dir.string()))};
         },
         4, "Couldn't open file"},
        {"a missing file",
         [](KordaneDlgFixture& f) {
             return QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString((f.m_dir / "none.txt").string()))};
         },
         4, "Couldn't open file"},
        {"a file that fails to read",
         [](KordaneDlgFixture& f) {
             return QList<QUrl>{
                 QUrl::fromLocalFile(QString::fromStdString(f.WriteFile("bad.txt", "1 2\n3\n")))};
         },
         4, "Error reading feature file, too few numbers, or non-number in file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Open();
        // Cleared after opening, so the messages counted below come from the drop alone.
        ResetPlatform();
        Drop(m_dlg.get(), row.urls(*this));
        // The same count is read from the table, the graph's scene and the display arrays, so a
        // failed load that had changed just one of them would show.
        EXPECT_EQ(m_dlg->m_data.Table().pointCount, row.points);
        EXPECT_EQ(int(Graph().Scene().PointCount()), row.points);
        EXPECT_EQ(m_dlg->m_data.Points().size(), std::size_t(row.points));
        if (row.message) {
            ASSERT_EQ(P().messages.size(), 1u);
            EXPECT_EQ(P().messages[0].text, row.message);
        } else {
            EXPECT_TRUE(P().messages.empty());
        }
    }
}

TEST_F(KordaneDlgFixture, DroppedPathIsTakenWholeHoweverLong)
{
    // Over a thousand characters of path: a cut-off path would name a folder.
    std::filesystem::path dir = m_dir;
    // Six names of 180 characters make 1080 without the separators, while each stays under the
    // usual limit of 255 for a single file name.
    for (int i = 0; i < 6; ++i)
        dir /= std::string(180, char('a' + i));
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "points.txt";
    std::ofstream(file) << kTwoPoints;
    // Guards the test itself: with a shorter path the checks below would prove nothing.
    ASSERT_GT(file.string().size(), 1000u);
    Open();
    ResetPlatform();
    Drop(m_dlg.get(), {QUrl::fromLocalFile(QString::fromStdString(file.string()))});
    EXPECT_TRUE(P().messages.empty());
    EXPECT_EQ(m_dlg->m_data.Table().pointCount, 2);
}

// A dropped HDF5 file of several tables asks which; the one chosen is shown
// with the names of its columns.
TEST_F(KordaneDlgFixture, DroppedHdf5FileShowsTheTableChosen)
{
    const std::string path = (m_dir / "runs.h5").string();
    const double x[] = {1, 2, 3, 4};
    const double y[] = {5, 6, 7, 8};
    ASSERT_TRUE(Hdf5Files::Write(path, true, "/b/matrix", {2, 2}, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, x));
    ASSERT_TRUE(Hdf5Files::Write(path, false, "/a/speed", {4}, H5T_IEEE_F32LE, H5T_NATIVE_DOUBLE, x));
    ASSERT_TRUE(Hdf5Files::Write(path, false, "/a/mass", {4}, H5T_STD_I32LE, H5T_NATIVE_DOUBLE, y));
    Open();
    ResetPlatform();
    P().lists.clear();
    // Picks the first entry. The answer must be queued before the drop, as the question comes up
    // while the drop is being handled.
    P().listChoices = {0};
    Drop(m_dlg.get(), {QUrl::fromLocalFile(QString::fromStdString(path))});
    ASSERT_EQ(P().lists.size(), 1u);
    // Three datasets give two entries: the two of length 4 under /a form one table, and the 2 by 2
    // matrix is the other.
    EXPECT_EQ(P().lists[0].entries.size(), 2u);
    P().lists.clear();
    EXPECT_TRUE(P().messages.empty());
    ASSERT_EQ(m_dlg->m_data.Table().pointCount, 4);
    ASSERT_EQ(m_dlg->m_data.Table().dimCount, 2);
    // The columns come as mass, speed although speed was written first.
    EXPECT_EQ(m_dlg->m_data.Names(), (std::vector<std::string>{"mass", "speed"}));
    // Column 0 is mass, filled from y, so its fourth value is 8; with the columns swapped it would
    // be 4.
    EXPECT_EQ(m_dlg->m_data.Table().Column(0)[3], 8.0f);
    EXPECT_EQ(int(Graph().Scene().PointCount()), 4);
}

TEST_F(KordaneDlgFixture, DroppedNumPyFileLoadsWithItsValues)
{
    // The name ends in .csv but the content is NumPy, and the content decides. The values are
    // stored row by row in shape (3, 2), giving the points (1, -2), (3, 4) and (5, 6); the
    // negative one also shows that sign and byte order are read correctly.
    const std::string path =
        WriteFile("points.csv", NpyBytes::File(NpyBytes::Dict(">i4", false, "(3, 2)"),
                                               NpyBytes::Values<std::int32_t>({1, -2, 3, 4, 5, 6}, true), 2));
    Open();
    ResetPlatform();
    Drop(m_dlg.get(), {QUrl::fromLocalFile(QString::fromStdString(path))});
    EXPECT_TRUE(P().messages.empty());
    ASSERT_EQ(m_dlg->m_data.Table().pointCount, 3);
    ASSERT_EQ(m_dlg->m_data.Table().dimCount, 2);
    EXPECT_EQ(Text(D::IDC_NUMPOINTS), "3");
    EXPECT_EQ(m_dlg->m_data.Table().Column(1)[0], -2.0f);
    EXPECT_EQ(m_dlg->m_data.Table().Column(0)[2], 5.0f);
    EXPECT_EQ(int(Graph().Scene().PointCount()), 3);
}

TEST_F(KordaneDlgFixture, StartFileIsLoadedOrFallsBackToTheDefaultData)
{
    struct Row {
        const char* name;
        std::string text; // empty: no such file
        int points, dims;
        const char* message;
    };
    // Every refused file ends with the default table of 4 points in 3 dimensions. In the row with
    // too many numbers, the first line sets 3 dimensions and the two lines call for 6 numbers, but
    // 7 are there. The first NumPy row is stored column by column, so 1, 4, 2, 5, 3, 6 stands for
    // the points (1, 2, 3) and (4, 5, 6).
    const Row rows[] = {
        {"good file", kTwoPoints, 2, 3, nullptr},
        {"header lines only", "a\nb\n", 4, 3, "No data read from file. Abandoning file."},
        {"too many numbers", "1 2 3\n4 5 6 7\n", 4, 3,
         "Error: expected to read 3 * 2 = 6 numbers, read 7 instead"},
        {"missing file", "", 4, 3, "Couldn't open file"},
        // Binary tables are told by their content, whatever the name.
        {"NumPy file",
         NpyBytes::File(NpyBytes::Dict("<f8", true, "(2, 3)"), NpyBytes::Values<double>({1, 4, 2, 5, 3, 6})),
         2, 3, nullptr},
        {"NumPy file of complex numbers", NpyBytes::File(NpyBytes::Dict("<c8", false, "(1,)"), "12345678"), 4,
         3, "NumPy file: complex numbers cannot be read. Abandoning file."},
        {"NumPy file with a NaN",
         NpyBytes::File(NpyBytes::Dict("<f4", false, "(2, 2)"),
                        NpyBytes::Values<float>({1, 2, std::numeric_limits<float>::quiet_NaN(), 4})),
         4, 3, "Row 2, column 1 is not a number. Abandoning file."},
        {"HDF5 file", std::string("\x89HDF\r\n\x1a\n", 8) + std::string(100, '\0'), 4, 3,
         "Cannot read a damaged HDF5 file. Abandoning file."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared before opening, unlike in the drop tests: the start file is loaded while the
        // dialog is created, so its message would be lost by clearing afterwards.
        ResetPlatform();
        const std::string path =
            row.text.empty() ? (m_dir / "missing.txt").string() : WriteFile("start.txt", row.text);
        Open(path);
        EXPECT_EQ(m_dlg->m_data.Table().pointCount, row.points);
        EXPECT_EQ(m_dlg->m_data.Table().dimCount, row.dims);
        EXPECT_EQ(Text(D::IDC_NUMPOINTS), std::to_string(row.points));
        EXPECT_EQ(int(Graph().Scene().PointCount()), row.points);
        // Each row ends with 3 dimensions, loaded or default, so the X and Z spins stand at 1 and
        // 3 in all of them.
        EXPECT_EQ(m_dlg->m_spinX.GetPos(), 1);
        EXPECT_EQ(m_dlg->m_spinZ.GetPos(), 3);
        if (row.message)
            EXPECT_EQ(P().MessageTexts(), std::vector<std::string>{row.message});
        else
            EXPECT_TRUE(P().messages.empty());
    }
}

TEST_F(KordaneDlgFixture, HugeDimensionCountLoads)
{
    std::string line;
    // Above 32767, the largest signed 16-bit number, so a dimension number squeezed into such a
    // type anywhere on the way to the spin would fail here.
    const int dims = 40000;
    for (int i = 0; i < dims; ++i)
        line += std::to_string(i % 7) + " ";
    Open(WriteFile("wide.txt", line + "\n" + line + "\n"));
    EXPECT_TRUE(P().messages.empty());
    EXPECT_EQ(m_dlg->m_data.Table().dimCount, dims);
    int lo = 0, hi = 0;
    m_dlg->m_spinColour.GetRange(lo, hi);
    EXPECT_EQ(hi, dims);
    // Starts one below the top, at 39999, and steps once: the last dimension must be reachable by
    // the arrow too.
    m_dlg->m_spinColour.SetPos(dims - 1);
    m_dlg->m_spinColour.Step(+1);
    EXPECT_EQ(m_dlg->m_spinColour.GetPos(), dims);
}

TEST_F(KordaneDlgFixture, FortyEightTipsRegisteredAndKeptByTheColourButtons)
{
    Open();
    EXPECT_EQ(m_dlg->m_tooltip.GetToolCount(), 48);
    for (const HelpTexts::Entry& entry : HelpTexts::kMainDialog) {
        SCOPED_TRACE(entry.id);
        EXPECT_EQ(m_dlg->m_tooltip.GetToolText(Item(entry.id)), entry.text);
    }
    // The widget found by id and the dialog's member must be one and the same, or the tip
    // registered for the id would sit on a button other than the one in use.
    EXPECT_EQ(Item(D::IDC_BACKCOL), &m_dlg->m_backColourButton);
    EXPECT_EQ(m_dlg->m_tooltip.GetToolText(&m_dlg->m_selColourButton), "Show/set the selection colour.");
    EXPECT_EQ(m_dlg->m_tooltip.GetToolText(m_dlg->m_graph), "");
}

TEST_F(KordaneDlgFixture, ContextMenuEndsWithAboutAfterASeparator)
{
    Open();
    // Created without a parent, so the caller owns the menu and has to delete it.
    std::unique_ptr<QMenu> menu(m_dlg->CreateSystemMenu(nullptr));
    const QList<QAction*> actions = menu->actions();
    ASSERT_GE(actions.size(), 2);
    EXPECT_EQ(actions.last()->text(), "&About Kordane...");
    EXPECT_TRUE(actions[actions.size() - 2]->isSeparator());

    // Choosing it runs the About box modally; close it from a timer.
    bool sawAbout = false;
    // Armed before the trigger, which returns only when the box has ended; the timer then fires
    // inside the box's own event loop.
    QTimer::singleShot(200, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* about = qobject_cast<CAboutDlg*>(w); about && about->isVisible()) {
                sawAbout = true;
                about->EndDialog(IDOK);
            }
    });
    actions.last()->trigger();
    EXPECT_TRUE(sawAbout);
}

TEST_F(KordaneDlgFixture, AboutBoxShowsNameVersionAndPictureWithoutTips)
{
    CAboutDlg about;
    ASSERT_TRUE(about.Create());
    EXPECT_EQ(about.windowTitle(), "About Kordane");
    bool version = false, picture = false;
    for (QLabel* label : about.findChildren<QLabel*>()) {
        // Or-ing with the earlier result keeps a hit made on one label when later labels don't
        // match.
        version = version || label->text() == "Kordane Version 2.0";
        if (!label->pixmap().isNull()) {
            picture = true;
            EXPECT_EQ(label->pixmap().size(), QSize(48, 64));
            // Only the corner is compared, so the 1 by 1 size in the template rectangle is a
            // filler.
            EXPECT_EQ(label->geometry().topLeft(), about.MapDialogRect(QRect(7, 7, 1, 1)).topLeft());
        }
    }
    EXPECT_TRUE(version);
    EXPECT_TRUE(picture);
    EXPECT_EQ(about.m_tooltip.GetToolCount(), 0);
    EXPECT_EQ(about.GetDlgItem(IDOK)->geometry(), about.MapDialogRect(QRect(178, 7, 50, 16)));
    EXPECT_FALSE(about.windowIcon().isNull());
}

TEST_F(KordaneDlgFixture, HelpWindowListsTheFormatAndEveryControlText)
{
    const QString html = CHelpWindow::HelpHtml();
    EXPECT_TRUE(html.contains("feature file"));
    EXPECT_TRUE(html.contains("1.5, 2, -3e-1"));
    for (const HelpTexts::Entry& entry : HelpTexts::kMainDialog) {
        SCOPED_TRACE(entry.id);
        // The page holds the texts escaped for HTML, so the expected text is escaped the same way;
        // a raw quote or ampersand would not be found.
        EXPECT_TRUE(html.contains(QString::fromUtf8(entry.text).toHtmlEscaped()));
    }
    // The "?" button opens it.
    Open();
    bool sawHelp = false;
    QTimer::singleShot(200, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* help = qobject_cast<CHelpWindow*>(w); help && help->isVisible()) {
                sawHelp = true;
                help->reject();
            }
    });
    m_dlg->SendCommand(D::ID_HELP);
    EXPECT_TRUE(sawHelp);
}

TEST_F(KordaneDlgFixture, IconIsOurOwn)
{
    Open();
    EXPECT_FALSE(m_dlg->m_icon.isNull());
    EXPECT_FALSE(m_dlg->windowIcon().isNull());
    EXPECT_FALSE(m_dlg->OnQueryDragIcon().isNull());
}

} // namespace

namespace {

// A pointer move over a control, sent to it as the window system would.
void MoveOver(QWidget* widget, QPoint at)
{
    // The event carries the point both within the widget and on the screen, and no button, so it
    // counts as hovering and not as a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

TEST_F(KordaneDlgFixture, RestingOnLoadShowsItsTip)
{
    Open();
    QWidget* load = Item(D::IDC_LOAD);
    // Tips show only while our window is active; another test's window on the
    // same display may take that away for a while, so try a few times.
    bool shown = false;
    // Each try begins over the graph, which has no tip, so that the pointer enters Load afresh,
    // then waits up to 2 seconds. Four tries wait 8 seconds for the tip at most, besides the time
    // spent on activation.
    for (int attempt = 0; attempt < 4 && !shown; ++attempt) {
        m_dlg->activateWindow();
        (void)QTest::qWaitForWindowActive(m_dlg.get());
        MoveOver(m_dlg->m_graph, QPoint(30, 30));
        MoveOver(load, QPoint(5, 5));
        MoveOver(load, QPoint(6, 6));
        shown = QTest::qWaitFor([&] { return m_dlg->m_tooltip.IsTipShown(); }, 2000);
    }
    // A missing tip is excused only if our window isn't active; with an active window it fails the
    // check below.
    if (!shown && !m_dlg->isActiveWindow())
        GTEST_SKIP() << "another window kept the activity";
    EXPECT_TRUE(shown);
    EXPECT_EQ(m_dlg->m_tooltip.ShownTool(), load);
    // Over the graph no tip comes.
    MoveOver(m_dlg->m_graph, QPoint(30, 30));
    QTest::qWait(800);
    // Asks which tool the tip belongs to instead of whether one is shown, so a tip of Load that is
    // still up doesn't fail the test.
    EXPECT_NE(m_dlg->m_tooltip.ShownTool(), m_dlg->m_graph);
}

TEST_F(KordaneDlgFixture, DraggedFilesAreWelcome)
{
    Open();
    QMimeData mime;
    // The file is not created: entering the window only settles whether the drag is welcome, and
    // nothing is loaded.
    mime.setUrls({QUrl::fromLocalFile("/tmp/x.txt")});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Refused first, so that the acceptance seen afterwards can only come from the dialog's
    // handler.
    enter.ignore();
    static_cast<QObject*>(m_dlg.get())->event(&enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(m_dlg->acceptDrops());
}

} // namespace
