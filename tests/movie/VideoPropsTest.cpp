/*
 * Tests the movie properties dialog: its template, start values, tooltips, validation and
 * cancelling. The fixture opens one dialog for each test, while the validation test makes a new
 * one for each row, because an accepted OK hides it. Message boxes end up in the scripted
 * platform's list, so a test reads the outcome from that list, from the dialog's members and from
 * result().
 */
#include "movie/CVideoProps.h"
#include "support/GuiTestEnvironment.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The platform is shared between tests, so SetUp clears its messages and answers before it creates
// the dialog. A failed ASSERT in SetUp keeps the test body from running.
class VideoPropsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        P().messages.clear();
        P().answers.clear();
        ASSERT_TRUE(m_dlg.Create());
        m_dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_dlg));
    }

    static CScriptedPlatform& P() { return GuiTestEnvironment::Platform(); }
    // Gives null when the id is missing or belongs to another kind of control. Type uses the
    // result without a check, so it must get the id of a line edit.
    QLineEdit* Edit(int id) { return qobject_cast<QLineEdit*>(m_dlg.GetDlgItem(id)); }
    QRadioButton* Radio(int id) { return qobject_cast<QRadioButton*>(m_dlg.GetDlgItem(id)); }

    // Selects the old text first so that the typed keys replace it. Keys go through the edit's
    // normal input handling, which setText would bypass.
    void Type(int id, const char* text)
    {
        Edit(id)->setFocus(Qt::TabFocusReason);
        Edit(id)->selectAll();
        QTest::keyClicks(Edit(id), QString::fromUtf8(text));
    }

    CVideoProps m_dlg;
};

TEST_F(VideoPropsTest, OpensWithTheDefaultsAndTheTemplate)
{
    EXPECT_EQ(m_dlg.windowTitle(), "Movie properties");
    EXPECT_EQ(CVideoProps::Template().id, 130);
    // 1015 holds the frames for a full turn and 1014 the frame rate.
    EXPECT_EQ(Edit(1015)->text(), "120");
    EXPECT_EQ(Edit(1014)->text(), "25");
    EXPECT_TRUE(Radio(1016)->isChecked());
    EXPECT_FALSE(Radio(1017)->isChecked());
    EXPECT_EQ(Radio(1016)->text(), "Y");
    EXPECT_EQ(Radio(1017)->text(), "Z");
}

TEST(VideoPropsTemplate, ControlsInTabOrderWithTheirPlaces)
{
    struct Row {
        int id;
        ControlKind kind;
        const char* text;
        int x, y, w, h;
        unsigned style;
    };
    // Rows are matched by index, so their order is part of the check. The three IDC_STATIC entries
    // share one id and can be told apart by position alone.
    const Row rows[] = {
        {IDOK, ControlKind::DefPushButton, "OK", 99, 50, 50, 14, CS_NONE},
        {IDCANCEL, ControlKind::PushButton, "Cancel", 98, 71, 50, 14, CS_NONE},
        {IDC_STATIC, ControlKind::Static, "Frame rate per sec", 7, 9, 64, 8, CS_NONE},
        {IDC_STATIC, ControlKind::Static, "Frames per 360 degrees", 7, 28, 82, 8, CS_NONE},
        {1014, ControlKind::Edit, "", 109, 7, 40, 14, CS_NONE},
        {1015, ControlKind::Edit, "", 109, 25, 40, 14, CS_NONE},
        {1016, ControlKind::RadioButton, "Y", 22, 57, 20, 10, CS_GROUP},
        {1017, ControlKind::RadioButton, "Z", 22, 72, 20, 10, CS_NONE},
        {IDC_STATIC, ControlKind::GroupBox, "Rotation axis", 7, 46, 73, 40, CS_NONE},
    };
    const CDialogTemplate& t = CVideoProps::Template();
    EXPECT_EQ(t.id, 130);
    EXPECT_EQ(t.caption, "Movie properties");
    EXPECT_EQ(t.width, 155);
    EXPECT_EQ(t.height, 93);
    EXPECT_EQ(t.fontName, "MS Shell Dlg");
    EXPECT_EQ(t.fontPoints, 8);
    // Stops here when the counts differ, since the loop would otherwise index past the end of a
    // shorter list.
    ASSERT_EQ(t.controls.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].text);
        const ControlSpec& c = t.controls[i];
        EXPECT_EQ(c.id, rows[i].id);
        EXPECT_EQ(c.kind, rows[i].kind);
        EXPECT_EQ(c.text, rows[i].text);
        EXPECT_EQ(c.x, rows[i].x);
        EXPECT_EQ(c.y, rows[i].y);
        EXPECT_EQ(c.w, rows[i].w);
        EXPECT_EQ(c.h, rows[i].h);
        EXPECT_EQ(c.style, rows[i].style);
    }
}

