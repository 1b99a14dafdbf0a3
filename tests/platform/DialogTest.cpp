// The dialog machinery under a real (virtual) X server: controls made from a
// template, their rectangles, the data exchange with its messages and focus,
// the spin control, Enter/Esc/close, and one message per bad field.
#include "platform/CDataExchange.h"
#include "platform/CDialog.h"
#include "platform/CSpinButtonCtrl.h"
#include "support/GuiTestEnvironment.h"
#include "support/OtherXClient.h"

#include "GermanLocale.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The numbers have to be distinct but carry no order: tab order and pairing follow the template's
// list, where ID_BUDDY (116) stands directly before ID_SPIN (105).
enum : int {
    ID_COUNT = 101, // int, 0 to 9
    ID_SPEED = 102, // float, 0.1 to 30
    ID_VALUE = 103, // float, any
    ID_NAME = 104,  // string
    ID_BUDDY = 116, // read-only edit showing the spin position
    ID_SPIN = 105,
    ID_CHECK = 106,
    ID_RADIO_A = 107,
    ID_RADIO_B = 108,
    ID_RADIO_C = 109,
    ID_RADIO_P = 110,
    ID_RADIO_Q = 111,
    ID_COMBO = 112,
    ID_SWATCH = 113,
    ID_FRAME = 114,
    ID_NOTES = 115,
    ID_APPLY = 117,
};

// Built on the first call and kept until the program ends, so the reference handed to each
// CTestDialog stays valid.
const CDialogTemplate& TestTemplate()
{
    static const CDialogTemplate t = [] {
        CDialogTemplate d;
        d.id = 900;
        d.caption = "Exchange test";
        d.width = 200;
        d.height = 160;
        // The order of this list is the expected tab order. A CS_GROUP radio button starts a new
        // group, so A, B, C and P, Q are two separate choices. The spin ends where its buddy ends,
        // at 59 + 11 = 40 + 30 = 70 units. The labels and the group box share IDC_STATIC and
        // cannot be fetched by id.
        d.controls = {
            {IDOK, ControlKind::DefPushButton, "OK", 140, 7, 50, 14},
            {IDCANCEL, ControlKind::PushButton, "Cancel", 140, 24, 50, 14},
            {IDC_STATIC, ControlKind::Static, "&Count", 7, 9, 30, 8},
            {ID_COUNT, ControlKind::Edit, "", 40, 7, 40, 12},
            {ID_SPEED, ControlKind::Edit, "", 40, 22, 40, 12},
            {ID_VALUE, ControlKind::Edit, "", 40, 37, 40, 12},
            {ID_NAME, ControlKind::Edit, "", 90, 37, 40, 12},
            {ID_BUDDY, ControlKind::Edit, "", 40, 52, 30, 12, CS_READONLY},
            {ID_SPIN, ControlKind::UpDown, "", 59, 50, 11, 14},
            {ID_CHECK, ControlKind::CheckBox, "Check", 7, 70, 40, 10},
            {ID_RADIO_A, ControlKind::RadioButton, "A", 7, 84, 20, 10, CS_GROUP},
            {ID_RADIO_B, ControlKind::RadioButton, "B", 30, 84, 20, 10},
            {ID_RADIO_C, ControlKind::RadioButton, "C", 53, 84, 20, 10},
            {ID_RADIO_P, ControlKind::RadioButton, "P", 7, 98, 20, 10, CS_GROUP},
            {ID_RADIO_Q, ControlKind::RadioButton, "Q", 30, 98, 20, 10},
            {ID_COMBO, ControlKind::DropDownList, "", 90, 70, 45, 50, CS_NONE, {"ignore", "show", "pick"}},
            {ID_SWATCH, ControlKind::OwnerDrawButton, "", 90, 90, 15, 10},
            {IDC_STATIC, ControlKind::GroupBox, "Group", 2, 64, 80, 48},
            {ID_FRAME, ControlKind::BlackFrame, "", 90, 105, 30, 20, CS_HIDDEN},
            {ID_NOTES, ControlKind::Edit, "", 7, 120, 100, 30, CS_MULTILINE},
            {ID_APPLY, ControlKind::PushButton, "Apply", 140, 41, 50, 14},
        };
        return d;
    }();
    return t;
}

// Has a member for each kind of value the exchange can move, and records what the dialog reports
// through its virtual methods. OnOK is made public here so that code outside the class can call
// it.
class CTestDialog : public CDialog {
public:
    CTestDialog() : CDialog(TestTemplate()) {}

    int m_count = 5;
    float m_speed = 1.0f;
    float m_value = 2.5f;
    std::string m_name = "abc";
    int m_check = 1;
    // Radio members hold the index within their group, counted from the CS_GROUP button: 1 is B
    // here and 0 is P below. -1 means that no button is checked.
    int m_radio = 1;
    int m_radio2 = 0;
    int m_combo = 2;
    // The member uses CR LF while the edit holds plain LF, so the exchange converts in both
    // directions: "one\r\ntwo" loads as "one\ntwo", and "a\nb\n" saves as "a\r\nb\r\n".
    std::string m_notes = "one\r\ntwo";
    CSpinButtonCtrl m_spin;

    // Gets one entry for each OnVScroll call. A step gives one for the change and one more when
    // the arrow or key is let go.
    std::vector<int> vscrolls;
    int closes = 0;
    // When false, OnClose counts the request but skips the base class, and the dialog stays open.
    bool closeEnds = true;

