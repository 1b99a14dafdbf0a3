/*
 * Checks the main dialog's data controls against the graph, from opening to closing. The tests act
 * on a shown window by clicks, keys, spin steps or direct calls, then compare the holders of one
 * state, which must agree: the dialog's member, what the control shows, and the graph's scene. An
 * edit hands its value on when it loses the focus, so tests type first and then leave. Bad input
 * must give a message, keep the focus and change nothing; closing makes the same check and
 * releases the data only once it passes.
 */
#include "KordaneDlgFixture.h"

#include "app/DialogTemplates.h"
#include "data/PlotArrays.h"
#include "platform/DialogText.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QSignalSpy>

#include <functional>

namespace {

using D = CKordaneDlg;

// Gives the text a range edit should show for a limit. The expected text is made from the scene's
// own number, so the tests hold whatever limits autoscaling picks.
std::string Num(float value)
{
    return DialogText::FormatNumber(value, 6);
}

TEST_F(KordaneDlgFixture, OpensWithInitialValuesAndDefaultData)
{
    Open();
    const CKordaneDlg& d = *m_dlg;
    EXPECT_EQ(d.m_pointSize, 5);
    EXPECT_EQ(d.m_backColour, 0x000000u);
    // A COLORREF keeps red in its lowest byte, so this is pure red, not blue.
    EXPECT_EQ(d.m_selColour, 0x0000FFu);
    EXPECT_EQ(d.m_projection, 0);
    EXPECT_EQ(d.m_rotation, 1);
    EXPECT_FLOAT_EQ(d.m_autoSpeed, 1.0f);
    EXPECT_EQ(d.m_onClick, 0);
    EXPECT_TRUE(d.m_autoX && d.m_autoY && d.m_autoZ);
    EXPECT_TRUE(d.m_layoutReady);
    EXPECT_FALSE(d.m_graph->IsSelectionOpen());
    EXPECT_EQ(d.m_autoProxy, nullptr);

    // The default table, its display arrays and the spins.
    EXPECT_EQ(d.m_data.Table().dimCount, 3);
    EXPECT_EQ(d.m_data.Table().pointCount, 4);
    ASSERT_EQ(d.m_data.Points().size(), 4u);
    const float expected[4][3] = {{0, 0, 0}, {1, 1, 1}, {0.5f, 1, 0}, {0.5f, 0.5f, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(d.m_data.Points()[i].x, expected[i][0]);
        EXPECT_FLOAT_EQ(d.m_data.Points()[i].y, expected[i][1]);
        EXPECT_FLOAT_EQ(d.m_data.Points()[i].z, expected[i][2]);
        EXPECT_EQ(d.m_data.Colours()[i], PlotArrays::kDefaultColours[i]);
    }
    EXPECT_EQ(m_dlg->m_spinX.GetPos(), 1);
    EXPECT_EQ(m_dlg->m_spinY.GetPos(), 2);
    EXPECT_EQ(m_dlg->m_spinZ.GetPos(), 3);
    EXPECT_EQ(m_dlg->m_spinColour.GetPos(), 0);

    // The graph got the arrays and the dialog's settings.
    EXPECT_EQ(int(Graph().Scene().PointCount()), 4);
    // The scene looks at the dialog's own arrays and holds no copy, as the equal data pointers
    // below confirm. So whoever replaces or frees the arrays must give the graph new views as
    // well.
    EXPECT_TRUE(Graph().Scene().m_points.SameView(d.m_data.Points()));
    EXPECT_EQ(Graph().Scene().m_colours.data(), d.m_data.Colours().data());
    EXPECT_FLOAT_EQ(Graph().Scene().m_fPointSize, 5.0f);
    EXPECT_EQ(Graph().GetRotationMode(), RotationMode::Mouse);
    EXPECT_EQ(Graph().Scene().m_bPerspective, 0);
    EXPECT_FLOAT_EQ(Graph().AutoStep(), -3.0f); // the graph's own until the speed edit is left

    // What the controls show.
    struct Shown {
        int id;
        std::string text;
    };
    const Shown shown[] = {
        {D::IDC_NUMPOINTS, "4"},
        {D::IDC_NUMDIM, "3"},
        {D::IDC_POINTSIZE, "5"},
        {D::IDC_AUTOSPEED, "1"},
        {D::IDC_DIMX, "1"},
        {D::IDC_DIMY, "2"},
        {D::IDC_DIMZ, "3"},
        {D::IDC_DIMCOL, "0"},
        {D::IDC_MINX, Num(Graph().Scene().m_fMinX)},
        {D::IDC_MAXX, Num(Graph().Scene().m_fMaxX)},
        {D::IDC_MINY, Num(Graph().Scene().m_fMinY)},
        {D::IDC_MAXY, Num(Graph().Scene().m_fMaxY)},
        {D::IDC_MINZ, Num(Graph().Scene().m_fMinZ)},
        {D::IDC_MAXZ, Num(Graph().Scene().m_fMaxZ)},
    };
    for (const Shown& row : shown) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(Text(row.id), row.text);
    }
    // All three axes start on autoscale, so their limits are computed: the edits show them but
    // take no typing.
    for (int id : {D::IDC_MINX, D::IDC_MAXX, D::IDC_MINY, D::IDC_MAXY, D::IDC_MINZ, D::IDC_MAXZ}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(Edit(id)->isReadOnly());
    }
    for (int id : {D::IDC_ORTHO, D::IDC_AUTOX, D::IDC_AUTOY, D::IDC_AUTOZ, D::IDC_ROT_MOUSE}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(qobject_cast<QAbstractButton*>(Item(id))->isChecked());
    }
    EXPECT_EQ(qobject_cast<QComboBox*>(Item(D::IDC_ONCLICK))->currentIndex(), 0);
    EXPECT_EQ(m_dlg->m_backColourButton.m_clrFace, 0x000000u);
    EXPECT_EQ(m_dlg->m_selColourButton.m_clrFace, 0x0000FFu);
    EXPECT_TRUE(P().messages.empty());
}

TEST_F(KordaneDlgFixture, ControlsSitAtTheTemplateRectanglesInPixels)
{
    Open();
    // The template measures in dialog units, which follow the font; MapDialogRect turns them into
    // pixels, so expected places are always computed through it and never written as pixel
    // numbers.
    const CDialogTemplate& t = DialogTemplates::MainDialog();
    // Start-up grows the template's window by one pixel on every side.
    EXPECT_EQ(m_dlg->size(), m_dlg->MapDialogRect(QRect(0, 0, t.width, t.height)).size() + QSize(2, 2));
    int checked = 0;
    for (std::size_t i = 0; i < t.controls.size(); ++i) {
        const ControlSpec& spec = t.controls[i];
        // Labels share this one id, so a lookup by id could not tell them apart.
        if (spec.id == IDC_STATIC)
            continue;
        SCOPED_TRACE(spec.id);
        QWidget* w = Item(spec.id);
        ASSERT_NE(w, nullptr);
        const QRect expected = m_dlg->MapDialogRect(QRect(spec.x, spec.y, spec.w, spec.h));
        // An edit and its arrows are linked only by order: the arrows come directly after their
        // buddy in the template. Moving a control between the two would break the pair, both here
        // and in the look back at i - 1 below.
        const bool isBuddy = i + 1 < t.controls.size() && t.controls[i + 1].kind == ControlKind::UpDown;
        if (spec.kind == ControlKind::UpDown) {
            // The arrows take the buddy's right edge.
            const ControlSpec& buddy = t.controls[i - 1];
            const QRect b = m_dlg->MapDialogRect(QRect(buddy.x, buddy.y, buddy.w, buddy.h));
            EXPECT_EQ(w->geometry().right(), b.right());
        } else if (isBuddy) {
            // The arrows take part of the buddy's width, so only its corner can match the
            // template.
            EXPECT_EQ(w->geometry().topLeft(), expected.topLeft());
        } else if (spec.kind == ControlKind::DropDownList) {
            // The template's height is the open list's.
            EXPECT_EQ(w->geometry().topLeft(), expected.topLeft());
            EXPECT_EQ(w->width(), expected.width());
        } else {
            EXPECT_EQ(w->geometry(), expected);
        }
        // isHidden() tells whether the control itself was hidden, and must match the style flag in
        // the template.
        EXPECT_EQ(w->isHidden(), (spec.style & CS_HIDDEN) != 0);
        ++checked;
    }
    // Keeps the loop from passing by skipping nearly everything.
    EXPECT_GT(checked, 50);
    // The graph covers the placeholder's corner.
    EXPECT_EQ(Graph().geometry().topLeft(), m_dlg->MapDialogRect(QRect(117, 64, 1, 1)).topLeft());
}

TEST_F(KordaneDlgFixture, ScreenReadersHearRadioButtonsAndTheEditsLabels)
{
    Open();
    struct Row {
        int id;
        QAccessible::Role role;
        const char* name;
    };
    // An edit has no caption of its own, so its name has to come from the label that belongs to
    // it. Names may repeat: X stands here for the autoscale box, the dimension edit and the
    // clicked point's edit, and only the role or the place in the dialog tells them apart.
    const Row rows[] = {
        {D::IDC_ORTHO, QAccessible::RadioButton, "Ortho"},
        {D::IDC_PERSPECTIVE, QAccessible::RadioButton, "Perspctv"},
        {D::IDC_ROT_NONE, QAccessible::RadioButton, "None"},
        {D::IDC_ROT_MOUSE, QAccessible::RadioButton, "Mouse"},
        {D::IDC_ROT_AUTOY, QAccessible::RadioButton, "Auto Y"},
        {D::IDC_ROT_AUTOX, QAccessible::RadioButton, "Auto X"},
        {D::IDC_AUTOX, QAccessible::CheckBox, "X"},
        {D::IDC_POINTSIZE, QAccessible::EditableText, "Point size"},
        {D::IDC_MINX, QAccessible::EditableText, "X Min"},
        {D::IDC_MAXX, QAccessible::EditableText, "X Max"},
        {D::IDC_MINY, QAccessible::EditableText, "Y Min"},
        {D::IDC_MAXY, QAccessible::EditableText, "Y Max"},
        {D::IDC_MINZ, QAccessible::EditableText, "Z Min"},
        {D::IDC_MAXZ, QAccessible::EditableText, "Z Max"},
        {D::IDC_AUTOSPEED, QAccessible::EditableText, "Auto speed"},
        {D::IDC_DIMX, QAccessible::EditableText, "X"},
        {D::IDC_DIMY, QAccessible::EditableText, "Y"},
        {D::IDC_DIMZ, QAccessible::EditableText, "Z"},
        {D::IDC_DIMCOL, QAccessible::EditableText, "Col"},
        {D::IDC_NUMPOINTS, QAccessible::EditableText, "Num points"},
        {D::IDC_NUMDIM, QAccessible::EditableText, "Num dim"},
        {D::IDC_CLICKX, QAccessible::EditableText, "X"},
        {D::IDC_CLICKY, QAccessible::EditableText, "Y"},
        {D::IDC_CLICKZ, QAccessible::EditableText, "Z"},
        {D::IDC_CLICKCOL, QAccessible::EditableText, "Col"},
        {D::IDC_CLICKID, QAccessible::EditableText, "id"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Asks for the same interface that a screen reader is given, so role and name are checked
        // as they are announced.
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(Item(row.id));
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), row.role);
        EXPECT_EQ(face->text(QAccessible::Name).toStdString(), row.name);
    }
    // Each group stays exclusive on its own: a projection click leaves the
    // rotation choice, and a checked radio clicked again stays checked.
    auto checked = [&](int id) { return qobject_cast<QAbstractButton*>(Item(id))->isChecked(); };
    Click(D::IDC_PERSPECTIVE);
    EXPECT_TRUE(checked(D::IDC_PERSPECTIVE));
    EXPECT_FALSE(checked(D::IDC_ORTHO));
    EXPECT_TRUE(checked(D::IDC_ROT_MOUSE));
    Click(D::IDC_PERSPECTIVE);
    EXPECT_TRUE(checked(D::IDC_PERSPECTIVE));
    Click(D::IDC_ROT_NONE);
    EXPECT_TRUE(checked(D::IDC_ROT_NONE));
    EXPECT_FALSE(checked(D::IDC_ROT_MOUSE));
    EXPECT_TRUE(checked(D::IDC_PERSPECTIVE));
    // Each member holds the index of the checked button within its group: Perspctv is 1 after
    // Ortho at 0, and None is 0 where Mouse, the choice at start, was 1.
    EXPECT_EQ(m_dlg->m_projection, 1);
    EXPECT_EQ(m_dlg->m_rotation, 0);
}

