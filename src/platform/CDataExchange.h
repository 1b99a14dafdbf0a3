#pragma once

#include <string>

class CDialog;
class CSpinButtonCtrl;

// One pass of a dialog's data exchange (CDialog::UpdateData): between the
// controls and the dialog's fields, in the order DoDataExchange names them.
// Saving (controls -> fields) converts and validates; the first text that does
// not convert or validate shows the standard message through the platform,
// puts the focus on that control, and stops the pass: that field and every one
// after it keep their values, and UpdateData returns false.
// Loading (fields -> controls) never fails.
//
//   void CMyDlg::DoDataExchange(CDataExchange& dx)
//   {
//       dx.Text(1262, m_pointSize);
//       dx.MinMaxInt(m_pointSize, 0, 9);
//       dx.Radio(1001, m_projection);
//       dx.Text(1025, m_autoSpeed);
//       dx.MinMaxFloat(m_autoSpeed, 0.1f, 30.0f);
//   }
class CDataExchange {
public:
    CDataExchange(CDialog& dialog, bool saveAndValidate);

    const bool m_bSaveAndValidate; // true: controls -> fields
    CDialog& m_dialog;

    // True once a control has failed; every call after it does nothing.
    bool Failed() const { return m_failed; }

    // Edit texts. Numbers are read and written in the C locale: int as "%d",
    // float as "%.6g", double as "%.15g". "nan", "inf" and out-of-range
    // numbers are refused with the number message.
    void Text(int id, int& value);
    void Text(int id, float& value);
    void Text(int id, double& value);
    // Multi-line edits give their text with "\r\n" line ends, as typed text
    // would be stored; "\r\n" and "\n" both end a line when shown.
    void Text(int id, std::string& value);

    // Range checks of the field exchanged just before; on failure the field
    // gets back the value it had before that exchange.
    void MinMaxInt(int& value, int minimum, int maximum);
    void MinMaxFloat(float& value, float minimum, float maximum);
    void MinMaxDouble(double& value, double minimum, double maximum);

    // Check box: 0 unchecked, 1 checked, 2 indeterminate.
    void Check(int id, int& value);
    void Check(int id, bool& value);
    // Radio group starting at firstId: index of the checked button, -1 for none.
    void Radio(int firstId, int& index);
    // Drop-down list: index of the selected item, -1 for none.
    void CBIndex(int id, int& index);
    // Binds a spin control object of the dialog to the up-down control id
    // (the first time only; the control takes over position and range).
    void Control(int id, CSpinButtonCtrl& spin);

private:
    enum class LastKind { None, Int, Float, Double };

    void Fail(int id, const std::string& message);
    void RememberInt(int id, int* field, int oldValue);

    bool m_failed = false;
    int m_lastId = 0;
    LastKind m_lastKind = LastKind::None;
    void* m_lastField = nullptr;
    int m_lastInt = 0;
    float m_lastFloat = 0;
    double m_lastDouble = 0;
};
