/*
 * Moves values between a dialog's controls and its fields, one call per control, in the direction
 * fixed at construction. A number that saves well leaves its control id, field address and former
 * value behind, so that a range check straight after it can put the former value back. The first
 * failure sets m_failed, and each later call of the pass returns without touching its field or
 * control. Order therefore matters: a MinMax call belongs directly after the Text call for the
 * same field.
 */
#include "platform/CDataExchange.h"

#include "platform/CDialog.h"
#include "platform/CPlatform.h"
#include "platform/CSpinButtonCtrl.h"
#include "platform/DialogText.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>

#include <cfloat>

namespace {

// Digits a float or double needs to come back unchanged from its text, as
// the framework shows them ("%.6g" and "%.15g").
constexpr int kFloatDigits = FLT_DIG;
constexpr int kDoubleDigits = DBL_DIG;

} // namespace

CDataExchange::CDataExchange(CDialog& dialog, bool saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_dialog(dialog)
{
}

// The message comes before the focus move, which NoteExchangeFailure does at once or, inside a
// kill-focus handler, puts off until that handler has returned. An id without a control still
// counts as a failure but moves no focus.
void CDataExchange::Fail(int id, const std::string& message)
{
    m_failed = true;
    CPlatform::Get().MessageBox(message, MessageIcon::Warning, MessageButtons::Ok);
    m_dialog.NoteExchangeFailure(m_dialog.GetDlgItem(id));
}

void CDataExchange::Text(int id, int& value)
{
    if (m_failed)
        return;
    // Cleared first and set again only after a successful parse, so a range check cannot restore a
    // value that belongs to an older exchange.
    m_lastKind = LastKind::None;
    if (!m_bSaveAndValidate) {
        m_dialog.SetDlgItemText(id, DialogText::FormatInt(value));
        return;
    }
    const auto parsed = DialogText::ParseInt(m_dialog.GetDlgItemText(id));
    if (!parsed) {
        Fail(id, "Please enter an integer.");
        return;
    }
    m_lastId = id;
    m_lastKind = LastKind::Int;
    m_lastField = &value;
    // The old value has to be kept before the field is overwritten. With 5 in the field and "12"
    // typed, m_lastInt becomes 5 and value 12; MinMaxInt(value, 0, 9) then puts 5 back and fails.
    m_lastInt = value;
    value = *parsed;
}

void CDataExchange::Text(int id, float& value)
{
    if (m_failed)
        return;
    m_lastKind = LastKind::None;
    if (!m_bSaveAndValidate) {
        m_dialog.SetDlgItemText(id, DialogText::FormatNumber(value, kFloatDigits));
        return;
    }
    const auto parsed = DialogText::ParseNumber(m_dialog.GetDlgItemText(id), true);
    if (!parsed) {
        Fail(id, "Please enter a number.");
        return;
    }
    m_lastId = id;
    m_lastKind = LastKind::Float;
    m_lastField = &value;
    m_lastFloat = value;
    // Narrowed before any range check, so a limit such as 0.1f is compared with the value as the
    // field holds it.
    value = float(*parsed);
}

void CDataExchange::Text(int id, double& value)
{
    if (m_failed)
        return;
    m_lastKind = LastKind::None;
    if (!m_bSaveAndValidate) {
        m_dialog.SetDlgItemText(id, DialogText::FormatNumber(value, kDoubleDigits));
        return;
    }
    const auto parsed = DialogText::ParseNumber(m_dialog.GetDlgItemText(id), false);
    if (!parsed) {
        Fail(id, "Please enter a number.");
        return;
    }
    m_lastId = id;
    m_lastKind = LastKind::Double;
    m_lastField = &value;
    m_lastDouble = value;
    value = *parsed;
}

void CDataExchange::Text(int id, std::string& value)
{
    if (m_failed)
        return;
    m_lastKind = LastKind::None;
    if (m_bSaveAndValidate)
        value = m_dialog.GetDlgItemText(id);
    else
        m_dialog.SetDlgItemText(id, value);
}

void CDataExchange::MinMaxInt(int& value, int minimum, int maximum)
{
    // Loading skips the check, so a field already outside its limits is still shown.
    if (m_failed || !m_bSaveAndValidate)
        return;
    if (value >= minimum && value <= maximum)
        return;
    // Kind and address must both match, since only then does m_lastInt hold this field's former
    // value.
    if (m_lastKind == LastKind::Int && m_lastField == &value)
        value = m_lastInt;
    Fail(m_lastId, "Please enter an integer between " + DialogText::FormatInt(minimum) + " and " +
                       DialogText::FormatInt(maximum) + ".");
}

void CDataExchange::MinMaxFloat(float& value, float minimum, float maximum)
{
    if (m_failed || !m_bSaveAndValidate)
        return;
    // Both limits are inclusive, and a NaN is refused because it fails both comparisons.
    if (value >= minimum && value <= maximum)
        return;
    if (m_lastKind == LastKind::Float && m_lastField == &value)
        value = m_lastFloat;
    Fail(m_lastId, "Please enter a number between " + DialogText::FormatNumber(minimum, kFloatDigits) +
                       " and " + DialogText::FormatNumber(maximum, kFloatDigits) + ".");
}

void CDataExchange::MinMaxDouble(double& value, double minimum, double maximum)
{
    if (m_failed || !m_bSaveAndValidate)
        return;
    if (value >= minimum && value <= maximum)
        return;
    if (m_lastKind == LastKind::Double && m_lastField == &value)
        value = m_lastDouble;
    Fail(m_lastId, "Please enter a number between " + DialogText::FormatNumber(minimum, kDoubleDigits) +
                       " and " + DialogText::FormatNumber(maximum, kDoubleDigits) + ".");
}

void CDataExchange::Check(int id, int& value)
{
    if (m_failed)
        return;
    m_lastKind = LastKind::None;
    auto* box = qobject_cast<QAbstractButton*>(m_dialog.GetDlgItem(id));
    if (!box)
        return;
    auto* tristate = qobject_cast<QCheckBox*>(box);
    if (m_bSaveAndValidate) {
        if (tristate)
            value = tristate->checkState() == Qt::Checked            ? 1
                    : tristate->checkState() == Qt::PartiallyChecked ? 2
                                                                     : 0;
        else
            value = box->isChecked() ? 1 : 0;
        return;
    }
    // Only a check box can show the third state; on another kind of button a 2 is simply non-zero
    // and shows as checked.
    if (tristate && value == 2) {
        tristate->setTristate(true);
        tristate->setCheckState(Qt::PartiallyChecked);
    } else {
        box->setChecked(value != 0);
    }
}

void CDataExchange::Check(int id, bool& value)
{
    // Starting from the current value means a missing control leaves the field as it was. An
    // indeterminate box gives 2, which is stored as true.
    int state = value ? 1 : 0;
    Check(id, state);
    if (!m_failed && m_bSaveAndValidate)
        value = state != 0;
}

void CDataExchange::Radio(int firstId, int& index)
{
    if (m_failed)
        return;
    m_lastKind = LastKind::None;
    const std::vector<QWidget*> group = m_dialog.RadioGroup(firstId);
    if (m_bSaveAndValidate) {
        // Stays -1 when no button is checked or when firstId names no radio button, as the group
        // is then empty.
        index = -1;
        for (std::size_t i = 0; i < group.size(); ++i)
            if (static_cast<QAbstractButton*>(group[i])->isChecked())
                index = int(i);
        return;
    }
    m_dialog.CheckRadio(firstId, index);
}

void CDataExchange::CBIndex(int id, int& index)
{
    if (m_failed)
        return;
    m_lastKind = LastKind::None;
    auto* combo = qobject_cast<QComboBox*>(m_dialog.GetDlgItem(id));
    if (!combo)
        return;
    // Loading turns an index outside the list into -1, which clears the selection: with 3 entries,
    // both 3 and -5 select nothing.
    if (m_bSaveAndValidate)
        index = combo->currentIndex();
    else
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

void CDataExchange::Control(int id, CSpinButtonCtrl& spin)
{
    if (m_failed)
        return;
    m_lastKind = LastKind::None;
    // Done in both directions. The comparison matters because SubclassDlgItem deletes the control
    // it replaces; once spin is in place, later passes do nothing here.
    if (m_dialog.GetDlgItem(id) != &spin)
        m_dialog.SubclassDlgItem(id, &spin);
}
