// The tooltip of the dialog base: its timing (500 ms to show, 5000 ms shown)
// with timers the test fires by hand, the hide rules, and the whole road from
// real pointer moves through the dialog to a shown tip.
#include "controls/CClrButton.h"
#include "platform/CExTooltipDialog.h"
#include "platform/CPPToolTip.h"
#include "support/GuiTestEnvironment.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

enum : int { ID_FIRST = 201, ID_SECOND = 202, ID_BUTTON = 203, ID_SWATCH = 204 };

const CDialogTemplate& TipTemplate()
{
    // Built once on first use; later calls return the same object, so the reference stays good for
    // each dialog made from it.
    static const CDialogTemplate t = [] {
        CDialogTemplate d;
        d.id = 901;
        d.caption = "Tips";
        d.width = 160;
        d.height = 80;
        d.controls = {
            {ID_FIRST, ControlKind::Edit, "", 7, 7, 60, 14},
            {ID_SECOND, ControlKind::Edit, "", 7, 30, 60, 14},
            {ID_BUTTON, ControlKind::PushButton, "Go", 90, 7, 50, 14},
            {ID_SWATCH, ControlKind::OwnerDrawButton, "", 90, 30, 15, 10},
            {IDC_STATIC, ControlKind::Static, "no tip here", 7, 55, 60, 8},
        };
        return d;
    }();
    return t;
}

// A timer the test fires: remembers what it was started with.
class FakeTimer : public CTipTimer {
public:
    // Starting a running timer replaces its wait and still adds to starts, which is how the tests
    // tell a restart from a timer left alone.
    void Start(int milliseconds) override
    {
        active = true;
        lastStart = milliseconds;
        ++starts;
    }
    void Stop() override { active = false; }
    bool IsActive() const override { return active; }
    // Runs the timeout if the timer is running; false if it was not.
    bool Fire()
    {
        if (!active)
            return false;
        // Cleared before the callback, as for a single-shot timer, so that a callback which starts
        // the timer again leaves it running.
        active = false;
        if (onTimeout)
            onTimeout();
        return true;
    }
    bool active = false;
    // -1 until the first Start. Stop leaves it as it is, so it tells the last wait asked for, not
    // whether one is running.
    int lastStart = -1;
    int starts = 0;
};

// The dialog under test. It gives tips to its four controls with an ID of their own, or to none
// when withTips is false; the static text gets no tip either way.
class CTipDialog : public CExTooltipDialog {
public:
    explicit CTipDialog(bool withTips = true) : CExTooltipDialog(TipTemplate()), m_withTips(withTips) {}
    bool OnInitDialog() override
    {
        // The base goes first: it creates the tooltip to which the tools are then added.
        CExTooltipDialog::OnInitDialog();
        if (m_withTips) {
            m_tooltip.AddTool(GetDlgItem(ID_FIRST), "The first field.");
            m_tooltip.AddTool(GetDlgItem(ID_SECOND), "The second field.");
            m_tooltip.AddTool(GetDlgItem(ID_BUTTON), "Goes.");
            m_tooltip.AddTool(GetDlgItem(ID_SWATCH), "A colour.");
        }
        return true;
    }
    bool m_withTips;
};

class ToolTipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tooltip takes ownership of both timers, so the fixture keeps plain pointers to fire
        // and inspect them. They are valid as long as dlg's tooltip holds the timers.
        auto show = std::make_unique<FakeTimer>();
        auto hide = std::make_unique<FakeTimer>();
        showTimer = show.get();
        hideTimer = hide.get();
        // Set before the dialog is created and shown, so that a wait begun by a real window event
        // already runs on the fakes.
        dlg.m_tooltip.SetTimers(std::move(show), std::move(hide));
        dlg.Create();
        dlg.show();
        dlg.activateWindow();
        // A tip is shown only while a window of the program is active, so the tests cannot start
        // before this one is.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        first = dlg.GetDlgItem(ID_FIRST);
        second = dlg.GetDlgItem(ID_SECOND);
    }

    // Hands the tooltip an event directly, without Qt's delivery or the dialog in between. The
    // event object must be of the class that belongs to its type: a key event, a plain QEvent, or
    // a mouse event for the remaining types.
    void Relay(QWidget* target, QEvent::Type type)
    {
        if (type == QEvent::KeyPress) {
            QKeyEvent key(type, Qt::Key_A, Qt::NoModifier, "a");
            dlg.m_tooltip.RelayEvent(target, &key);
        } else if (type == QEvent::Enter || type == QEvent::Leave || type == QEvent::WindowDeactivate) {
            QEvent event(type);
            dlg.m_tooltip.RelayEvent(target, &event);
        } else {
            // A move carries no button, while the presses use the right one. The position is (5,
            // 5) each time, so a repeated MouseMove counts as movement by its type alone.
            const bool press = type != QEvent::MouseMove;
            QMouseEvent mouse(type, QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)),
                              press ? Qt::RightButton : Qt::NoButton, press ? Qt::RightButton : Qt::NoButton,
                              Qt::NoModifier);
            dlg.m_tooltip.RelayEvent(target, &mouse);
        }
    }
    // The pointer arrives on `tool` and rests until the tip shows.
    void RestOn(QWidget* tool)
    {
        // Enter begins the wait and MouseMove begins it anew. A failed ASSERT leaves only this
        // helper, so callers check the tip themselves.
        Relay(tool, QEvent::Enter);
        Relay(tool, QEvent::MouseMove);
        ASSERT_EQ(showTimer->lastStart, 500);
        ASSERT_TRUE(showTimer->Fire());
    }

    CTipDialog dlg;
    FakeTimer* showTimer = nullptr;
    FakeTimer* hideTimer = nullptr;
    QWidget* first = nullptr;
    QWidget* second = nullptr;
};

TEST_F(ToolTipTest, DefaultsAreHalfASecondToShowAndFiveSecondsShown)
{
    CPPToolTip tip;
    EXPECT_EQ(tip.GetDelayTime(CPPToolTip::TTDT_INITIAL), 500);
    EXPECT_EQ(tip.GetDelayTime(CPPToolTip::TTDT_AUTOPOP), 5000);
    EXPECT_FALSE(tip.IsCreated());
    EXPECT_TRUE(dlg.m_tooltip.IsCreated()); // made by the base initialisation
    // Two edits, the button and the swatch; the static text is not a tool.
    EXPECT_EQ(dlg.m_tooltip.GetToolCount(), 4);
}

TEST_F(ToolTipTest, RestingShowsTheTextAfter500msAndItGoesAfter5000ms)
{
    Relay(first, QEvent::Enter);
    EXPECT_TRUE(showTimer->active);
    EXPECT_EQ(showTimer->lastStart, 500);
    EXPECT_FALSE(dlg.m_tooltip.IsTipShown());
    // Moving restarts the wait: the pointer must rest.
    const int starts = showTimer->starts;
    Relay(first, QEvent::MouseMove);
    // Exactly one more start, so the move restarted the wait instead of being ignored.
    EXPECT_EQ(showTimer->starts, starts + 1);

    ASSERT_TRUE(showTimer->Fire());
    ASSERT_TRUE(dlg.m_tooltip.IsTipShown());
    EXPECT_EQ(dlg.m_tooltip.ShownTool(), first);
    EXPECT_EQ(qobject_cast<QLabel*>(dlg.m_tooltip.TipWindow())->text(), "The first field.");
    EXPECT_TRUE(hideTimer->active);
    EXPECT_EQ(hideTimer->lastStart, 5000);

    ASSERT_TRUE(hideTimer->Fire());
    EXPECT_FALSE(dlg.m_tooltip.IsTipShown());
    // Not again for the same control while the pointer stays on it.
    Relay(first, QEvent::MouseMove);
    // The timeout of a tip marks its control as done, and a mere move does not undo that. Leave
    // clears the mark, so the Enter after it starts a new wait.
    EXPECT_FALSE(showTimer->active);
    // After the pointer has been elsewhere, it comes back.
    Relay(first, QEvent::Leave);
    Relay(first, QEvent::Enter);
    EXPECT_TRUE(showTimer->active);
    ASSERT_TRUE(showTimer->Fire());
    EXPECT_TRUE(dlg.m_tooltip.IsTipShown());
}

struct HideRow {
    const char* name;
    QEvent::Type type;
    bool resets; // the pointer is then elsewhere, so the tip may come back
};

