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
    int mode;
    QPoint move;          // in widget (logical) pixels
    float angleX, angleY; // from 10, -15, at one device pixel per widget pixel
};

TEST_F(RotationTest, DragTurnsOnlyInMouseMode)
{
    const DragRow rows[] = {
        {"right 30, up 15", CRotatableGLWnd::ROT_MOUSE, {30, -15}, 5.0f, -5.0f},
        {"left 30", CRotatableGLWnd::ROT_MOUSE, {-30, 0}, 10.0f, -25.0f},
        {"down 3", CRotatableGLWnd::ROT_MOUSE, {0, 3}, 11.0f, -15.0f},
        {"no rotation", CRotatableGLWnd::ROT_NONE, {30, 30}, 10.0f, -15.0f},
        {"spinning", CRotatableGLWnd::ROT_AUTO_Y, {30, 30}, 10.0f, -15.0f},
    };
    for (const DragRow& row : rows) {
        SCOPED_TRACE(row.name);
        m_wnd.m_fAngleX = 10.0f;
        m_wnd.m_fAngleY = -15.0f;
        m_wnd.SetRotationMode(row.mode);
        m_wnd.KillTimer(); // no ticks during the drag
        const QPoint from(100, 100);
        Drag(from, from + row.move);
        // Three device pixels a degree: on a high-density screen (run with
        // QT_SCALE_FACTOR=2) the same drag turns twice as far.
        const float ratio = float(m_wnd.devicePixelRatioF());
        EXPECT_FLOAT_EQ(m_wnd.m_fAngleX, 10.0f + (row.angleX - 10.0f) * ratio);
        EXPECT_FLOAT_EQ(m_wnd.m_fAngleY, -15.0f + (row.angleY + 15.0f) * ratio);
        // Any button-up ends the drag and lets go of the mouse.
        EXPECT_FALSE(m_wnd.m_bDragging);
        EXPECT_EQ(m_wnd.m_ptLast, QPoint(0, 0));
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        EXPECT_EQ(m_wnd.cursor().shape(), Qt::ArrowCursor);
    }
}

TEST_F(RotationTest, DragIsCapturedWhileTheButtonIsDown)
{
    m_wnd.SetRotationMode(CRotatableGLWnd::ROT_MOUSE);
    QTest::mousePress(&m_wnd, Qt::LeftButton, Qt::NoModifier, {100, 100});
    EXPECT_TRUE(m_wnd.m_bDragging);
    EXPECT_EQ(QWidget::mouseGrabber(), &m_wnd);
    EXPECT_EQ(m_wnd.cursor().shape(), Qt::SizeAllCursor);
    QTest::mouseRelease(&m_wnd, Qt::LeftButton, Qt::NoModifier, {100, 100});
}

struct TickRow {
    const char* name;
    int mode;
    float step;
    float startX, startY;
    float angleX, angleY;
};

TEST_F(RotationTest, SpinTickStepsOneAngleAndWraps)
{
    const TickRow rows[] = {
        {"auto Y from the default view", CRotatableGLWnd::ROT_AUTO_Y, -3.0f, 10.0f, -15.0f, 10.0f, -18.0f},
        {"auto X", CRotatableGLWnd::ROT_AUTO_X, -3.0f, 10.0f, -15.0f, 7.0f, -15.0f},
        {"front view", CRotatableGLWnd::ROT_AUTO_Y, -3.0f, 0.0f, 0.0f, 0.0f, -3.0f},
        {"wraps to near 0", CRotatableGLWnd::ROT_AUTO_Y, -3.0f, 0.0f, -358.5f, 0.0f, -1.5f},
        {"positive wrap", CRotatableGLWnd::ROT_AUTO_X, 30.0f, 350.0f, 0.0f, 20.0f, 0.0f},
        {"speed 0.5", CRotatableGLWnd::ROT_AUTO_Y, -0.5f, 10.0f, -15.0f, 10.0f, -15.5f},
    };
    for (const TickRow& row : rows) {
        SCOPED_TRACE(row.name);
        m_wnd.m_fAutoStep = row.step;
        m_wnd.m_fAngleX = row.startX;
        m_wnd.m_fAngleY = row.startY;
        m_wnd.SetRotationMode(row.mode);
        ASSERT_NE(m_wnd.m_nTimerID, 0);
        m_wnd.OnTimer(m_wnd.m_nTimerID);
        m_wnd.KillTimer();
        EXPECT_FLOAT_EQ(m_wnd.m_fAngleX, row.angleX);
        EXPECT_FLOAT_EQ(m_wnd.m_fAngleY, row.angleY);
    }
}

TEST_F(RotationTest, OtherTimerIdsDoNotTurn)
{
    m_wnd.SetRotationMode(CRotatableGLWnd::ROT_AUTO_Y);
    const int id = m_wnd.m_nTimerID;
    m_wnd.KillTimer();
    m_wnd.OnTimer(id + 1);
    m_wnd.OnTimer(0);
    EXPECT_FLOAT_EQ(m_wnd.m_fAngleY, -15.0f);
}

TEST_F(RotationTest, TimerRunsOnlyInAutoModes)
{
    m_wnd.SetRotationMode(CRotatableGLWnd::ROT_AUTO_Y);
    const int first = m_wnd.m_nTimerID;
    EXPECT_NE(first, 0);
    EXPECT_EQ(m_wnd.m_nTimerInterval, 20);
    // The real timer turns the plot: at 20 ms a tick, 200 ms bring several.
    QTest::qWait(200);
    EXPECT_LT(m_wnd.m_fAngleY, -15.0f - 3.0f * 3);
    EXPECT_FLOAT_EQ(m_wnd.m_fAngleX, 10.0f);

    // Switching to the other spin re-arms one timer: only X turns from now on.
    m_wnd.SetRotationMode(CRotatableGLWnd::ROT_AUTO_X);
    EXPECT_NE(m_wnd.m_nTimerID, 0);
    const float y = m_wnd.m_fAngleY;
    QTest::qWait(100);
    EXPECT_FLOAT_EQ(m_wnd.m_fAngleY, y);
    EXPECT_LT(m_wnd.m_fAngleX, 10.0f);

    // KillTimer stops the spin and keeps the mode.
    m_wnd.KillTimer();
    EXPECT_EQ(m_wnd.m_nRotationMode, CRotatableGLWnd::ROT_AUTO_X);
    const float x = m_wnd.m_fAngleX;
    QTest::qWait(60);
    EXPECT_FLOAT_EQ(m_wnd.m_fAngleX, x);

    for (const int mode : {CRotatableGLWnd::ROT_NONE, CRotatableGLWnd::ROT_MOUSE}) {
        m_wnd.SetRotationMode(CRotatableGLWnd::ROT_AUTO_Y);
        m_wnd.SetRotationMode(mode);
        EXPECT_EQ(m_wnd.m_nTimerID, 0);
    }
}

} // namespace