TEST_F(KordaneDlgFixture, OnSizeFillsToTenPixelsShortOfTheEdges)
{
    Open();
    // The placeholder's corner anchors the graph: only width and height follow the window, never
    // the position.
    const QPoint corner = Item(D::IDC_GRAPH_PLACEHOLDER)->geometry().topLeft();
    struct Row {
        int cx, cy, w, h;
    };
    // Each side is the window's size less 10 less the corner, cut off at 0. In the third row the
    // width comes to 11 - 10 = 1, while the height comes to 9 - 10 = -1 and becomes 0.
    const Row rows[] = {
        {800, 600, 800 - 10 - corner.x(), 600 - 10 - corner.y()},
        {corner.x() + 10, corner.y() + 10, 0, 0},
        {corner.x() + 11, corner.y() + 9, 1, 0},
        {40, 30, 0, 0},
        {0, 0, 0, 0},
        {20000, 15000, 20000 - 10 - corner.x(), 15000 - 10 - corner.y()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.cx) + "x" + std::to_string(row.cy));
        // Called directly, so sizes that no screen could show, such as 20000 by 15000, can be
        // tried without resizing the window.
        m_dlg->OnSize(row.cx, row.cy);
        EXPECT_EQ(Graph().geometry(), QRect(corner.x(), corner.y(), row.w, row.h));
    }
    // A real resize of the window lays the graph out as well.
    m_dlg->resize(900, 700);
    // The layout follows the resize event, so pending events are handled before the result is
    // read.
    QApplication::processEvents();
    EXPECT_EQ(Graph().geometry(), QRect(corner, QSize(900 - 10 - corner.x(), 700 - 10 - corner.y())));
    // Smaller than the placeholder's corner in both directions, so nothing is left for the graph.
    m_dlg->resize(60, 40);
    QApplication::processEvents();
    EXPECT_EQ(Graph().size(), QSize(0, 0));
}