// Only Leave has resets set. After the other events the pointer still counts as being on the
// control, so the Enter and MouseMove that follow must not start a wait.
const HideRow kHideRows[] = {
    {"pointer moves", QEvent::MouseMove, false},
    {"pointer leaves", QEvent::Leave, true},
    {"button press", QEvent::MouseButtonPress, false},
    {"double click", QEvent::MouseButtonDblClick, false},
    {"press on the frame", QEvent::NonClientAreaMouseButtonPress, false},
    {"key press", QEvent::KeyPress, false},
    {"window deactivated", QEvent::WindowDeactivate, false},
};

TEST_F(ToolTipTest, AShownTipHidesOnInput)
{
    for (const HideRow& row : kHideRows) {
        SCOPED_TRACE(row.name);
        // Clears what the row before left behind; without it the control would still be barred
        // from showing its tip and RestOn would fail.
        Relay(first, QEvent::Leave);
        RestOn(first);
        ASSERT_TRUE(dlg.m_tooltip.IsTipShown());
        // Deactivation concerns the window, so it is relayed to the dialog and not to the control.
        Relay(row.type == QEvent::WindowDeactivate ? static_cast<QWidget*>(&dlg) : first, row.type);
        EXPECT_FALSE(dlg.m_tooltip.IsTipShown());
        // A hide timer left running could cut the next tip short.
        EXPECT_FALSE(hideTimer->active);
        // Back on the control: only a pointer that has been elsewhere brings the tip back.
        Relay(first, QEvent::Enter);
        Relay(first, QEvent::MouseMove);
        EXPECT_EQ(showTimer->active, row.resets);
    }
}

TEST_F(ToolTipTest, APressBeforeTheTipShowsRestartsTheRest)
{
    const HideRow presses[] = {
        {"button press", QEvent::MouseButtonPress, false},
        {"double click", QEvent::MouseButtonDblClick, false},
        {"press on the frame", QEvent::NonClientAreaMouseButtonPress, false},
        {"key press", QEvent::KeyPress, false},
    };
    for (const HideRow& row : presses) {
        SCOPED_TRACE(row.name);
        Relay(first, QEvent::Leave);
        Relay(first, QEvent::Enter);
        ASSERT_TRUE(showTimer->active);
        // Read after Enter has started the wait, so the one extra start below comes from the press
        // alone.
        const int starts = showTimer->starts;
        Relay(first, row.type);
        EXPECT_FALSE(dlg.m_tooltip.IsTipShown());
        EXPECT_TRUE(showTimer->active);
        EXPECT_EQ(showTimer->starts, starts + 1);
        EXPECT_EQ(showTimer->lastStart, 500);
        // The pointer rests on after the press: the tip comes.
        ASSERT_TRUE(showTimer->Fire());
        EXPECT_EQ(dlg.m_tooltip.ShownTool(), first);
        // The same event has two effects: before the tip shows it restarts the wait, and once the
        // tip is up it hides it and starts no new wait.
        Relay(first, row.type); // and the same press now puts it away
        EXPECT_FALSE(dlg.m_tooltip.IsTipShown());
        EXPECT_FALSE(showTimer->active);
    }
}

TEST_F(ToolTipTest, AnotherControlGetsItsOwnTip)
{
    RestOn(first);
    ASSERT_TRUE(dlg.m_tooltip.IsTipShown());
    // No Leave is sent for the first control; the Enter on the second must hide the old tip and
    // start the new wait by itself.
    Relay(second, QEvent::Enter); // straight onto the neighbour
    EXPECT_FALSE(dlg.m_tooltip.IsTipShown());
    EXPECT_TRUE(showTimer->active);
    ASSERT_TRUE(showTimer->Fire());
    EXPECT_EQ(dlg.m_tooltip.ShownTool(), second);
    EXPECT_EQ(qobject_cast<QLabel*>(dlg.m_tooltip.TipWindow())->text(), "The second field.");
}