    // The same sequence serves loading and saving. A save stops at the first field that fails, so
    // the order decides which members change: with "7", "31" and "3" in the first three edits,
    // m_count becomes 7 while m_speed and m_value keep their old values.
    void DoDataExchange(CDataExchange& dx) override
    {
        dx.Control(ID_SPIN, m_spin);
        dx.Text(ID_COUNT, m_count);
        // The range checks receive a value and its limits but no control id. Each must directly
        // follow the Text call of its field, so that a failure gives the focus to the right edit.
        dx.MinMaxInt(m_count, 0, 9);
        dx.Text(ID_SPEED, m_speed);
        dx.MinMaxFloat(m_speed, 0.1f, 30.0f);
        dx.Text(ID_VALUE, m_value);
        dx.Text(ID_NAME, m_name);
        dx.Check(ID_CHECK, m_check);
        dx.Radio(ID_RADIO_A, m_radio);
        dx.Radio(ID_RADIO_P, m_radio2);
        dx.CBIndex(ID_COMBO, m_combo);
        dx.Text(ID_NOTES, m_notes);
    }
    void OnVScroll(int spinId) override { vscrolls.push_back(spinId); }
    void OnClose() override
    {
        ++closes;
        if (closeEnds)
            CDialog::OnClose();
    }
    using CDialog::OnOK;
};

// Gives null for a missing id and for controls of another class, such as the multi-line ID_NOTES,
// which is a QPlainTextEdit.
QLineEdit* Edit(CDialog& dlg, int id)
{
    return qobject_cast<QLineEdit*>(dlg.GetDlgItem(id));
}

// The scripted platform outlives a single test, so its recorded messages and prepared answers are
// cleared before each one.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GuiTestEnvironment::Platform().messages.clear();
        GuiTestEnvironment::Platform().answers.clear();
    }
    // Focus checks through QApplication need an active window, hence the wait. A failed ASSERT
    // returns from this helper alone: the test is marked as failed, but its body goes on.
    void ShowActive(CDialog& dlg)
    {
        dlg.Create();
        dlg.show();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    }
    std::vector<std::string> Messages() { return GuiTestEnvironment::Platform().MessageTexts(); }
};

TEST_F(DialogTest, BaseUnitsComeFromTheDejaVuSansFont)
{
    // 8 * 96 / 72 = 10.67, rounded to 11 pixels. The family is checked first because the base
    // units further down are the measures of this one font.
    const QFont font = CDialog::DialogFont(8);
    EXPECT_EQ(QFontInfo(font).family(), "DejaVu Sans");
    EXPECT_EQ(font.pixelSize(), 11); // 8 points on a 96-dpi screen
    CTestDialog dlg;
    const QSize units = dlg.BaseUnits();
    // DejaVu Sans at 11 pixels: the 52 letters are 353 pixels wide
    // ((353 / 26 + 1) / 2 = 7) and a line is 13 pixels high.
    EXPECT_EQ(units, QSize(7, 13));
    // x * cx / 4 and y * cy / 8, each rounded to nearest.
    EXPECT_EQ(dlg.MapDialogRect(QRect(4, 8, 40, 12)), QRect(7, 13, 70, 20));
    EXPECT_EQ(dlg.MapDialogRect(QRect(1, 1, 3, 3)),
              QRect(2, 2, 5, 5)); // 1.5 -> 2, 1.625 -> 2, 4.5 -> 5, 4.875 -> 5
    // 200 x 160 units come to 350 x 260 pixels (200 * 7 / 4 and 160 * 13 / 8). size() leaves out
    // the window frame, so the template describes the client area.
    EXPECT_EQ(dlg.size(), dlg.MapDialogRect(QRect(0, 0, 200, 160)).size());
}