// Each row drives one control and checks what reached the graph.
struct HandlerRow {
    const char* name;
    // Gets the fixture as an argument, so the rows can be built before a dialog exists and capture
    // nothing that a later Open() would replace.
    std::function<void(KordaneDlgFixture&)> act;
    std::function<void(KordaneDlgFixture&)> check;
};

TEST_F(KordaneDlgFixture, EachControlReachesItsGraphMember)
{
    const std::vector<HandlerRow> rows = {
        {"Front", [](KordaneDlgFixture& f) { f.Click(D::IDC_VIEW_FRONT); },
         [](KordaneDlgFixture& f) {
             EXPECT_EQ(f.Graph().Scene().m_fAngleX, 0.0f);
             EXPECT_EQ(f.Graph().Scene().m_fAngleY, 0.0f);
         }},
        {"Side", [](KordaneDlgFixture& f) { f.Click(D::IDC_VIEW_SIDE); },
         [](KordaneDlgFixture& f) {
             EXPECT_EQ(f.Graph().Scene().m_fAngleX, 0.0f);
             EXPECT_EQ(f.Graph().Scene().m_fAngleY, -90.0f);
         }},
        {"Top", [](KordaneDlgFixture& f) { f.Click(D::IDC_VIEW_TOP); },
         [](KordaneDlgFixture& f) {
             EXPECT_EQ(f.Graph().Scene().m_fAngleX, 90.0f);
             EXPECT_EQ(f.Graph().Scene().m_fAngleY, 0.0f);
         }},
        {"Default after Top",
         [](KordaneDlgFixture& f) {
             // Top first moves both angles off the default, to 90 and 0, so a Default button that
             // did nothing could not pass.
             f.Click(D::IDC_VIEW_TOP);
             f.Click(D::IDC_VIEW_DEFAULT);
         },
         [](KordaneDlgFixture& f) {
             EXPECT_EQ(f.Graph().Scene().m_fAngleX, 10.0f);
             EXPECT_EQ(f.Graph().Scene().m_fAngleY, -15.0f);
         }},
        {"Top while Auto Y keeps spinning",
         [](KordaneDlgFixture& f) {
             f.Click(D::IDC_ROT_AUTOY);
             f.Click(D::IDC_VIEW_TOP);
         },
         [](KordaneDlgFixture& f) {
             EXPECT_EQ(f.Graph().GetRotationMode(), RotationMode::AutoY);
             // Only the X angle is compared: Auto Y goes on changing the Y angle with time, so its
             // value at this moment isn't fixed.
             EXPECT_EQ(f.Graph().Scene().m_fAngleX, 90.0f);
         }},
        {"Perspctv", [](KordaneDlgFixture& f) { f.Click(D::IDC_PERSPECTIVE); },
         [](KordaneDlgFixture& f) {
             EXPECT_EQ(f.Graph().Scene().m_bPerspective, 1);
             EXPECT_EQ(f.m_dlg->m_projection, 1);
         }},
        {"Ortho after Perspctv",
         [](KordaneDlgFixture& f) {
             f.Click(D::IDC_PERSPECTIVE);
             f.Click(D::IDC_ORTHO);
         },
         [](KordaneDlgFixture& f) { EXPECT_EQ(f.Graph().Scene().m_bPerspective, 0); }},
        {"None", [](KordaneDlgFixture& f) { f.Click(D::IDC_ROT_NONE); },
         [](KordaneDlgFixture& f) {
             EXPECT_EQ(f.Graph().GetRotationMode(), RotationMode::None);
             // Turning rotation off also switches the click action to entry 1, in the member and
             // in the list alike. Going back to a rotating mode resets it to 0, as the rows for
             // Auto Y and Mouse check after choosing None first.
             EXPECT_EQ(f.m_dlg->m_onClick, 1);
             EXPECT_EQ(qobject_cast<QComboBox*>(f.Item(D::IDC_ONCLICK))->currentIndex(), 1);
         }},
        {"Auto Y",
         [](KordaneDlgFixture& f) {
             f.Click(D::IDC_ROT_NONE);
             f.Click(D::IDC_ROT_AUTOY);
         },
         [](KordaneDlgFixture& f) {
             EXPECT_EQ(f.Graph().GetRotationMode(), RotationMode::AutoY);
             // A running spin timer has an id other than 0; without the timer the mode would be
             // set but nothing would turn.
             EXPECT_NE(f.Graph().SpinTimer(), 0);
             EXPECT_EQ(f.m_dlg->m_onClick, 0);
         }},
        {"Auto X", [](KordaneDlgFixture& f) { f.Click(D::IDC_ROT_AUTOX); },
         [](KordaneDlgFixture& f) {
             EXPECT_EQ(f.Graph().GetRotationMode(), RotationMode::AutoX);
             EXPECT_EQ(f.m_dlg->m_rotation, 3);
         }},
        {"Mouse empties the clicked point",
         [](KordaneDlgFixture& f) {
             // Mouse is already the mode at start, so None is chosen first to make the later click
             // on Mouse a real change.
             f.Click(D::IDC_ROT_NONE);
             for (int id : {D::IDC_CLICKX, D::IDC_CLICKY, D::IDC_CLICKZ})
                 f.m_dlg->SetDlgItemText(id, "0.5");
             f.Click(D::IDC_ROT_MOUSE);
         },
         [](KordaneDlgFixture& f) {
             EXPECT_EQ(f.Graph().GetRotationMode(), RotationMode::Mouse);
             EXPECT_EQ(f.m_dlg->m_onClick, 0);
             for (int id : {D::IDC_CLICKX, D::IDC_CLICKY, D::IDC_CLICKZ})
                 EXPECT_EQ(f.Text(id), "");
         }},
        {"Point size 7",
         [](KordaneDlgFixture& f) {
             f.Type(D::IDC_POINTSIZE, "7");
             f.Leave();
         },
         [](KordaneDlgFixture& f) { EXPECT_EQ(f.Graph().Scene().m_fPointSize, 7.0f); }},
        {"Point size 0 accepted",
         [](KordaneDlgFixture& f) {
             // The lowest size the edit accepts; its range is 0 to 9.
             f.Type(D::IDC_POINTSIZE, "0");
             f.Leave();
         },
         [](KordaneDlgFixture& f) { EXPECT_EQ(f.Graph().Scene().m_fPointSize, 0.0f); }},
        {"Auto speed 30",
         [](KordaneDlgFixture& f) {
             // The highest speed accepted. The graph takes the speed negated, so 30 becomes a step
             // of -30.
             f.Type(D::IDC_AUTOSPEED, "30");
             f.Leave();
         },
         [](KordaneDlgFixture& f) { EXPECT_EQ(f.Graph().AutoStep(), -30.0f); }},
        {"Auto speed left unchanged takes the shown 1",
         [](KordaneDlgFixture& f) {
             // Nothing is typed, the focus just passes through. Leaving the edit still sends the
             // shown 1, which replaces the graph's own first step of -3 by -1.
             f.Edit(D::IDC_AUTOSPEED)->setFocus();
             f.Leave();
         },
         [](KordaneDlgFixture& f) { EXPECT_EQ(f.Graph().AutoStep(), -1.0f); }},
        {"Unticking X unlocks its edits and keeps the range",
         [](KordaneDlgFixture& f) { f.Click(D::IDC_AUTOX); },
         [](KordaneDlgFixture& f) {
             EXPECT_EQ(f.Graph().Scene().m_bAutoX, AxisScaling::Fixed);
             EXPECT_FALSE(f.Edit(D::IDC_MINX)->isReadOnly());
             EXPECT_FALSE(f.Edit(D::IDC_MAXX)->isReadOnly());
             // Unticking X must leave the other axes locked.
             EXPECT_TRUE(f.Edit(D::IDC_MINY)->isReadOnly());
             EXPECT_EQ(f.Graph().Scene().m_fMaxX, f.m_dlg->m_maxX);
         }},
        {"Typed X min goes to the graph",
         [](KordaneDlgFixture& f) {
             // The box has to be unticked first: while X autoscales its edits are read-only and
             // would ignore the keys. The rows that type a limit for Y or Z do the same.
             f.Click(D::IDC_AUTOX);
             f.Type(D::IDC_MINX, "-5");
             f.Leave();
         },
         [](KordaneDlgFixture& f) { EXPECT_EQ(f.Graph().Scene().m_fMinX, -5.0f); }},
        {"Min above max is taken unchanged",
         [](KordaneDlgFixture& f) {
             f.Click(D::IDC_AUTOY);
             f.Type(D::IDC_MINY, "7.25");
             f.Leave();
         },
         [](KordaneDlgFixture& f) {
             // 7.25 has an exact binary form, so plain equality is enough. The limits are neither
             // swapped nor refused, and the axis is left with its minimum above its maximum.
             EXPECT_EQ(f.Graph().Scene().m_fMinY, 7.25f);
             EXPECT_LT(f.Graph().Scene().m_fMaxY, f.Graph().Scene().m_fMinY);
             EXPECT_TRUE(f.P().messages.empty());
         }},
        {"Typed Z max goes to the graph",
         [](KordaneDlgFixture& f) {
             f.Click(D::IDC_AUTOZ);
             // Exponent notation is taken as well: 1e3 arrives as 1000.
             f.Type(D::IDC_MAXZ, "1e3");
             f.Leave();
         },
         [](KordaneDlgFixture& f) { EXPECT_EQ(f.Graph().Scene().m_fMaxZ, 1000.0f); }},
        {"Ticking Z again recomputes it and locks",
         [](KordaneDlgFixture& f) {
             f.Click(D::IDC_AUTOZ);
             f.Type(D::IDC_MAXZ, "1e3");
             f.Leave();
             f.Click(D::IDC_AUTOZ);
         },
         [](KordaneDlgFixture& f) {
             // The typed limit of 1000 is given up for one computed from the data, and the edit's
             // text follows it.
             EXPECT_LT(f.Graph().Scene().m_fMaxZ, 1000.0f);
             EXPECT_TRUE(f.Edit(D::IDC_MAXZ)->isReadOnly());
             EXPECT_EQ(f.Text(D::IDC_MAXZ), Num(f.Graph().Scene().m_fMaxZ));
         }},
        {"Back col takes the chosen colour",
         [](KordaneDlgFixture& f) {
             // Set to something other than black, so that the initial 0 checked below shows that
             // the colour dialog isn't opened with the current colour.
             f.m_dlg->m_backColour = 0x123456;
             f.P().colours.push_back(COLORREF(0x336699));
             f.Click(D::IDC_BACKCOL);
         },
         [](KordaneDlgFixture& f) {
             EXPECT_EQ(f.Graph().Scene().m_crBackground, 0x336699u);
             EXPECT_EQ(f.m_dlg->m_backColourButton.m_clrFace, 0x336699u);
             ASSERT_EQ(f.P().colourDialogInitials.size(), 1u);
             EXPECT_EQ(f.P().colourDialogInitials[0], 0u); // no colour preset
         }},
        {"Back col cancelled changes nothing", [](KordaneDlgFixture& f) { f.Click(D::IDC_BACKCOL); },
         [](KordaneDlgFixture& f) {
             // No colour was queued, which the scripted platform answers as a cancelled dialog, so
             // the black from the start stays. The cancelled Load in the last row works the same
             // way, with no file queued.
             EXPECT_EQ(f.Graph().Scene().m_crBackground, 0u);
             EXPECT_EQ(f.m_dlg->m_backColour, 0u);
         }},
        {"X spin to dimension 2 keeps colours",
         [](KordaneDlgFixture& f) {
             // Gives the first point a colour of its own. Changing an axis dimension has to
             // rebuild the positions without touching the colours, so this one must still be there
             // afterwards.
             f.m_dlg->m_data.ColourSelection(std::vector<std::uint8_t>{1}, 0x00ABCDEF);
             f.m_dlg->m_spinX.Step(+1);
         },
         [](KordaneDlgFixture& f) {
             EXPECT_EQ(f.m_dlg->m_spinX.GetPos(), 2);
             // The third default point is (0.5, 1, 0). With X showing dimension 2 its x goes from
             // 0.5 to 1.
             EXPECT_EQ(f.m_dlg->m_data.Points()[2].x, 1.0f); // point 3, dimension 2
             EXPECT_EQ(f.m_dlg->m_data.Colours()[0], 0x00ABCDEFu);
             EXPECT_EQ(f.Text(D::IDC_DIMX), "2");
         }},
        {"Colour spin to 1 colours blue to white, back to 0 red",
         [](KordaneDlgFixture& f) { f.m_dlg->m_spinColour.Step(+1); },
         [](KordaneDlgFixture& f) {
             // In dimension 1 the first point has the lowest value, 0, and turns blue; the second
             // has the highest, 1, and turns white.
             EXPECT_EQ(f.m_dlg->m_data.Colours()[0], RGB(0, 0, 255));
             EXPECT_EQ(f.m_dlg->m_data.Colours()[1], RGB(255, 255, 255));
             // Position 0 stands for no colour dimension, so all points get the same red.
             f.m_dlg->m_spinColour.Step(-1);
             for (COLORREF c : f.m_dlg->m_data.Colours())
                 EXPECT_EQ(c, RGB(255, 0, 0));
         }},
        {"Load reads the chosen file",
         [](KordaneDlgFixture& f) {
             // The path must be queued before the click, because the file dialog is answered while
             // the click is being handled.
             f.P().openFiles.push_back(f.WriteFile("two.txt", "x y z\n1.5, 2, -3e-1\n0.25 4 7\n"));
             f.Click(D::IDC_LOAD);
         },
         [](KordaneDlgFixture& f) {
             EXPECT_EQ(f.m_dlg->m_data.Table().pointCount, 2);
             EXPECT_EQ(int(f.Graph().Scene().PointCount()), 2);
             EXPECT_EQ(f.Text(D::IDC_NUMPOINTS), "2");
             // Compared with a tolerance, since -0.3 has no exact binary form, unlike the other
             // values in the file.
             EXPECT_FLOAT_EQ(f.m_dlg->m_data.Points()[0].z, -0.3f);
             EXPECT_TRUE(f.P().messages.empty());
         }},
        {"Load cancelled keeps the data", [](KordaneDlgFixture& f) { f.Click(D::IDC_LOAD); },
         [](KordaneDlgFixture& f) { EXPECT_EQ(f.m_dlg->m_data.Table().pointCount, 4); }},
    };
    for (const HandlerRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets an empty script and a new dialog, so no row depends on another and their
        // order is free.
        ResetPlatform();
        Open();
        row.act(*this);
        row.check(*this);
    }
}

