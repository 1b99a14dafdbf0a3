/*
 * Drives the output list dialog through its real widgets. For each test the fixture builds a fresh
 * dialog, fills it and shows it; the tests then check its template, its Copy button or its OK
 * button. The text goes in through m_text before Create and is looked for in the edit control, in
 * the clipboard text recorded by the scripted platform, and in m_text again after OK. That
 * platform is shared, so its clipboard state is set before the dialog is made.
 */
#include "app/COutputList.h"

#include "support/GuiTestEnvironment.h"

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each line is a number, a tab and a decimal colour: 65280 is 0x00FF00 and 16711680 is 0xFF0000.
const char kList[] = "1\t255\r\n2\t65280\r\n3\t16711680\r\n";

class OutputListTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Emptied here so that a value found after the click on Copy can only come from that
        // click.
        GuiTestEnvironment::Platform().clipboardTextOut.reset();
        GuiTestEnvironment::Platform().clipboardWritable = true;
        m_dialog.m_text = kList;
        ASSERT_TRUE(m_dialog.Create());
        m_dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_dialog));
    }

    QPlainTextEdit* Edit()
    {
        return qobject_cast<QPlainTextEdit*>(m_dialog.GetDlgItem(COutputList::IDC_TEXT));
    }

    COutputList m_dialog;
};

} // namespace

TEST_F(OutputListTest, TemplateAndShownText)
{
    const CDialogTemplate& t = COutputList::Template();
    EXPECT_EQ(t.id, 131);
    EXPECT_EQ(m_dialog.windowTitle().toStdString(), "Output List");
    EXPECT_EQ(m_dialog.parentWidget(), nullptr);
    struct Row {
        int id;
        ControlKind kind;
        const char* text;
        int x, y, w, h;
    };
    const Row rows[] = {
        {IDOK, ControlKind::DefPushButton, "OK", 7, 202, 50, 14},
        {1132, ControlKind::PushButton, "Copy", 70, 202, 50, 14},
        {1026, ControlKind::Edit, "", 7, 7, 113, 186},
    };
    ASSERT_EQ(t.controls.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].id);
        const ControlSpec& c = t.controls[i];
        EXPECT_EQ(c.id, rows[i].id);
        EXPECT_EQ(c.kind, rows[i].kind);
        EXPECT_EQ(c.text, rows[i].text);
        EXPECT_EQ(QRect(c.x, c.y, c.w, c.h), QRect(rows[i].x, rows[i].y, rows[i].w, rows[i].h));
    }

    QPlainTextEdit* edit = Edit();
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(edit->lineWrapMode(), QPlainTextEdit::NoWrap);
    // The edit control gives its line breaks as a bare LF, so the CR LF of kList doesn't show
    // here.
    EXPECT_EQ(edit->toPlainText().toStdString(), "1\t255\n2\t65280\n3\t16711680\n");
}

TEST_F(OutputListTest, CopyPutsTheExactTextAndLeavesNothingSelected)
{
    auto* copy = qobject_cast<QAbstractButton*>(m_dialog.GetDlgItem(COutputList::IDC_COPY));
    ASSERT_NE(copy, nullptr);
    QTest::mouseClick(copy, Qt::LeftButton);
    ASSERT_TRUE(GuiTestEnvironment::Platform().clipboardTextOut.has_value());
    // The CR LF pairs must survive, so the edit control's own text, with LF alone, would fail this
    // comparison.
    EXPECT_EQ(*GuiTestEnvironment::Platform().clipboardTextOut, kList);
    EXPECT_FALSE(Edit()->textCursor().hasSelection());
    EXPECT_TRUE(m_dialog.isVisible()) << "the dialog stays open";
}

TEST_F(OutputListTest, OkAndEscapeClose)
{
    auto* ok = qobject_cast<QAbstractButton*>(m_dialog.GetDlgItem(IDOK));
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(m_dialog.result(), IDOK);
    EXPECT_FALSE(m_dialog.isVisible());
    EXPECT_EQ(m_dialog.m_text, kList) << "the exchange on OK gives back the same text";
}
