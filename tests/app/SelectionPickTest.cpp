// Selection, zoom, selection colour and the click actions of the main dialog,
// driven with synthetic mouse and key events on the real graph under Xvfb.
#include "KordaneDlgFixture.h"

#include "app/COutputList.h"
#include "data/ColourLegend.h"
#include "data/ColourList.h"
#include "data/PlotArrays.h"

#include <QComboBox>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

namespace {

using D = CKordaneDlg;
using G = CGLSelectableScatterGraph;

// This text and the question below are compared whole with what the dialog shows, so they must
// match it letter for letter.
const char kNothingSelected[] = "No data points are selected for colouring. Use Make.";
const char kSwapQuestion[] =
    "Are you sure you want to change all points with this colour into the selected coour?";
// The order counts: ZoomAndColourSelWithoutASelectionLeaveTheRotation uses int(RotationMode) as an
// index into this array. Mouse must therefore stay at its own value's place, and AutoX likewise.
const int kRadios[] = {D::IDC_ROT_NONE, D::IDC_ROT_MOUSE, D::IDC_ROT_AUTOY, D::IDC_ROT_AUTOX};

// Each test starts with a freshly opened dialog and four points. The helpers take point indices
// from 0, while the dialog's ID field counts from 1, so index 3 shows as "4".
class SelectionPickTest : public KordaneDlgFixture {
protected:
    void SetUp() override
    {
        KordaneDlgFixture::SetUp();
        Open();
        // A fatal failure here makes gtest skip the test body, so no test goes on to project or
        // pick points without a GL context or with another number of points.
        ASSERT_TRUE(Graph().HasContext());
        ASSERT_EQ(int(Graph().Scene().PointCount()), 4);
    }

    // Widget pixel of each drawn point of the graph, by point index.
    std::map<int, QPointF> Pixels()
    {
        // Projected points come in device pixels with y counted from the bottom, while mouse
        // events use widget coordinates from the top. With h = 400 and a ratio of 2, a point at y
        // = 99 lands at (400 - 99 - 1) / 2 = 150. Points that are not drawn have no entry in the
        // map.
        std::vector<ProjectedPoint> drawn;
        int h = 0;
        EXPECT_TRUE(Graph().ProjectDrawnPoints(drawn, h, G::Projection::Direct));
        std::map<int, QPointF> out;
        for (const ProjectedPoint& p : drawn)
            out[p.index] = QPointF(p.x, h - p.y - 1.0) / Graph().devicePixelRatioF();
        return out;
    }

    // Draws a lasso with the mouse round the points with the given indices
    // (a stadium round the segment between two of them).
    void LassoRound(int a, int b)
    {
        // The outline is two half circles of radius 8, each with 13 vertices 15 degrees apart. For
        // a to the left of b the angle is 0: the first half runs round b from -90 to 90 degrees,
        // the second round a from 90 to 270, and the straight sides come from joining the two. Any
        // other point lying in that corridor would be caught as well.
        const std::map<int, QPointF> at = Pixels();
        // A fatal check in a helper leaves only the helper; the calling test runs on. If a point
        // is not drawn, no lasso is made and the caller's own checks fail later.
        ASSERT_TRUE(at.count(a) && at.count(b));
        const QPointF pa = at.at(a), pb = at.at(b);
        const double angle = std::atan2(pb.y() - pa.y(), pb.x() - pa.x());
        std::vector<QPoint> lasso;
        for (int end = 0; end < 2; ++end)
            for (int k = 0; k <= 12; ++k) {
                // The half round b comes first because its arc ends on the side where the arc
                // round a begins. With the ends exchanged the outline would cross itself.
                const QPointF c = end == 0 ? pb : pa;
                const double t =
                    angle - std::numbers::pi / 2 + end * std::numbers::pi + k * std::numbers::pi / 12;
                lasso.emplace_back(int(std::lround(c.x() + 8 * std::cos(t))),
                                   int(std::lround(c.y() + 8 * std::sin(t))));
            }
        // The spy must exist before the press, as it counts only signals sent after it was made.
        // One whole drag has to give one LassoDone, not one for each move.
        QSignalSpy done(&Graph(), &G::LassoDone);
        QTest::mousePress(&Graph(), Qt::LeftButton, {}, lasso.front());
        for (std::size_t i = 1; i < lasso.size(); ++i)
            QTest::mouseMove(&Graph(), lasso[i]);
        QTest::mouseRelease(&Graph(), Qt::LeftButton, {}, lasso.back());
        EXPECT_EQ(done.count(), 1);
    }