TEST_F(KordaneDlgFixture, BadInputShowsOneMessageAndKeepsTheFocus)
{
    struct Row {
        const char* name;
        // The range edits are read-only while their axis autoscales, so bad text can only get in
        // after unticking; the other edits need no such step.
        int untick; // autoscale box to untick first, or 0
        int id;
        const char* text;
        const char* message;
    };
    // The numbers out of range lie just beyond the limits: 10 against 9, and 0.05 and 31 against
    // 0.1 and 30. The C library's number parsing takes nan and inf, yet the edits must refuse them
    // as not being numbers. A comma is no decimal point here, so 1,5 is refused whole instead of
    // being read as 1.
    const Row rows[] = {
        {"letters in a range edit", D::IDC_AUTOX, D::IDC_MINX, "abc", "Please enter a number."},
        {"nan in a range edit", D::IDC_AUTOY, D::IDC_MAXY, "nan", "Please enter a number."},
        {"inf in a range edit", D::IDC_AUTOZ, D::IDC_MINZ, "inf", "Please enter a number."},
        {"decimal comma", D::IDC_AUTOX, D::IDC_MAXX, "1,5", "Please enter a number."},
        {"point size 10", 0, D::IDC_POINTSIZE, "10", "Please enter an integer between 0 and 9."},
        {"point size letters", 0, D::IDC_POINTSIZE, "x", "Please enter an integer."},
        {"speed 0.05", 0, D::IDC_AUTOSPEED, "0.05", "Please enter a number between 0.1 and 30."},
        {"speed 31", 0, D::IDC_AUTOSPEED, "31", "Please enter a number between 0.1 and 30."},
        {"speed nan", 0, D::IDC_AUTOSPEED, "nan", "Please enter a number."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Open();
        if (row.untick)
            Click(row.untick);
        // Cleared after opening and unticking, so only messages caused by the bad text are
        // counted.
        ResetPlatform();
        // Kept from before the typing, to show that refused input left the graph as it was.
        const float step = Graph().AutoStep(), size = Graph().Scene().m_fPointSize;
        const float minX = Graph().Scene().m_fMinX;
        Type(row.id, row.text);
        Leave();
        // Lets queued focus changes take effect, so the focus read below is the final one.
        QApplication::processEvents();
        // The whole list is compared, so a second message, such as one set off by the focus going
        // back, would fail the test.
        EXPECT_EQ(P().MessageTexts(), std::vector<std::string>{row.message});
        EXPECT_EQ(QApplication::focusWidget(), Item(row.id));
        EXPECT_EQ(Graph().AutoStep(), step);
        EXPECT_EQ(Graph().Scene().m_fPointSize, size);
        EXPECT_EQ(Graph().Scene().m_fMinX, minX);
        EXPECT_EQ(m_dlg->m_data.Points().size(), 4u);
        EXPECT_TRUE(m_dlg->isVisible());
    }
}

TEST_F(KordaneDlgFixture, CountsAreShownButNeverReadBack)
{
    Open();
    m_dlg->SetDlgItemText(D::IDC_NUMPOINTS, "999");
    m_dlg->SetDlgItemText(D::IDC_NUMDIM, "77");
    // UpdateData(true) moves the controls' contents into the members. It succeeds here, yet the
    // counts stay at 4 and 3: they describe the table, and a count taken from the screen would no
    // longer fit the stored columns.
    EXPECT_TRUE(m_dlg->UpdateData(true));
    EXPECT_EQ(m_dlg->m_data.Table().pointCount, 4);
    EXPECT_EQ(m_dlg->m_data.Table().dimCount, 3);
    // A failing exchange with the focus in a range edit leaves them alone too.
    Click(D::IDC_AUTOX);
    Type(D::IDC_MINX, "zz");
    Leave();
    EXPECT_EQ(m_dlg->m_data.Table().pointCount, 4);
    // Checked on the columns themselves and not only on the stored count, so the two are known to
    // agree.
    EXPECT_EQ(m_dlg->m_data.Table().columns.size(), 3u);
}

TEST_F(KordaneDlgFixture, ClosingWithABadEditStaysOpen)
{
    Open();
    // Watches for the signal QDialog sends when it ends, which tells a real close from a window
    // that is merely hidden.
    QSignalSpy finished(m_dlg.get(), &QDialog::finished);
    Click(D::IDC_AUTOX);
    Type(D::IDC_MAXX, "1..2");
    ResetPlatform();
    m_dlg->SendCommand(IDOK);
    // Asks for at least one message, not exactly one; the text of the last is what counts here.
    EXPECT_FALSE(P().messages.empty());
    EXPECT_EQ(P().messages.back().text, "Please enter a number.");
    EXPECT_TRUE(m_dlg->isVisible());
    EXPECT_EQ(finished.count(), 0);
    // The data must survive a refused close, since the dialog stays in use and the graph goes on
    // drawing from it.
    EXPECT_EQ(m_dlg->m_data.Points().size(), 4u);
    EXPECT_EQ(int(Graph().Scene().PointCount()), 4);
    EXPECT_EQ(QApplication::focusWidget(), Item(D::IDC_MAXX));

    // Corrected, Enter (the Close button's key) ends the dialog and releases the data.
    Edit(D::IDC_MAXX)->setText("2");
    QTest::keyClick(Edit(D::IDC_MAXX), Qt::Key_Return);
    // Asserted, because the next line reads the first signal's argument and needs it to exist.
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), IDOK);
    EXPECT_TRUE(m_dlg->m_data.Points().empty());
    EXPECT_TRUE(m_dlg->m_data.Table().columns.empty());
    // The scene was looking into the arrays that have just been released. Its count must drop to 0
    // and its pointer to null, or the next paint would read freed memory.
    EXPECT_EQ(int(Graph().Scene().PointCount()), 0);
    EXPECT_EQ(Graph().Scene().m_points.x.data(), nullptr);
}