TEST_F(DialogTest, ControlsAreMadeFromTheTemplateAtTheirRectangles)
{
    // The controls are there as soon as the dialog is constructed. Create is not called in this
    // test, so no exchange has run yet and no member has been loaded.
    CTestDialog dlg;
    const CDialogTemplate& t = TestTemplate();
    for (const ControlSpec& spec : t.controls) {
        // Several controls share this id, and GetDlgItem gives null for it, as checked further
        // down.
        if (spec.id == IDC_STATIC)
            continue;
        SCOPED_TRACE("control " + std::to_string(spec.id));
        QWidget* widget = dlg.GetDlgItem(spec.id);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget(), &dlg);
        const QRect expected = dlg.MapDialogRect(QRect(spec.x, spec.y, spec.w, spec.h));
        // The height in a template covers the opened list of a drop-down, so it does not match the
        // closed combo box and is left out.
        if (spec.kind == ControlKind::DropDownList) {
            EXPECT_EQ(widget->geometry().topLeft(), expected.topLeft());
            EXPECT_EQ(widget->width(), expected.width());
        } else if (spec.id != ID_BUDDY && spec.id != ID_SPIN) {
            // The buddy and the spin are left out because pairing changes their rectangles. The
            // spin test checks both.
            EXPECT_EQ(widget->geometry(), expected);
        }
    }
    // A hand-worked rectangle: 40, 7, 40, 12 with 7 x 13 units (7 * 13 / 8 = 11.4).
    EXPECT_EQ(dlg.GetDlgItem(ID_COUNT)->geometry(), QRect(70, 11, 70, 20));

    // The kinds.
    EXPECT_TRUE(qobject_cast<QPushButton*>(dlg.GetDlgItem(IDOK))->isDefault());
    EXPECT_FALSE(qobject_cast<QPushButton*>(dlg.GetDlgItem(IDCANCEL))->isDefault());
    EXPECT_NE(qobject_cast<QPushButton*>(dlg.GetDlgItem(ID_SWATCH)), nullptr);
    // Qt makes a focused autoDefault button the default button of its dialog, which the swatch
    // must not become.
    EXPECT_FALSE(qobject_cast<QPushButton*>(dlg.GetDlgItem(ID_SWATCH))->autoDefault());
    EXPECT_NE(Edit(dlg, ID_COUNT), nullptr);
    EXPECT_TRUE(Edit(dlg, ID_BUDDY)->isReadOnly());
    EXPECT_FALSE(Edit(dlg, ID_COUNT)->isReadOnly());
    EXPECT_NE(qobject_cast<QPlainTextEdit*>(dlg.GetDlgItem(ID_NOTES)), nullptr);
    EXPECT_NE(qobject_cast<QCheckBox*>(dlg.GetDlgItem(ID_CHECK)), nullptr);
    EXPECT_NE(qobject_cast<QRadioButton*>(dlg.GetDlgItem(ID_RADIO_Q)), nullptr);
    EXPECT_NE(qobject_cast<CSpinButtonCtrl*>(dlg.GetDlgItem(ID_SPIN)), nullptr);
    auto* combo = qobject_cast<QComboBox*>(dlg.GetDlgItem(ID_COMBO));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(1), "show");
    EXPECT_NE(qobject_cast<QFrame*>(dlg.GetDlgItem(ID_FRAME)), nullptr);
    EXPECT_TRUE(dlg.GetDlgItem(ID_FRAME)->isHidden());
    EXPECT_EQ(dlg.GetDlgItem(IDC_STATIC), nullptr);
    EXPECT_EQ(dlg.GetDlgItem(4711), nullptr);
    // The label lost its shortcut mark, the group box is there and lets clicks through.
    EXPECT_EQ(dlg.findChildren<QLabel*>().size() >= 1, true);
    bool sawLabel = false;
    for (QLabel* label : dlg.findChildren<QLabel*>())
        sawLabel = sawLabel || label->text() == "Count";
    EXPECT_TRUE(sawLabel);
    const auto boxes = dlg.findChildren<QGroupBox*>();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->title(), "Group");
    // The group box covers the check box and the radio buttons and comes after them in the
    // template. Without this attribute, a group box stacked above them would take their clicks.
    EXPECT_TRUE(boxes[0]->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(DialogTest, TabOrderIsTemplateOrder)
{
    CTestDialog dlg;
    ShowActive(dlg);
    // This is the template order without the labels, the group box, the spin and the hidden frame.
    // The read-only buddy keeps its place because its arrow keys drive the spin.
    const std::vector<int> order = {IDOK,       IDCANCEL, ID_COUNT,   ID_SPEED,   ID_VALUE,   ID_NAME,
                                    ID_BUDDY,   ID_CHECK, ID_RADIO_A, ID_RADIO_B, ID_RADIO_C, ID_RADIO_P,
                                    ID_RADIO_Q, ID_COMBO, ID_SWATCH,  ID_NOTES,   ID_APPLY};
    EXPECT_EQ(QApplication::focusWidget(), dlg.GetDlgItem(IDOK)); // the first control takes the focus
    QWidget* widget = dlg.GetDlgItem(IDOK);
    for (std::size_t i = 1; i < order.size(); ++i) {
        SCOPED_TRACE("after " + std::to_string(order[i - 1]));
        widget = widget->nextInFocusChain();
        // Skips what Tab would skip: widgets that take no focus and widgets that are hidden within
        // the dialog. The focus chain is a ring, so after the last widget it returns to the start.
        while (widget->focusPolicy() == Qt::NoFocus || !widget->isVisibleTo(&dlg))
            widget = widget->nextInFocusChain();
        EXPECT_EQ(widget, dlg.GetDlgItem(order[i]));
    }
}

TEST_F(DialogTest, LoadingShowsTheFieldsInTheCLocale)
{
    CTestDialog dlg;
    // Floats are shown with six significant digits, so this one loads as 1.23457e+06. Saving that
    // text back would give 1234570, not the original value.
    dlg.m_value = 1234567.0f;
    dlg.m_speed = 0.1f;
    ASSERT_TRUE(dlg.Create()); // the base OnInitDialog loads
    EXPECT_EQ(Edit(dlg, ID_COUNT)->text(), "5");
    EXPECT_EQ(Edit(dlg, ID_SPEED)->text(), "0.1");
    EXPECT_EQ(Edit(dlg, ID_VALUE)->text(), "1.23457e+06");
    EXPECT_EQ(Edit(dlg, ID_NAME)->text(), "abc");
    EXPECT_EQ(qobject_cast<QPlainTextEdit*>(dlg.GetDlgItem(ID_NOTES))->toPlainText(), "one\ntwo");
    EXPECT_TRUE(qobject_cast<QCheckBox*>(dlg.GetDlgItem(ID_CHECK))->isChecked());
    EXPECT_TRUE(qobject_cast<QRadioButton*>(dlg.GetDlgItem(ID_RADIO_B))->isChecked());
    EXPECT_FALSE(qobject_cast<QRadioButton*>(dlg.GetDlgItem(ID_RADIO_A))->isChecked());
    EXPECT_TRUE(qobject_cast<QRadioButton*>(dlg.GetDlgItem(ID_RADIO_P))->isChecked());
    EXPECT_EQ(qobject_cast<QComboBox*>(dlg.GetDlgItem(ID_COMBO))->currentIndex(), 2);
    // The spin member took the template's control and its buddy.
    EXPECT_EQ(dlg.GetDlgItem(ID_SPIN), &dlg.m_spin);
    EXPECT_EQ(dlg.m_spin.GetBuddy(), Edit(dlg, ID_BUDDY));

    // No radio at all.
    dlg.m_radio = -1;
    // Qt ignores setChecked(false) on the checked button of an exclusive group, so clearing a
    // whole group is a special case for the exchange and not a plain loop over the buttons.
    dlg.UpdateData(false);
    for (int id : {ID_RADIO_A, ID_RADIO_B, ID_RADIO_C})
        EXPECT_FALSE(qobject_cast<QRadioButton*>(dlg.GetDlgItem(id))->isChecked());
    // The two groups are apart: checking Q leaves B alone.
    qobject_cast<QRadioButton*>(dlg.GetDlgItem(ID_RADIO_B))->setChecked(true);
    // All five radio buttons have the dialog as parent, and Qt by default treats radio buttons of
    // one parent as a single exclusive set. The CS_GROUP on P has to divide them.
    qobject_cast<QRadioButton*>(dlg.GetDlgItem(ID_RADIO_Q))->setChecked(true);
    EXPECT_TRUE(qobject_cast<QRadioButton*>(dlg.GetDlgItem(ID_RADIO_B))->isChecked());
    EXPECT_FALSE(qobject_cast<QRadioButton*>(dlg.GetDlgItem(ID_RADIO_P))->isChecked());
}

// One save attempt and the members expected after it. A bad count leaves all three at their start
// values 5, 1 and 2.5, while a bad value still lets count 7 and speed 2 through, since those are
// saved earlier. The texts include numbers too large for their type: 99999999999 for an int and
// 1e39 for a float, whose limit is about 3.4e38.
struct ExchangeRow {
    int id;
    const char* text;
    const char* message; // null: accepted
    float speed;         // m_speed afterwards
    int count;           // m_count afterwards
    float value;         // m_value afterwards
};

// Every row starts from count 5, speed 1, value 2.5 in the fields and the
// texts "7", "2", "3" in the edits; the row's edit then gets its text.
const ExchangeRow kExchangeRows[] = {
    {ID_COUNT, "7", nullptr, 2, 7, 3},
    {ID_COUNT, " 0 ", nullptr, 2, 0, 3},
    {ID_COUNT, "9", nullptr, 2, 9, 3},
    {ID_COUNT, "10", "Please enter an integer between 0 and 9.", 1, 5, 2.5f},
    {ID_COUNT, "-1", "Please enter an integer between 0 and 9.", 1, 5, 2.5f},
    {ID_COUNT, "x", "Please enter an integer.", 1, 5, 2.5f},
    {ID_COUNT, "", "Please enter an integer.", 1, 5, 2.5f},
    {ID_COUNT, "1.5", "Please enter an integer.", 1, 5, 2.5f},
    {ID_COUNT, "99999999999", "Please enter an integer.", 1, 5, 2.5f},
    {ID_SPEED, "30", nullptr, 30, 7, 3},
    {ID_SPEED, "0.1", nullptr, 0.1f, 7, 3},
    {ID_SPEED, "0.05", "Please enter a number between 0.1 and 30.", 1, 7, 2.5f},
    {ID_SPEED, "31", "Please enter a number between 0.1 and 30.", 1, 7, 2.5f},
    {ID_SPEED, "abc", "Please enter a number.", 1, 7, 2.5f},
    {ID_SPEED, "nan", "Please enter a number.", 1, 7, 2.5f},
    {ID_SPEED, "inf", "Please enter a number.", 1, 7, 2.5f},
    {ID_SPEED, "1,5", "Please enter a number.", 1, 7, 2.5f},
    {ID_VALUE, "-1e3", nullptr, 2, 7, -1000},
    {ID_VALUE, "1e39", "Please enter a number.", 2, 7, 2.5f},
    {ID_VALUE, "", "Please enter a number.", 2, 7, 2.5f},
    {ID_VALUE, "-nan", "Please enter a number.", 2, 7, 2.5f},
};

TEST_F(DialogTest, SavingConvertsValidatesAndStopsAtTheFirstFailure)
{
    CTestDialog dlg;
    ShowActive(dlg);
    for (const ExchangeRow& row : kExchangeRows) {
        SCOPED_TRACE("control " + std::to_string(row.id) + " text \"" + row.text + "\"");
        GuiTestEnvironment::Platform().messages.clear();
        // The members are reset for each row because the dialog is reused and an accepted row
        // leaves its values behind.
        dlg.m_count = 5;
        dlg.m_speed = 1;
        dlg.m_value = 2.5f;
        dlg.m_name = "old";
        Edit(dlg, ID_COUNT)->setText("7");
        Edit(dlg, ID_SPEED)->setText("2");
        Edit(dlg, ID_VALUE)->setText("3");
        Edit(dlg, ID_NAME)->setText("new");
        // The focus starts outside the edits, so finding it on the row's field afterwards proves
        // that the failed save moved it there.
        dlg.GetDlgItem(IDOK)->setFocus();
        // Has to follow the default texts above, one of which would otherwise overwrite the row's
        // text in the same edit.
        Edit(dlg, row.id)->setText(row.text);

        const bool ok = dlg.UpdateData(true);
        EXPECT_EQ(ok, row.message == nullptr);
        EXPECT_EQ(dlg.m_count, row.count);
        EXPECT_FLOAT_EQ(dlg.m_speed, row.speed);
        EXPECT_FLOAT_EQ(dlg.m_value, row.value);
        if (row.message) {
            // An ASSERT, so that the next line can read messages[0] knowing that it exists.
            ASSERT_EQ(Messages(), std::vector<std::string>{row.message});
            EXPECT_EQ(GuiTestEnvironment::Platform().messages[0].icon, MessageIcon::Warning);
            EXPECT_EQ(QApplication::focusWidget(), dlg.GetDlgItem(row.id));
            // The refused text is selected so that typing replaces it. For the rows with an empty
            // text both sides are empty.
            EXPECT_EQ(Edit(dlg, row.id)->selectedText(), QString(row.text));
            EXPECT_EQ(dlg.m_name, "old"); // fields after the failing one stay
        } else {
            EXPECT_TRUE(Messages().empty());
            EXPECT_EQ(dlg.m_name, "new");
        }
    }
}

TEST_F(DialogTest, SavingReadsButtonsListsAndTexts)
{
    CTestDialog dlg;
    ShowActive(dlg);
    // Each click changes a value, so a control that was not read back would show: the check box
    // goes from 1 to 0, the first radio group from 1 to 2 and the second from 0 to 1.
    QTest::mouseClick(dlg.GetDlgItem(ID_CHECK), Qt::LeftButton);
    QTest::mouseClick(dlg.GetDlgItem(ID_RADIO_C), Qt::LeftButton);
    QTest::mouseClick(dlg.GetDlgItem(ID_RADIO_Q), Qt::LeftButton);
    qobject_cast<QComboBox*>(dlg.GetDlgItem(ID_COMBO))->setCurrentIndex(0);
    qobject_cast<QPlainTextEdit*>(dlg.GetDlgItem(ID_NOTES))->setPlainText("a\nb\n");
    ASSERT_TRUE(dlg.UpdateData(true));
    EXPECT_EQ(dlg.m_check, 0);
    EXPECT_EQ(dlg.m_radio, 2);
    EXPECT_EQ(dlg.m_radio2, 1);
    EXPECT_EQ(dlg.m_combo, 0);
    EXPECT_EQ(dlg.m_notes, "a\r\nb\r\n");
    // A click on the checked radio keeps it checked.
    QTest::mouseClick(dlg.GetDlgItem(ID_RADIO_C), Qt::LeftButton);
    EXPECT_TRUE(qobject_cast<QRadioButton*>(dlg.GetDlgItem(ID_RADIO_C))->isChecked());
}

TEST_F(DialogTest, NumbersStayInTheCLocaleUnderAGermanLocale)
{
    LocaleRestorer restore;
    // The default QLocale is separate from the C library's locale, so it is kept here and put back
    // on the last line. The checks in between are EXPECTs for that reason: an ASSERT would leave
    // early and the following tests would run with the German default.
    const QLocale previous;
    if (!SetGermanLocale())
        GTEST_SKIP() << "no German locale can be made here";
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    CTestDialog dlg;
    dlg.m_value = 2.5f;
    dlg.Create();
    EXPECT_EQ(Edit(dlg, ID_VALUE)->text(), "2.5");
    Edit(dlg, ID_VALUE)->setText("1.25");
    EXPECT_TRUE(dlg.UpdateData(true));
    EXPECT_FLOAT_EQ(dlg.m_value, 1.25f);
    // A decimal comma is refused even though both locales would accept it, and the member keeps
    // the 1.25 saved before.
    Edit(dlg, ID_VALUE)->setText("1,25");
    EXPECT_FALSE(dlg.UpdateData(true));
    EXPECT_EQ(Messages(), std::vector<std::string>{"Please enter a number."});
    EXPECT_FLOAT_EQ(dlg.m_value, 1.25f);
    QLocale::setDefault(previous);
}

TEST_F(DialogTest, SpinArrowsAndKeysMoveWithinTheRangeAndNotify)
{
    CTestDialog dlg;
    ShowActive(dlg);
    CSpinButtonCtrl& spin = dlg.m_spin;
    QLineEdit* buddy = Edit(dlg, ID_BUDDY);
    // The arrows sit inside the buddy's right edge.
    const QRect buddyRect = dlg.MapDialogRect(QRect(40, 52, 30, 12));
    const int spinWidth = dlg.MapDialogRect(QRect(0, 0, 11, 0)).width();
    // QRect::right() is x + width - 1, hence the + 1. The spin takes the last 19 pixels of the
    // buddy's rectangle (11 * 7 / 4 = 19.25) along with its top and height, and the edit shrinks
    // by the same width. The spin's own y and height from the template are not used.
    EXPECT_EQ(spin.geometry(),
              QRect(buddyRect.right() + 1 - spinWidth, buddyRect.y(), spinWidth, buddyRect.height()));
    EXPECT_EQ(buddy->geometry(),
              QRect(buddyRect.x(), buddyRect.y(), buddyRect.width() - spinWidth, buddyRect.height()));

    spin.SetRange(1, 4);
    spin.SetPos(2);
    EXPECT_EQ(buddy->text(), "2");
    EXPECT_TRUE(dlg.vscrolls.empty()); // setting is no user change

    // Both points lie close to an outer edge, well inside the half of their arrow: the upper half
    // counts up, the lower half counts down.
    const QPoint up(spin.width() / 2, 2), down(spin.width() / 2, spin.height() - 3);
    QTest::mouseClick(&spin, Qt::LeftButton, {}, up);
    EXPECT_EQ(spin.GetPos(), 3);
    EXPECT_EQ(buddy->text(), "3");
    EXPECT_EQ(dlg.vscrolls, (std::vector<int>{ID_SPIN, ID_SPIN})); // the change, then its end
    QTest::mouseClick(&spin, Qt::LeftButton, {}, up);
    dlg.vscrolls.clear();
    QTest::mouseClick(&spin, Qt::LeftButton, {}, up); // at the top: no change, only the end
    EXPECT_EQ(spin.GetPos(), 4);
    EXPECT_EQ(dlg.vscrolls, (std::vector<int>{ID_SPIN}));
    QTest::mouseClick(&spin, Qt::LeftButton, {}, down);
    EXPECT_EQ(spin.GetPos(), 3);

    // Arrow keys in the (read-only) buddy.
    buddy->setFocus();
    dlg.vscrolls.clear();
    QTest::keyClick(buddy, Qt::Key_Down);
    EXPECT_EQ(spin.GetPos(), 2);
    EXPECT_EQ(dlg.vscrolls, (std::vector<int>{ID_SPIN, ID_SPIN}));
    QTest::keyClick(buddy, Qt::Key_Down);
    // Meets the lower limit: the key before went from 2 to 1, and this one leaves the position at
    // 1.
    QTest::keyClick(buddy, Qt::Key_Down);
    EXPECT_EQ(spin.GetPos(), 1);
    EXPECT_EQ(buddy->text(), "1");
    QTest::keyClick(buddy, Qt::Key_Up);
    EXPECT_EQ(spin.GetPos(), 2);

    // A held arrow repeats, and ends once when let go.
    spin.SetRange(0, 100);
    spin.SetPos(10);
    dlg.vscrolls.clear();
    QTest::mousePress(&spin, Qt::LeftButton, {}, up);
    QTest::qWait(650); // 400 ms before the first repeat, then every 100 ms
    QTest::mouseRelease(&spin, Qt::LeftButton, {}, up);
    // The press steps to 11 at once, and repeats near 400, 500 and 600 ms can bring it to 14.
    // Asking for 12 leaves room for a slow machine.
    EXPECT_GE(spin.GetPos(), 12);
    // One notification for each step plus one for the release: going from 10 to 14 gives 4 + 1 =
    // 5. Taking the count from the actual position keeps the check independent of timing.
    EXPECT_EQ(int(dlg.vscrolls.size()), spin.GetPos() - 10 + 1);
    const int held = spin.GetPos();
    // Longer than one 100 ms repeat, so a timer that was still running would move the position.
    QTest::qWait(150);
    EXPECT_EQ(spin.GetPos(), held); // stopped with the release

    // A new range clamps the position.
    spin.SetRange(0, 1);
    EXPECT_EQ(spin.GetPos(), 1);
    spin.SetPos(-5);
    EXPECT_EQ(spin.GetPos(), 0);
    EXPECT_EQ(buddy->text(), "0");
}

TEST_F(DialogTest, SpinOutlivesItsBuddy)
{
    // The buddy's destructor still sends it events (hide, focus out), which pass
    // through the spin's filter when the edit is no longer a QLineEdit; the
    // sanitizer build reports any downcast of it there.
    QWidget window;
    // The window is the parent of both. Deleting the buddy by hand takes it out of the window's
    // child list, so it is not deleted a second time at the end.
    auto* buddy = new QLineEdit(&window);
    auto* spin = new CSpinButtonCtrl(&window);
    spin->SetRange(0, 9);
    spin->SetBuddy(buddy);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    buddy->setFocus();
    QTest::keyClick(buddy, Qt::Key_Up);
    EXPECT_EQ(spin->GetPos(), 1);

    delete buddy;
    EXPECT_EQ(spin->GetBuddy(), nullptr);
    // The position still moves without a buddy: there is just no text left to update.
    spin->Step(+1);
    EXPECT_EQ(spin->GetPos(), 2);
}

TEST_F(DialogTest, EnterRunsTheDefaultButtonEscCancelsCloseBoxAsks)
{
    {
        SCOPED_TRACE("Enter in an edit with good texts: OK");
        CTestDialog dlg;
        ShowActive(dlg);
        Edit(dlg, ID_COUNT)->setFocus();
        Edit(dlg, ID_COUNT)->setText("8");
        QTest::keyClick(Edit(dlg, ID_COUNT), Qt::Key_Return);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), IDOK);
        EXPECT_EQ(dlg.m_count, 8);
    }
    {
        SCOPED_TRACE("Enter with a bad text: the message, the dialog stays");
        CTestDialog dlg;
        ShowActive(dlg);
        Edit(dlg, ID_SPEED)->setText("zz");
        // The bad text is in the speed edit while the key goes to the count edit. The focus check
        // below therefore shows a move to the failing field, not that the focus stayed where it
        // was.
        Edit(dlg, ID_COUNT)->setFocus();
        QTest::keyClick(Edit(dlg, ID_COUNT), Qt::Key_Enter);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(Messages(), std::vector<std::string>{"Please enter a number."});
        EXPECT_EQ(QApplication::focusWidget(), dlg.GetDlgItem(ID_SPEED));
        // The fixture clears messages between tests, not between these blocks, and the Esc block
        // expects an empty list.
        GuiTestEnvironment::Platform().messages.clear();
    }
    {
        SCOPED_TRACE("Enter on a focused push button presses that button");
        CTestDialog dlg;
        ShowActive(dlg);
        int applied = 0;
        // Apply is not the dialog's default button. Its handler running once while the dialog
        // stays open shows that Enter went to it instead of OK.
        dlg.MapClicked(ID_APPLY, [&] { ++applied; });
        dlg.GetDlgItem(ID_APPLY)->setFocus();
        QTest::keyClick(dlg.GetDlgItem(ID_APPLY), Qt::Key_Return);
        EXPECT_EQ(applied, 1);
        EXPECT_TRUE(dlg.isVisible());
    }
    {
        SCOPED_TRACE("Esc: cancel without an exchange");
        CTestDialog dlg;
        ShowActive(dlg);
        // Not an integer, so an exchange would produce a message. The empty message list and the
        // count of 5 show that none took place.
        Edit(dlg, ID_COUNT)->setText("bad");
        Edit(dlg, ID_COUNT)->setFocus();
        QTest::keyClick(Edit(dlg, ID_COUNT), Qt::Key_Escape);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), IDCANCEL);
        EXPECT_TRUE(Messages().empty());
        EXPECT_EQ(dlg.m_count, 5);
    }
    {
        SCOPED_TRACE("close box: OnClose decides");
        CTestDialog dlg;
        ShowActive(dlg);
        // close() is a request here: when OnClose does not reach the base class, the dialog stays
        // visible. With the base call it ends like a cancel, with IDCANCEL as result.
        dlg.closeEnds = false;
        dlg.close();
        EXPECT_EQ(dlg.closes, 1);
        EXPECT_TRUE(dlg.isVisible());
        dlg.closeEnds = true;
        dlg.close();
        EXPECT_EQ(dlg.closes, 2);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), IDCANCEL);
    }
    {
        SCOPED_TRACE("a handler for IDOK replaces OnOK");
        CTestDialog dlg;
        ShowActive(dlg);
        int oks = 0;
        // The handler does not call OnOK, so the dialog stays open. Enter in an edit and a click
        // on the button both lead to it, which makes two calls.
        dlg.MapClicked(IDOK, [&] { ++oks; });
        QTest::keyClick(Edit(dlg, ID_COUNT), Qt::Key_Return);
        QTest::mouseClick(dlg.GetDlgItem(IDOK), Qt::LeftButton);
        EXPECT_EQ(oks, 2);
        EXPECT_TRUE(dlg.isVisible());
    }
}