    // A click on the plot next to a point (two pixels off).
    void ClickNear(int index)
    {
        // at() throws for a point that is not drawn, so a test cannot click at a made-up place by
        // mistake. The small offset shows that the pick takes a point near the click and needs no
        // exact hit.
        const QPointF p = Pixels().at(index);
        QTest::mouseClick(&Graph(), Qt::LeftButton, {}, (p + QPointF(2, 1)).toPoint());
    }

    // Gives nullptr when the item is no combo box; ChooseAction checks for that before it sends a
    // key.
    QComboBox* OnClickCombo() { return qobject_cast<QComboBox*>(Item(D::IDC_ONCLICK)); }

    // Chooses an "On click" item with one key press, as a user would.
    void ChooseAction(int index)
    {
        // Indexed by the item wanted, so index must be 0 to 3: Home and End reach the first and
        // last items, S and P jump to an item by its first letter. The check at the end catches a
        // key that landed elsewhere.
        static const Qt::Key keys[] = {Qt::Key_Home, Qt::Key_S, Qt::Key_P, Qt::Key_End};
        QComboBox* combo = OnClickCombo();
        ASSERT_NE(combo, nullptr);
        combo->setFocus(Qt::TabFocusReason);
        QTest::keyClick(combo, keys[index]);
        ASSERT_EQ(combo->currentIndex(), index);
    }