TEST_F(ToolTipTest, NoTipWhileNoWindowOfTheProgramIsActive)
{
    dlg.hide();
    // Gives the window system time to take the activation away. If some window is still active the
    // condition cannot be tested, and the test is skipped.
    QTest::qWait(50);
    if (QApplication::activeWindow())
        GTEST_SKIP() << "the X server keeps a window active";
    Relay(first, QEvent::Enter);
    // The wait starts as usual; whether a window is active matters at the timeout, when the tip
    // would appear.
    ASSERT_TRUE(showTimer->Fire());
    EXPECT_FALSE(dlg.m_tooltip.IsTipShown());
}

TEST_F(ToolTipTest, AReplacedControlKeepsItsTip)
{
    CClrButton swatch;
    // The swatch takes the place of the control the template made, under the same ID. The text was
    // added for the earlier widget in OnInitDialog and must now be found under the new one.
    ASSERT_TRUE(swatch.SubclassDlgItem(ID_SWATCH, &dlg));
    EXPECT_EQ(dlg.GetDlgItem(ID_SWATCH), &swatch);
    EXPECT_EQ(dlg.m_tooltip.GetToolText(&swatch), "A colour.");
    RestOn(&swatch);
    EXPECT_EQ(dlg.m_tooltip.ShownTool(), &swatch);
}

TEST(ToolTipDialogTest, ADialogWithoutToolsShowsNoTips)
{
    CTipDialog about(false);
    auto show = std::make_unique<FakeTimer>();
    FakeTimer* showTimer = show.get();
    about.m_tooltip.SetTimers(std::move(show), nullptr);
    about.Create();
    about.show();
    about.activateWindow();
    // The window must be active here, or the missing tip could be put down to that and not to the
    // missing tools.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&about));
    QEvent enter(QEvent::Enter);
    about.m_tooltip.RelayEvent(about.GetDlgItem(ID_FIRST), &enter);
    // False means the timer was not running: without a tool, Enter does not even begin a wait.
    EXPECT_FALSE(showTimer->Fire());
    EXPECT_FALSE(about.m_tooltip.IsTipShown());
}

TEST(ToolTipDialogTest, RealPointerMovesThroughTheDialogShowAndHideTheTip)
{
    CTipDialog dlg;
    // This test uses the real timers, so both times are shortened. The waits of up to 2000 ms
    // below are only upper limits and end as soon as the condition holds.
    dlg.m_tooltip.SetDelayTime(CPPToolTip::TTDT_INITIAL, 100);
    dlg.m_tooltip.SetDelayTime(CPPToolTip::TTDT_AUTOPOP, 300);
    dlg.Create();
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    QWidget* button = dlg.GetDlgItem(ID_BUTTON);

    // Starts in a corner free of controls, so that the next move really enters the button.
    QTest::mouseMove(&dlg, QPoint(2, 2));
    QTest::mouseMove(button, button->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.m_tooltip.IsTipShown(); }, 2000));
    EXPECT_EQ(dlg.m_tooltip.ShownTool(), button);
    EXPECT_EQ(qobject_cast<QLabel*>(dlg.m_tooltip.TipWindow())->text(), "Goes.");
    // Shown for its time, then gone, and not back while the pointer stays.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.m_tooltip.IsTipShown(); }, 2000));
    // Longer than the 100 ms initial delay, so a tip that wrongly came back would be up by now.
    QTest::qWait(250);
    EXPECT_FALSE(dlg.m_tooltip.IsTipShown());

    // A key press hides a shown tip at once.
    QWidget* field = dlg.GetDlgItem(ID_FIRST);
    // Moving to another control also ends the bar left by the button's expired tip.
    QTest::mouseMove(field, field->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.m_tooltip.IsTipShown(); }, 2000));
    QTest::keyClick(field, Qt::Key_X);
    EXPECT_FALSE(dlg.m_tooltip.IsTipShown());

    // A key pressed before a tip shows does not cancel it: resting on, it comes.
    QWidget* next = dlg.GetDlgItem(ID_SECOND);
    QTest::mouseMove(next, next->rect().center());
    // Sent right after the move, while the 100 ms wait is still running. The key restarts the
    // wait, so the tip comes later but does come.
    QTest::keyClick(next, Qt::Key_Y);
    EXPECT_FALSE(dlg.m_tooltip.IsTipShown());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.m_tooltip.IsTipShown(); }, 2000));
    EXPECT_EQ(dlg.m_tooltip.ShownTool(), next);
}

} // namespace