TEST_F(DialogTest, DoModalReturnsWhatEndDialogGives)
{
    CTestDialog dlg;
    // DoModal does not return until the dialog ends, so whatever ends it must be queued
    // beforehand. A timer of 0 ms fires once the event loop is running.
    QTimer::singleShot(0, &dlg, [&] { dlg.EndDialog(IDOK); });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    CTestDialog other;
    QTimer::singleShot(0, &other, [&] { QTest::keyClick(&other, Qt::Key_Escape); });
    EXPECT_EQ(other.DoModal(), IDCANCEL);
}

// A message box that, like a real one, takes the focus away while it is up.
class FocusTakingPlatform : public CScriptedPlatform {
public:
    // Runs at the point where a real box would be on screen, before the base class records the
    // message. An empty function is skipped.
    std::function<void()> whileShown;
    MessageAnswer MessageBox(const std::string& text, MessageIcon icon, MessageButtons buttons) override
    {
        if (whileShown)
            whileShown();
        return CScriptedPlatform::MessageBox(text, icon, buttons);
    }
};

// Installs a platform for one scope and puts the shared one back at the end, even when an ASSERT
// leaves the test early. The platform must be declared before the swap, so that it is destroyed
// after it has been uninstalled.
struct PlatformSwap {
    explicit PlatformSwap(CPlatform& platform) { CPlatform::Install(&platform); }
    ~PlatformSwap() { GuiTestEnvironment::InstallPlatform(); }
};

