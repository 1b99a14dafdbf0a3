// Turning the plot: drags at three pixels a degree, the spin timer and its wrap.
#include "support/GuiTestEnvironment.h"
#include "view/CRotatableGLWnd.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

class RotationTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_wnd.resize(300, 200);
        m_wnd.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_wnd));
    }

    void Drag(QPoint from, QPoint to)
    {
        QTest::mousePress(&m_wnd, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(&m_wnd, to);
        QTest::mouseRelease(&m_wnd, Qt::LeftButton, Qt::NoModifier, to);
    }

    CRotatableGLWnd m_wnd;
};

struct DragRow {
    const char* name;
    RotationMode mode;
    QPoint move;          // in widget (logical) pixels
    float angleX, angleY; // from 10, -15, at one device pixel per widget pixel
};

TEST_F(RotationTest, DragTurnsOnlyInMouseMode)
{
    const DragRow rows[] = {
        {"right 30, up 15", RotationMode::Mouse, {30, -15}, 5.0f, -5.0f},
        {"left 30", RotationMode::Mouse, {-30, 0}, 10.0f, -25.0f},
        {"down 3", RotationMode::Mouse, {0, 3}, 11.0f, -15.0f},
        {"no rotation", RotationMode::None, {30, 30}, 10.0f, -15.0f},
        {"spinning", RotationMode::AutoY, {30, 30}, 10.0f, -15.0f},
    };
    for (const DragRow& row : rows) {
        SCOPED_TRACE(row.name);
        m_wnd.SetAngles(10.0f, -15.0f);
        m_wnd.SetRotationMode(row.mode);
        m_wnd.KillTimer(); // no ticks during the drag
        const QPoint from(100, 100);
        Drag(from, from + row.move);
        // Three device pixels a degree: on a high-density screen (run with
        // QT_SCALE_FACTOR=2) the same drag turns twice as far.
        const float ratio = float(m_wnd.devicePixelRatioF());
        EXPECT_FLOAT_EQ(m_wnd.Scene().m_fAngleX, 10.0f + (row.angleX - 10.0f) * ratio);
        EXPECT_FLOAT_EQ(m_wnd.Scene().m_fAngleY, -15.0f + (row.angleY + 15.0f) * ratio);
        // Any button-up ends the drag and lets go of the mouse.
        EXPECT_FALSE(m_wnd.m_bDragging);
        EXPECT_EQ(m_wnd.m_ptLast, QPoint(0, 0));
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        EXPECT_EQ(m_wnd.cursor().shape(), Qt::ArrowCursor);
    }
}

TEST_F(RotationTest, DragIsCapturedWhileTheButtonIsDown)
{
    m_wnd.SetRotationMode(RotationMode::Mouse);
    QTest::mousePress(&m_wnd, Qt::LeftButton, Qt::NoModifier, {100, 100});
    EXPECT_TRUE(m_wnd.m_bDragging);
    EXPECT_EQ(QWidget::mouseGrabber(), &m_wnd);
    EXPECT_EQ(m_wnd.cursor().shape(), Qt::SizeAllCursor);
    QTest::mouseRelease(&m_wnd, Qt::LeftButton, Qt::NoModifier, {100, 100});
}

struct TickRow {
    const char* name;
    RotationMode mode;
    float step;
    float startX, startY;
    float angleX, angleY;
};

TEST_F(RotationTest, SpinTickStepsOneAngleAndWraps)
{
    const TickRow rows[] = {
        {"auto Y from the default view", RotationMode::AutoY, -3.0f, 10.0f, -15.0f, 10.0f, -18.0f},
        {"auto X", RotationMode::AutoX, -3.0f, 10.0f, -15.0f, 7.0f, -15.0f},
        {"front view", RotationMode::AutoY, -3.0f, 0.0f, 0.0f, 0.0f, -3.0f},
        {"wraps to near 0", RotationMode::AutoY, -3.0f, 0.0f, -358.5f, 0.0f, -1.5f},
        {"positive wrap", RotationMode::AutoX, 30.0f, 350.0f, 0.0f, 20.0f, 0.0f},
        {"speed 0.5", RotationMode::AutoY, -0.5f, 10.0f, -15.0f, 10.0f, -15.5f},
    };
    for (const TickRow& row : rows) {
        SCOPED_TRACE(row.name);
        m_wnd.SetAutoStep(row.step);
        m_wnd.SetAngles(row.startX, row.startY);
        m_wnd.SetRotationMode(row.mode);
        ASSERT_NE(m_wnd.SpinTimer(), 0);
        m_wnd.OnTimer(m_wnd.SpinTimer());
        m_wnd.KillTimer();
        EXPECT_FLOAT_EQ(m_wnd.Scene().m_fAngleX, row.angleX);
        EXPECT_FLOAT_EQ(m_wnd.Scene().m_fAngleY, row.angleY);
    }
}

TEST_F(RotationTest, OtherTimerIdsDoNotTurn)
{
    m_wnd.SetRotationMode(RotationMode::AutoY);
    const int id = m_wnd.SpinTimer();
    m_wnd.KillTimer();
    m_wnd.OnTimer(id + 1);
    m_wnd.OnTimer(0);
    EXPECT_FLOAT_EQ(m_wnd.Scene().m_fAngleY, -15.0f);
}

TEST_F(RotationTest, TimerRunsOnlyInAutoModes)
{
    m_wnd.SetRotationMode(RotationMode::AutoY);
    const int first = m_wnd.SpinTimer();
    EXPECT_NE(first, 0);
    EXPECT_EQ(m_wnd.m_nTimerInterval, 20);
    // The real timer turns the plot: at 20 ms a tick, 200 ms bring several.
    QTest::qWait(200);
    EXPECT_LT(m_wnd.Scene().m_fAngleY, -15.0f - 3.0f * 3);
    EXPECT_FLOAT_EQ(m_wnd.Scene().m_fAngleX, 10.0f);

    // Switching to the other spin re-arms one timer: only X turns from now on.
    m_wnd.SetRotationMode(RotationMode::AutoX);
    EXPECT_NE(m_wnd.SpinTimer(), 0);
    const float y = m_wnd.Scene().m_fAngleY;
    QTest::qWait(100);
    EXPECT_FLOAT_EQ(m_wnd.Scene().m_fAngleY, y);
    EXPECT_LT(m_wnd.Scene().m_fAngleX, 10.0f);

    // KillTimer stops the spin and keeps the mode.
    m_wnd.KillTimer();
    EXPECT_EQ(m_wnd.GetRotationMode(), RotationMode::AutoX);
    const float x = m_wnd.Scene().m_fAngleX;
    QTest::qWait(60);
    EXPECT_FLOAT_EQ(m_wnd.Scene().m_fAngleX, x);

    for (const RotationMode mode : {RotationMode::None, RotationMode::Mouse}) {
        m_wnd.SetRotationMode(RotationMode::AutoY);
        m_wnd.SetRotationMode(mode);
        EXPECT_EQ(m_wnd.SpinTimer(), 0);
    }
}

} // namespace