TEST_F(VideoPropsTest, RegistersTheFourHelpTextsWithItsTooltip)
{
    struct Row {
        int id;
        const char* text;
    };
    const Row rows[] = {
        {1014, "Enter the frame rate (frames per second) at which the movie will display"},
        {1015, "Enter number of steps in 360 deg rotation"},
        {1016, "Rotate about Y axis of 3D display"},
        {1017, "Rotate about Z axis of 3D display"},
    };
    EXPECT_EQ(m_dlg.m_tooltip.GetToolCount(), 4);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(m_dlg.m_tooltip.GetToolText(m_dlg.GetDlgItem(row.id)), row.text);
    }
    // OK has no help text, which shows as an empty string.
    EXPECT_EQ(m_dlg.m_tooltip.GetToolText(m_dlg.GetDlgItem(IDOK)), "");
}

TEST(VideoPropsValidation, OkChecksBothFieldsInOrderAndStaysOpenOnBadInput)
{
    struct Row {
        const char* name;
        const char* frames;
        const char* rate;
        bool zAxis;
        const char* message; // nullptr: accepted
        int focusId;         // the control that gets the focus back
        int frames360, frameRate, axis;
    };
    // Both ends of each range are accepted and the values just outside are refused: 10 to 1440
    // frames and 4 to 60 frames per second. Frames are checked first although the rate comes first
    // in the tab order, so the row with two bad fields expects the message and focus of 1015. In
    // refused rows the last three numbers are not compared.
    const Row rows[] = {
        {"defaults", "120", "25", false, nullptr, 0, 120, 25, 0},
        {"lowest values", "10", "4", false, nullptr, 0, 10, 4, 0},
        {"highest values, axis Z", "1440", "60", true, nullptr, 0, 1440, 60, 1},
        {"9 frames", "9", "25", false, "Please enter an integer between 10 and 1440.", 1015, 0, 0, 0},
        {"1441 frames", "1441", "25", false, "Please enter an integer between 10 and 1440.", 1015, 0, 0, 0},
        {"rate 3", "120", "3", false, "Please enter an integer between 4 and 60.", 1014, 0, 0, 0},
        {"rate 61", "120", "61", false, "Please enter an integer between 4 and 60.", 1014, 0, 0, 0},
        {"frames not a number", "ten", "25", false, "Please enter an integer.", 1015, 0, 0, 0},
        {"rate empty", "120", "", false, "Please enter an integer.", 1014, 0, 0, 0},
        {"both bad: frames are checked first", "5", "99", false,
         "Please enter an integer between 10 and 1440.", 1015, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CScriptedPlatform& p = GuiTestEnvironment::Platform();
        p.messages.clear();
        // A new dialog for each row starts from the default members and the Y axis, whatever the
        // row before it did.
        CVideoProps dlg;
        ASSERT_TRUE(dlg.Create());
        dlg.show();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        auto* frames = qobject_cast<QLineEdit*>(dlg.GetDlgItem(1015));
        auto* rate = qobject_cast<QLineEdit*>(dlg.GetDlgItem(1014));
        frames->setText(QString::fromUtf8(row.frames));
        rate->setText(QString::fromUtf8(row.rate));
        // A radio button takes clicks on its indicator and label, which can be a smaller area than
        // the widget, so the click aims near the left edge.
        if (row.zAxis)
            QTest::mouseClick(dlg.GetDlgItem(1017), Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
        dlg.SendCommand(IDOK);
        if (row.message) {
            EXPECT_EQ(p.MessageTexts(), std::vector<std::string>{row.message});
            EXPECT_TRUE(dlg.isVisible());
            // Asks the dialog for its own focus widget, which it remembers even if the window
            // loses the activation.
            EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(row.focusId));
        } else {
            EXPECT_TRUE(p.messages.empty());
            EXPECT_FALSE(dlg.isVisible());
            EXPECT_EQ(dlg.result(), IDOK);
            EXPECT_EQ(dlg.m_nFramesPer360, row.frames360);
            EXPECT_EQ(dlg.m_nFrameRate, row.frameRate);
            EXPECT_EQ(dlg.m_nAxis, row.axis);
        }
    }
}

TEST_F(VideoPropsTest, CancelKeepsTheDefaults)
{
    // 500 is within the valid range, so the unchanged 120 below shows that cancelling skips the
    // exchange, not that the value was refused.
    Type(1015, "500");
    m_dlg.SendCommand(IDCANCEL);
    EXPECT_EQ(m_dlg.result(), IDCANCEL);
    EXPECT_EQ(m_dlg.m_nFramesPer360, 120);
    EXPECT_TRUE(P().messages.empty());
}

} // namespace