TEST_F(DialogTest, OneBadFieldShowsOneMessage)
{
    CTestDialog dlg;
    ShowActive(dlg);
    int exchanges = 0;
    // Saves the whole dialog whenever a mapped edit loses the focus. Counting the calls shows a
    // second exchange even if its message were suppressed.
    auto takeOnFocusLoss = [&] {
        ++exchanges;
        dlg.UpdateData(true);
    };
    // ID_NAME is mapped as well, since the message hook puts the focus there. Taking it away again
    // could start another exchange.
    for (int id : {ID_COUNT, ID_SPEED, ID_VALUE, ID_NAME})
        dlg.MapKillFocus(id, takeOnFocusLoss);

    FocusTakingPlatform platform;
    PlatformSwap swap(platform);
    // The message box moves the focus to another edit while it is shown.
    platform.whileShown = [&] { Edit(dlg, ID_NAME)->setFocus(Qt::OtherFocusReason); };

    Edit(dlg, ID_COUNT)->setFocus();
    Edit(dlg, ID_COUNT)->setText("x");
    // Tab moves the focus from the count to the speed, the exchange fails on "x", and the focus
    // goes back to the count. The hook and that return take the focus from two more mapped edits,
    // yet the number of exchanges must stay at 1.
    QTest::keyClick(Edit(dlg, ID_COUNT), Qt::Key_Tab); // leave the bad field
    // Lets posted events run before the checks, so that a late second exchange would be counted.
    QApplication::processEvents();
    EXPECT_EQ(platform.MessageTexts(), std::vector<std::string>{"Please enter an integer."});
    EXPECT_EQ(exchanges, 1);
    EXPECT_EQ(QApplication::focusWidget(), dlg.GetDlgItem(ID_COUNT)); // back on the bad field

    // A click on a button whose press leaves the bad field: one message, and
    // the button's own action does not run.
    platform.messages.clear();
    // With no hook, the mouse press alone moves the focus in this part.
    platform.whileShown = nullptr;
    int applied = 0;
    dlg.MapClicked(ID_APPLY, [&] {
        ++applied;
        dlg.UpdateData(true);
    });
    QTest::mouseClick(dlg.GetDlgItem(ID_APPLY), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(platform.MessageTexts(), std::vector<std::string>{"Please enter an integer."});
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(QApplication::focusWidget(), dlg.GetDlgItem(ID_COUNT));

    // Once the text is good, the same click acts again.
    platform.messages.clear();
    Edit(dlg, ID_COUNT)->setText("4");
    // The press saves the count as the field is left, this time without a failure, so the click
    // goes through and its handler saves once more.
    QTest::mouseClick(dlg.GetDlgItem(ID_APPLY), Qt::LeftButton);
    EXPECT_EQ(applied, 1);
    EXPECT_TRUE(platform.MessageTexts().empty());
    EXPECT_EQ(dlg.m_count, 4);
}

TEST_F(DialogTest, AModalMessageWindowStartsNoSecondExchange)
{
    CTestDialog dlg;
    ShowActive(dlg);
    int exchanges = 0;
    for (int id : {ID_COUNT, ID_SPEED}) {
        dlg.MapKillFocus(id, [&] {
            ++exchanges;
            dlg.UpdateData(true);
        });
    }
    FocusTakingPlatform platform;
    PlatformSwap swap(platform);
    // A real modal window with a field of its own, up for a moment.
    platform.whileShown = [&] {
        // Unlike the hook in the test before, which moves the focus inside the dialog, this window
        // takes the activation away from it and runs an event loop of its own in the middle of the
        // exchange.
        QDialog box(&dlg);
        auto* field = new QLineEdit(&box);
        box.show();
        box.activateWindow();
        field->setFocus();
        // Must be started before exec(), which blocks until the box is accepted.
        QTimer::singleShot(150, &box, &QDialog::accept);
        box.exec();
    };
    Edit(dlg, ID_COUNT)->setFocus();
    Edit(dlg, ID_COUNT)->setText("x");
    QTest::keyClick(Edit(dlg, ID_COUNT), Qt::Key_Tab);
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    // Leaves time for late focus events to arrive, so that an exchange they started would be
    // counted below.
    QTest::qWait(50);
    EXPECT_EQ(platform.MessageTexts(), std::vector<std::string>{"Please enter an integer."});
    EXPECT_EQ(exchanges, 1);
    EXPECT_EQ(dlg.focusWidget(), dlg.GetDlgItem(ID_COUNT));
}

TEST_F(DialogTest, WindowGoingInactiveIsNoFocusLoss)
{
    CTestDialog dlg;
    ShowActive(dlg);
    int exchanges = 0;
    dlg.MapKillFocus(ID_COUNT, [&] {
        ++exchanges;
        dlg.UpdateData(true);
    });
    Edit(dlg, ID_COUNT)->setFocus();
    Edit(dlg, ID_COUNT)->setText("x");
    QWidget other;
    other.setWindowTitle("another window");
    other.show();
    other.activateWindow();
    // Qt sends the edit a focus-out event here too, with the change of active window as its
    // reason. The dialog has to tell this from leaving the field, or each switch between the
    // program's own windows would run an exchange.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(exchanges, 0);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(DialogTest, AnotherApplicationTakingTheActivationIsAFocusLoss)
{
    CTestDialog dlg;
    ShowActive(dlg);
    int exchanges = 0;
    dlg.MapKillFocus(ID_COUNT, [&] {
        ++exchanges;
        dlg.UpdateData(true);
    });
    // Connects to the X server as a client apart from this application, so when it takes the
    // focus, none of the application's windows is active. That is the difference from the test
    // before, where the focus went to another window of the same program.
    OtherXClient other;
    ASSERT_TRUE(other.Usable());
    Edit(dlg, ID_COUNT)->setFocus();
    Edit(dlg, ID_COUNT)->setText("7");
    other.TakeFocus();
    // The X server reports the focus change asynchronously, so this polls for up to 5 seconds
    // until no window of this application is active.
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() == nullptr; }, 5000));
    EXPECT_EQ(exchanges, 1);
    EXPECT_EQ(dlg.m_count, 7);
    EXPECT_TRUE(Messages().empty());

    // Back in the dialog and out again: each leaving takes the field once.
    other.GiveFocusTo(std::uint32_t(dlg.winId()));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    // Differs from the 7 saved before, so the member shows that the second leaving ran a real
    // save.
    Edit(dlg, ID_COUNT)->setText("3");
    other.TakeFocus();
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() == nullptr; }, 5000));
    EXPECT_EQ(exchanges, 2);
    EXPECT_EQ(dlg.m_count, 3);
    other.GiveFocusTo(std::uint32_t(dlg.winId())); // the tests after this one expect the focus here
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
}