    // Checks the state after a selection has ended in whichever way: the lasso is gone, the radio
    // buttons work again, and dialog and graph agree on the rotation mode that was active before
    // Make.
    void ExpectSelectionOff(RotationMode rotation)
    {
        EXPECT_FALSE(Graph().IsSelectionOpen());
        EXPECT_EQ(Text(D::IDC_MAKE), "Make");
        for (int id : kRadios)
            EXPECT_TRUE(Item(id)->isEnabled()) << id;
        EXPECT_EQ(m_dlg->m_rotation, int(rotation));
        EXPECT_EQ(Graph().GetRotationMode(), rotation);
        EXPECT_TRUE(Graph().m_lasso.empty());
    }
};

TEST_F(SelectionPickTest, LassoAndColourSelColourExactlyTheEnclosedPoints)
{
    const COLORREF chosen = RGB(0x12, 0x34, 0x56);
    // The answer of the colour dialog is queued first, because the click on the button asks for it
    // at once.
    P().colours.push_back(chosen);
    Click(D::IDC_SELCOL);
    // The list with the single value 0 proves two things: the colour dialog was opened once only,
    // and it started from the colour 0 that was selected until then.
    ASSERT_EQ(P().colourDialogInitials, std::vector<COLORREF>{0});
    EXPECT_EQ(m_dlg->m_selColour, chosen);
    EXPECT_EQ(m_dlg->m_selColourButton.m_clrFace, chosen);

    Click(D::IDC_MAKE);
    EXPECT_TRUE(Graph().IsSelectionOpen());
    EXPECT_EQ(Text(D::IDC_MAKE), "Cancel");
    // Make switches the rotation off while the selection is open, so that a drag draws the lasso
    // and does not turn the plot. The mode from before comes back when the selection ends, here
    // Mouse.
    EXPECT_EQ(m_dlg->m_rotation, 0);
    EXPECT_EQ(Graph().GetRotationMode(), RotationMode::None);
    for (int id : kRadios)
        EXPECT_FALSE(Item(id)->isEnabled()) << id;

    LassoRound(0, 3);
    Click(D::IDC_COLOURSEL);
    EXPECT_TRUE(P().messages.empty());
    // Only indices 0 and 3 were inside the lasso; 1 and 2 must keep their default colours.
    const std::vector<COLORREF> expected = {chosen, PlotArrays::kDefaultColours[1],
                                            PlotArrays::kDefaultColours[2], chosen};
    EXPECT_EQ(m_dlg->m_data.Colours(), expected);
    ExpectSelectionOff(RotationMode::Mouse);

    ListColours([&](COutputList& list) { EXPECT_EQ(list.m_text, ColourList::Text(4, expected.data())); });

    // The plot shows the new colour where point 3 is drawn.
    Graph().PaintNow();
    const QSize size = Graph().ClientSize();
    // Three bytes for each pixel and no padding at the end of a row; the offset computed below
    // relies on both.
    std::vector<std::uint8_t> pixels(std::size_t(size.width() * size.height() * 3));
    Graph().CaptureFrame(pixels.data(), size.width(), size.height());
    // The frame is in device pixels, so the division by the pixel ratio made in Pixels() is undone
    // here.
    const QPointF p = Pixels().at(3) * Graph().devicePixelRatioF();
    // The frame's first row is the bottom one. In a frame 100 high and 200 wide, the pixel x = 10,
    // y = 99 is in row 0 and starts at byte 30, while y = 98 is one row further on, at byte 630.
    // The bytes of a pixel are in the order blue, green, red, hence the reversed indices in the
    // check.
    const std::size_t at = std::size_t(((size.height() - 1 - int(p.y())) * size.width() + int(p.x())) * 3);
    EXPECT_EQ(RGB(pixels[at + 2], pixels[at + 1], pixels[at]), chosen);
}

// A lasso with an area but no point in it is treated differently from one that is too short: the
// warning is the same, yet the selection stays open for another try. The next test has the other
// case.
TEST_F(SelectionPickTest, ColourSelWithNothingInsideWarnsAndKeepsTheSelection)
{
    Click(D::IDC_MAKE);
    // A small triangle in the top left corner, away from the drawn points.
    QTest::mousePress(&Graph(), Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseMove(&Graph(), QPoint(8, 2));
    QTest::mouseMove(&Graph(), QPoint(8, 8));
    QTest::mouseRelease(&Graph(), Qt::LeftButton, {}, QPoint(8, 8));
    const std::vector<COLORREF> before = m_dlg->m_data.Colours();
    Click(D::IDC_COLOURSEL);
    ASSERT_EQ(P().messages.size(), 1u);
    EXPECT_EQ(P().messages[0].text, kNothingSelected);
    EXPECT_EQ(P().messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(m_dlg->m_data.Colours(), before);
    EXPECT_TRUE(Graph().IsSelectionOpen());
    EXPECT_EQ(Text(D::IDC_MAKE), "Cancel");
    // Make now reads "Cancel", so this click ends the selection and brings back the rotation.
    Click(D::IDC_MAKE);
    ExpectSelectionOff(RotationMode::Mouse);
}

TEST_F(SelectionPickTest, ColourSelWithAShortLassoWarnsAndEndsTheSelection)
{
    struct Row {
        const char* name;
        std::vector<QPoint> lasso; // empty: Colour sel right after Make
    };
    const Row rows[] = {{"no lasso", {}}, {"one vertex", {{20, 20}}}, {"two vertices", {{20, 20}, {60, 60}}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the messages of the row before; without it the count of one message would fail
        // from the second row on.
        ResetPlatform();
        // AutoX is chosen before Make in each row so that the check at the end can tell the
        // restored mode from both None and the Mouse mode of the dialog's start.
        Click(D::IDC_ROT_AUTOX);
        Click(D::IDC_MAKE);
        // Besides giving the "no lasso" case, this guards front() and back(), which must not be
        // called on an empty vector.
        if (!row.lasso.empty()) {
            QTest::mousePress(&Graph(), Qt::LeftButton, {}, row.lasso.front());
            for (std::size_t i = 1; i < row.lasso.size(); ++i)
                QTest::mouseMove(&Graph(), row.lasso[i]);
            QTest::mouseRelease(&Graph(), Qt::LeftButton, {}, row.lasso.back());
        }
        const std::vector<COLORREF> before = m_dlg->m_data.Colours();
        Click(D::IDC_COLOURSEL);
        ASSERT_EQ(P().messages.size(), 1u);
        EXPECT_EQ(P().messages[0].text, kNothingSelected);
        EXPECT_EQ(m_dlg->m_data.Colours(), before);
        ExpectSelectionOff(RotationMode::AutoX);
    }
    Click(D::IDC_ROT_MOUSE);
}

TEST_F(SelectionPickTest, ZoomSetsTheRangesOfTheSelection)
{
    struct Row {
        const char* name;
        int a, b;              // lasso round these points; a < 0: a press without moving
        const char* ranges[6]; // min X, max X, min Y, max Y, min Z, max Z as the edits show them
    };
    // The new ranges are the bounding box of the enclosed points. Index 0 is at (0, 0, 0) and
    // index 3 at (0.5, 0.5, 0.5), which gives 0 to 0.5 on each axis. Indices 1 and 2 have the same
    // y, so min Y and max Y are both 1, and such a range without width is taken as it is. A single
    // vertex encloses nothing and leaves the full range 0 to 1.
    const Row rows[] = {
        {"points 1 and 4", 0, 3, {"0", "0.5", "0", "0.5", "0", "0.5"}},
        {"points 2 and 3", 1, 2, {"0.5", "1", "1", "1", "0", "1"}},
        {"one vertex only", -1, -1, {"0", "1", "0", "1", "0", "1"}},
    };
    const int edits[6] = {D::IDC_MINX, D::IDC_MAXX, D::IDC_MINY, D::IDC_MAXY, D::IDC_MINZ, D::IDC_MAXZ};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The dialog is opened anew for each row, as Zoom leaves fixed ranges that would otherwise
        // be the starting point of the next row.
        Open();
        Click(D::IDC_ROT_AUTOY);
        Click(D::IDC_MAKE);
        EXPECT_EQ(Graph().GetRotationMode(), RotationMode::None);
        if (row.a >= 0)
            LassoRound(row.a, row.b);
        else
            QTest::mouseClick(&Graph(), Qt::LeftButton, {}, QPoint(20, 20));
        Click(D::IDC_ZOOM);
        // Zoom turns the automatic scaling off on all three axes, also when nothing was enclosed,
        // and the range edits become writable with it.
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(Text(edits[k]), row.ranges[k]) << k;
            EXPECT_FALSE(Edit(edits[k])->isReadOnly()) << k;
        }
        for (int id : {D::IDC_AUTOX, D::IDC_AUTOY, D::IDC_AUTOZ})
            EXPECT_FALSE(qobject_cast<QAbstractButton*>(Item(id))->isChecked()) << id;
        EXPECT_EQ(
            int(Graph().Scene().m_bAutoX) + int(Graph().Scene().m_bAutoY) + int(Graph().Scene().m_bAutoZ), 0);
        ExpectSelectionOff(RotationMode::AutoY);
        // The mode alone would not show that the plot moves again; the timer id is 0 when no spin
        // timer runs.
        EXPECT_NE(Graph().SpinTimer(), 0) << "the spin goes on";
        Click(D::IDC_ROT_MOUSE);
    }
}

TEST_F(SelectionPickTest, ZoomAndColourSelWithoutASelectionLeaveTheRotation)
{
    for (RotationMode rotation : {RotationMode::Mouse, RotationMode::AutoX}) {
        SCOPED_TRACE(int(rotation));
        // An earlier selection saved another mode in the graph.
        Click(D::IDC_ROT_NONE);
        // The first click opens a selection and the second cancels it, with None as the mode to go
        // back to. If Zoom or Colour sel restored that mode with no selection open, the rotation
        // chosen next would be lost and the checks below would fail.
        Click(D::IDC_MAKE);
        Click(D::IDC_MAKE);
        Click(kRadios[int(rotation)]);
        ResetPlatform();

        // Without an open selection Zoom does nothing at all: no message, the ranges unchanged and
        // the axes still automatic. Colour sel further down does warn, but changes neither colours
        // nor rotation.
        Click(D::IDC_ZOOM);
        EXPECT_TRUE(P().messages.empty());
        EXPECT_EQ(Text(D::IDC_MAXX), "1");
        EXPECT_TRUE(qobject_cast<QAbstractButton*>(Item(D::IDC_AUTOX))->isChecked());
        EXPECT_EQ(Graph().Scene().m_bAutoX, AxisScaling::Auto);
        ExpectSelectionOff(rotation);

        const std::vector<COLORREF> before = m_dlg->m_data.Colours();
        Click(D::IDC_COLOURSEL);
        ASSERT_EQ(P().messages.size(), 1u);
        EXPECT_EQ(P().messages[0].text, kNothingSelected);
        EXPECT_EQ(P().messages[0].icon, MessageIcon::Warning);
        EXPECT_EQ(m_dlg->m_data.Colours(), before);
        ExpectSelectionOff(rotation);
    }
    Click(D::IDC_ROT_MOUSE);
}

TEST_F(SelectionPickTest, ShowDimShowsTheClickedPoint)
{
    Click(D::IDC_ROT_AUTOX);
    ChooseAction(1);
    // Choosing "show dim" stops the spin and moves the radio button to "none". The earlier mode is
    // kept for the return to "ignore" at the end of the test.
    EXPECT_EQ(m_dlg->m_rotation, 0);
    EXPECT_EQ(Graph().GetRotationMode(), RotationMode::None);
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(Item(D::IDC_ROT_NONE))->isChecked());

    struct Row {
        int point;
        int colourDim;
        const char *x, *y, *z, *col, *id;
    };
    // The colour field shows the clicked point's value in the colour dimension, counted from 1:
    // for index 2 dimension 2 is its y, 1.000000, and for index 0 dimension 3 is its z. Dimension
    // 0 means that no dimension gives the colour, so the field stays empty.
    const Row rows[] = {
        {3, 0, "0.500000", "0.500000", "0.500000", "", "4"},
        {2, 2, "0.500000", "1.000000", "0.000000", "1.000000", "3"},
        {0, 3, "0.000000", "0.000000", "0.000000", "0.000000", "1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.point);
        // Moved onto the dimension as its arrows would, so the dialog is told.
        m_dlg->m_spinColour.SetPos(row.colourDim == 0 ? 1 : row.colourDim - 1);
        // The position is set one beside the goal and then stepped onto it: 1 - 1 = 0 for
        // dimension 0, 1 + 1 = 2 for dimension 2, 2 + 1 = 3 for dimension 3.
        m_dlg->m_spinColour.Step(row.colourDim == 0 ? -1 : +1);
        ClickNear(row.point);
        EXPECT_EQ(Text(D::IDC_CLICKX), row.x);
        EXPECT_EQ(Text(D::IDC_CLICKY), row.y);
        EXPECT_EQ(Text(D::IDC_CLICKZ), row.z);
        EXPECT_EQ(Text(D::IDC_CLICKCOL), row.col);
        EXPECT_EQ(Text(D::IDC_CLICKID), row.id);
        EXPECT_EQ(OnClickCombo()->currentIndex(), 1) << "show dim stays";
    }

    // Back to "ignore": the spin about X comes back, X, Y, Z are emptied.
    ChooseAction(0);
    EXPECT_EQ(m_dlg->m_rotation, int(RotationMode::AutoX));
    EXPECT_EQ(Graph().GetRotationMode(), RotationMode::AutoX);
    EXPECT_EQ(Text(D::IDC_CLICKX), "");
    EXPECT_EQ(Text(D::IDC_CLICKZ), "");
    // The ID is not emptied with the coordinates; it still names the last point clicked, index 0.
    EXPECT_EQ(Text(D::IDC_CLICKID), "1");
    Click(D::IDC_ROT_MOUSE);
}

TEST_F(SelectionPickTest, PickColTakesThePointsColourOnce)
{
    ChooseAction(2);
    ClickNear(1);
    EXPECT_EQ(m_dlg->m_selColour, PlotArrays::kDefaultColours[1]);
    EXPECT_EQ(m_dlg->m_selColourButton.m_clrFace, PlotArrays::kDefaultColours[1]);
    // One pick uses the action up and the list goes back to item 0. The rotation stays off,
    // though, unlike in the test before, where item 0 was chosen by hand and the spin came back.
    EXPECT_EQ(OnClickCombo()->currentIndex(), 0);
    EXPECT_EQ(m_dlg->m_rotation, 0);
    // Further clicks still pick, and the dialog ignores them.
    QSignalSpy clicked(&Graph(), &G::PointClicked);
    ClickNear(2);
    // The signal proves that the second click did hit a point, so the unchanged colour below is
    // the dialog's doing and not a missed click.
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(m_dlg->m_selColour, PlotArrays::kDefaultColours[1]);
}

TEST_F(SelectionPickTest, SwapColAskedYesAndNo)
{
    const COLORREF cyan = PlotArrays::kDefaultColours[2];
    struct Row {
        const char* name;
        MessageAnswer answer;
        std::vector<COLORREF> expected;
    };
    const COLORREF sel = RGB(1, 2, 3);
    const Row rows[] = {
        {"Yes",
         MessageAnswer::Yes,
         {PlotArrays::kDefaultColours[0], PlotArrays::kDefaultColours[1], sel, sel}},
        {"No",
         MessageAnswer::No,
         {PlotArrays::kDefaultColours[0], PlotArrays::kDefaultColours[1], cyan, cyan}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Open();
        ResetPlatform();
        m_dlg->m_selColour = sel;
        // The mask has one byte for each point; only index 3 is set. It takes the cyan of index 2,
        // so a click on index 2 must change both points on Yes and neither on No.
        m_dlg->m_data.ColourSelection(std::vector<std::uint8_t>{0, 0, 0, 1},
                                      cyan); // two points share the clicked colour
        // The colours were changed directly in the data, without the dialog, so the graph has to
        // be told here.
        Graph().PointsChanged();
        ChooseAction(3);
        // Queued before the click, because the question is asked while the click is being handled.
        P().answers.push_back(row.answer);
        ClickNear(2);
        ASSERT_EQ(P().messages.size(), 1u);
        EXPECT_EQ(P().messages[0].text, kSwapQuestion);
        EXPECT_EQ(P().messages[0].icon, MessageIcon::Question);
        EXPECT_EQ(P().messages[0].buttons, MessageButtons::YesNo);
        EXPECT_EQ(m_dlg->m_data.Colours(), row.expected);
        // The action is used up after No as well as after Yes.
        EXPECT_EQ(OnClickCombo()->currentIndex(), 0);
    }
}

// Going back to "ignore" normally restores the rotation, as the "show dim" test shows. While a
// selection is open it must not; the mode comes back only when the selection ends.
TEST_F(SelectionPickTest, ClickActionDuringASelectionLeavesItsRotation)
{
    Click(D::IDC_ROT_AUTOY);
    Click(D::IDC_MAKE);
    ChooseAction(1);
    ChooseAction(0);
    EXPECT_EQ(Graph().GetRotationMode(), RotationMode::None) << "a lasso drag must not turn the plot";
    Click(D::IDC_MAKE);
    ExpectSelectionOff(RotationMode::AutoY);
    Click(D::IDC_ROT_MOUSE);
}

TEST_F(SelectionPickTest, ClickWithNoPointDrawnChangesNothing)
{
    ChooseAction(1);
    Click(D::IDC_AUTOX);
    // The x values go from 0 to 1, so a lower limit of 5 leaves no point to draw. The automatic
    // scaling has to be off first, since the edit is writable only then.
    Type(D::IDC_MINX, "5");
    Leave();
    QSignalSpy clicked(&Graph(), &G::PointClicked);
    QTest::mouseClick(&Graph(), Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(Text(D::IDC_CLICKID), "");
    // An index from a stale click names no point now: nothing happens.
    m_dlg->OnPointClicked(99);
    EXPECT_EQ(Text(D::IDC_CLICKX), "");
}

} // namespace

namespace {

// The text of the context menu's action whose text starts with prefix, and
// whether it is enabled; empty when there is none.
std::pair<std::string, bool> MenuItem(CKordaneDlg& dlg, const std::string& prefix)
{
    // The menu is created without a parent, so the unique_ptr has to delete it. A new one is built
    // for each call and shows the captions and states of that moment.
    std::unique_ptr<QMenu> menu(dlg.CreateSystemMenu(nullptr));
    // rfind with position 0 can match only at the start of the text, so "&Undo" finds both the
    // plain caption and "&Undo swap col". The first match wins.
    for (QAction* action : menu->actions())
        if (action->text().toStdString().rfind(prefix, 0) == 0)
            return {action->text().toStdString(), action->isEnabled()};
    return {};
}

} // namespace

TEST_F(SelectionPickTest, EveryKindOfColourChangeIsUndoneAndRedoneByKeysAndMenu)
{
    const COLORREF sel = RGB(0x12, 0x34, 0x56);
    const std::vector<COLORREF> start(std::begin(PlotArrays::kDefaultColours),
                                      std::end(PlotArrays::kDefaultColours));
    struct Row {
        const char* name;
        std::function<void()> change;
        const char* undo; // the menu's caption
    };
    // Each change goes through the same controls a user has, since the history entry and its
    // caption are part of what is tested. The first two use the m_selColour set in the loop.
    const Row rows[] = {
        {"Colour sel",
         [this] {
             Click(D::IDC_MAKE);
             LassoRound(0, 3);
             Click(D::IDC_COLOURSEL);
         },
         "&Undo Colour sel"},
        {"swap col",
         [this] {
             ChooseAction(3);
             P().answers.push_back(MessageAnswer::Yes);
             ClickNear(2);
         },
         "&Undo swap col"},
        {"colour index", [this] { m_dlg->m_spinColour.Step(+1); }, "&Undo colour index"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Open();
        ResetPlatform();
        m_dlg->m_selColour = sel;
        // A newly opened dialog has no history, so the item is disabled and names no change.
        EXPECT_EQ(MenuItem(*m_dlg, "&Undo"), std::make_pair(std::string("&Undo"), false));
        row.change();
        const std::vector<COLORREF> changed = m_dlg->m_data.Colours();
        // Without a real change the undo checks below would pass even if undo did nothing.
        ASSERT_NE(changed, start);

        // The keys work at once, without the menu having been opened since.
        Leave(); // the Load button has the focus: the keys are the window's
        QTest::keyClick(m_dlg.get(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(m_dlg->m_data.Colours(), start);
        // Compares addresses, not values: after an undo the scene must still look at the dialog's
        // own colour array and not at a copy or at memory given up meanwhile.
        EXPECT_EQ(Graph().Scene().m_colours.data(), m_dlg->m_data.Colours().data());
        QTest::keyClick(m_dlg.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(m_dlg->m_data.Colours(), changed);
        EXPECT_EQ(MenuItem(*m_dlg, "&Undo"), std::make_pair(std::string(row.undo), true));
        EXPECT_EQ(MenuItem(*m_dlg, "&Redo"), std::make_pair(std::string("&Redo"), false));

        // The menu's items act on the colours too.
        m_dlg->OnUndo();
        EXPECT_EQ(m_dlg->m_data.Colours(), start);
        m_dlg->OnRedo();
        EXPECT_EQ(m_dlg->m_data.Colours(), changed);
        EXPECT_TRUE(P().messages.size() <= 1u); // only the swap question
    }
}

TEST_F(SelectionPickTest, UndoAndRedoOfTheColourIndexKeepColFieldLegendAndPointsTogether)
{
    m_dlg->OnShowColourLegend(true);
    const std::vector<COLORREF> start = m_dlg->m_data.Colours();
    // What the dialog must show for colour index c, whichever way it got there.
    auto expectIndex = [&](int c) {
        SCOPED_TRACE("colour index " + std::to_string(c));
        EXPECT_EQ(m_dlg->m_data.Chosen().colour, c);
        EXPECT_EQ(Text(D::IDC_DIMCOL), std::to_string(c));
        EXPECT_EQ(m_dlg->m_spinColour.GetPos(), c);
        // The expected legend is worked out anew from the table and the names, so a legend left
        // over from the index before is noticed.
        const ColourLegend legend = ColourLegend::Of(m_dlg->m_data.Table(), c, m_dlg->m_data.Names());
        EXPECT_EQ(Graph().Scene().m_legend.shown, legend.shown);
        EXPECT_EQ(Graph().Scene().m_legend.minText, legend.minText);
        EXPECT_EQ(Graph().Scene().m_legend.maxText, legend.maxText);
        // Index 0 has no dimension to compute colours from; it must bring back exactly the colours
        // the points had at the start.
        if (c == 0) {
            EXPECT_EQ(m_dlg->m_data.Colours(), start);
        } else {
            // FillColours writes one colour for each point through the bare pointer, so the vector
            // needs its full size beforehand.
            std::vector<COLORREF> expected(start.size());
            PlotArrays::FillColours(m_dlg->m_data.Table(), c, expected.data());
            EXPECT_EQ(m_dlg->m_data.Colours(), expected);
        }
    };
    for (int c = 1; c <= 3; ++c) {
        m_dlg->m_spinColour.Step(+1);
        expectIndex(c);
    }
    Leave(); // the keys are the window's
    // Three steps were made, from 0 to 3, so three undos show 2, 1 and 0, and the redos below go
    // up through 1, 2 and 3 again.
    for (int c = 2; c >= 0; --c) {
        QTest::keyClick(m_dlg.get(), Qt::Key_Z, Qt::ControlModifier);
        expectIndex(c);
    }
    for (int c = 1; c <= 3; ++c) {
        QTest::keyClick(m_dlg.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        expectIndex(c);
    }
    // A spin step after an undo goes on from the index shown.
    QTest::keyClick(m_dlg.get(), Qt::Key_Z, Qt::ControlModifier);
    expectIndex(2);
    // This would fail if undo changed only the colours: a spin still standing at 3 would step down
    // to 2 instead of 1.
    m_dlg->m_spinColour.Step(-1);
    expectIndex(1);
}

TEST_F(SelectionPickTest, ALoadStartsANewHistory)
{
    m_dlg->m_spinColour.Step(+1);
    ASSERT_TRUE(m_dlg->m_data.History().CanUndo());
    // Two lines with three numbers each give two points, where four were loaded before. Old
    // history entries would hold colours for a different number of points.
    P().clipboardIn = {ClipboardText::Status::Ok, "1 2 3\n4 5 6\n"};
    Click(D::IDC_PASTE);
    ASSERT_EQ(m_dlg->m_data.PointCount(), 2);
    EXPECT_FALSE(m_dlg->m_data.History().CanUndo());
    EXPECT_EQ(MenuItem(*m_dlg, "&Undo"), std::make_pair(std::string("&Undo"), false));
    const std::vector<COLORREF> loaded = m_dlg->m_data.Colours();
    Leave();
    // The key must do nothing now; colours from before the load may not come back.
    QTest::keyClick(m_dlg.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(m_dlg->m_data.Colours(), loaded);
}

TEST_F(SelectionPickTest, CtrlZInAnEditUndoesItsTypingNotTheColours)
{
    m_dlg->m_spinColour.Step(+1);
    const std::vector<COLORREF> coloured = m_dlg->m_data.Colours();
    Type(D::IDC_AUTOSPEED, "7");
    ASSERT_EQ(Text(D::IDC_AUTOSPEED), "7");
    // The key goes to the edit, not to the window as in the tests above. The edit has its own
    // undo, which brings back the "1" that the typing replaced, and the colour step stays in the
    // history.
    QTest::keyClick(Edit(D::IDC_AUTOSPEED), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(D::IDC_AUTOSPEED), "1");
    EXPECT_EQ(m_dlg->m_data.Colours(), coloured);
    EXPECT_TRUE(m_dlg->m_data.History().CanUndo());
}