TEST_F(KordaneDlgFixture, EnterEscAndCloseBoxAllClose)
{
    struct Row {
        const char* name;
        std::function<void(KordaneDlgFixture&)> act;
    };
    const Row rows[] = {
        {"Enter in an edit",
         [](KordaneDlgFixture& f) {
             f.Edit(D::IDC_POINTSIZE)->setFocus();
             QTest::keyClick(f.Edit(D::IDC_POINTSIZE), Qt::Key_Return);
         }},
        {"Esc",
         [](KordaneDlgFixture& f) {
             f.Edit(D::IDC_POINTSIZE)->setFocus();
             QTest::keyClick(f.Edit(D::IDC_POINTSIZE), Qt::Key_Escape);
         }},
        {"close box", [](KordaneDlgFixture& f) { f.m_dlg->close(); }},
        {"Close button", [](KordaneDlgFixture& f) { f.Click(IDOK); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Open();
        // Made after Open(), which replaces the dialog; a spy on the earlier one would see
        // nothing.
        QSignalSpy finished(m_dlg.get(), &QDialog::finished);
        row.act(*this);
        // Exactly one signal: no way of closing may end the dialog twice.
        EXPECT_EQ(finished.count(), 1);
        EXPECT_FALSE(m_dlg->isVisible());
        // The dialog object outlives its window because the fixture owns it, so its members can
        // still be read after the close.
        EXPECT_TRUE(m_dlg->m_data.Points().empty());
    }
}

TEST_F(KordaneDlgFixture, EscWithALetterInARangeEditShowsTheMessageAndStays)
{
    Open();
    Click(D::IDC_AUTOY);
    Type(D::IDC_MINY, "q");
    // Cleared after the typing, so the single message below belongs to the Esc key.
    ResetPlatform();
    QSignalSpy finished(m_dlg.get(), &QDialog::finished);
    QTest::keyClick(Edit(D::IDC_MINY), Qt::Key_Escape);
    EXPECT_EQ(P().MessageTexts(), std::vector<std::string>{"Please enter a number."});
    // Esc makes the same check as Enter: with a bad edit it neither ends the dialog nor discards
    // the text.
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(m_dlg->isVisible());
}

} // namespace

namespace {

TEST_F(KordaneDlgFixture, TinyThenLargeWindowStillDrawsThePlot)
{
    Open();
    // The first two sizes leave the graph no area at all; the large ones after them must bring the
    // plot back.
    for (QSize size : {QSize(30, 20), QSize(1, 1), QSize(2400, 1800), QSize(900, 700)}) {
        SCOPED_TRACE(size.width());
        m_dlg->resize(size);
        QApplication::processEvents();
    }
    const QSize fb = Graph().ClientSize();
    // Asserted, as a graph still without area would make the pixel count below meaningless.
    ASSERT_GT(fb.width(), 100);
    Graph().PaintNow();
    // Rounds the width down to a multiple of 4, so 903 would become 900. A row of 3-byte pixels
    // then ends on a 4-byte boundary, which is OpenGL's default row alignment, and a buffer of w *
    // h * 3 bytes holds the frame without padding.
    const int w = fb.width() / 4 * 4, h = fb.height();
    std::vector<std::uint8_t> pixels(std::size_t(w) * h * 3, 0);
    Graph().CaptureFrame(pixels.data(), w, h);
    // Counts bytes, not pixels: a white pixel adds three and a pure red one adds one.
    const auto lit = std::count_if(pixels.begin(), pixels.end(), [](std::uint8_t b) { return b > 60; });
    EXPECT_GT(lit, 100); // the box and the points are there on the black background
}

} // namespace