TEST_F(DialogTest, AValueWiderThanItsEditShowsItsStart)
{
    CTestDialog dlg;
    ShowActive(dlg);
    const std::string wide = "300.000000123456789012345678901234567890";
    struct Row {
        // Each row names one way for text to reach an edit, the helper or the exchange, and the
        // edit it lands in.
        const char* name;
        std::function<void()> write;
        int id;
    };
    const Row rows[] = {
        {"SetDlgItemText", [&] { dlg.SetDlgItemText(ID_VALUE, wide); }, ID_VALUE},
        {"exchange to the controls",
         [&] {
             dlg.m_name = wide;
             dlg.UpdateData(false);
         },
         ID_NAME},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QLineEdit* edit = Edit(dlg, row.id);
        // Secures the premise: if the text fitted the edit, nothing could scroll and the position
        // check at the end would prove little.
        ASSERT_GT(edit->fontMetrics().horizontalAdvance(QString::fromStdString(wide)), edit->width());
        row.write();
        QApplication::processEvents();
        EXPECT_EQ(edit->text().toStdString(), wide);
        // QLineEdit::setText leaves the caret at the end of the text, which would scroll a long
        // value to its last characters. Position 0 means that the caret was moved back.
        EXPECT_EQ(edit->cursorPosition(), 0);
        // The first characters are the ones on screen: the caret sits at the
        // edit's left edge, so nothing has been scrolled away before it.
        EXPECT_LT(edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), edit->width() / 4);
    }
}

TEST_F(DialogTest, HelpersReachTheControls)
{
    CTestDialog dlg;
    dlg.SetDlgItemText(ID_NAME, "hello");
    EXPECT_EQ(dlg.GetDlgItemText(ID_NAME), "hello");
    dlg.SetDlgItemText(IDOK, "Close");
    EXPECT_EQ(dlg.GetDlgItemText(IDOK), "Close");
    dlg.SetReadOnly(ID_NAME, true);
    EXPECT_TRUE(Edit(dlg, ID_NAME)->isReadOnly());
    dlg.SetReadOnly(ID_NAME, false);
    EXPECT_FALSE(Edit(dlg, ID_NAME)->isReadOnly());
    dlg.EnableItem(ID_APPLY, false);
    EXPECT_FALSE(dlg.GetDlgItem(ID_APPLY)->isEnabled());
    int applied = 0;
    dlg.MapClicked(ID_APPLY, [&] { ++applied; });
    // A disabled control refuses the command: the call returns false and the handler does not run,
    // so the count of 1 below comes from the call after enabling.
    EXPECT_FALSE(dlg.SendCommand(ID_APPLY)); // disabled
    dlg.EnableItem(ID_APPLY, true);
    EXPECT_TRUE(dlg.SendCommand(ID_APPLY));
    EXPECT_EQ(applied, 1);
    int chosen = -1;
    dlg.MapSelEndOk(ID_COMBO,
                    [&] { chosen = qobject_cast<QComboBox*>(dlg.GetDlgItem(ID_COMBO))->currentIndex(); });
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the signal is sent by hand on the next line. The index must be set first because the handler
    // reads it from the combo box, not from the signal.
    qobject_cast<QComboBox*>(dlg.GetDlgItem(ID_COMBO))->setCurrentIndex(1);
    emit qobject_cast<QComboBox*>(dlg.GetDlgItem(ID_COMBO))->activated(1);
    EXPECT_EQ(chosen, 1);
    dlg.ShowItem(ID_FRAME, true);
    // isHidden() tells whether the frame itself was hidden. isVisible() would be false here in any
    // case, because the dialog is not shown in this test.
    EXPECT_FALSE(dlg.GetDlgItem(ID_FRAME)->isHidden());
}

} // namespace
