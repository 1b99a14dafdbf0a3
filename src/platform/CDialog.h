#pragma once

// A dialog built from a template held as data, with the classic dialog
// framework's habits: controls found by id, dialog units turned into pixels
// from the dialog font, the data exchange between controls and fields
// (UpdateData / DoDataExchange), Enter pressing the default button, Esc and
// the close box cancelling, and handlers registered by control id.
//
// How a dialog declares itself:
//
//   // The template, usually a function returning a static object.
//   const CDialogTemplate& MovieTemplate()
//   {
//       static const CDialogTemplate t = [] {
//           CDialogTemplate d;
//           d.id = 130;
//           d.caption = "Movie properties";
//           d.width = 155; d.height = 93;
//           d.controls = {
//               {IDOK, ControlKind::DefPushButton, "OK", 99, 50, 50, 14},
//               {IDCANCEL, ControlKind::PushButton, "Cancel", 98, 71, 50, 14},
//               {1014, ControlKind::Edit, "", 109, 7, 40, 14},
//               {1016, ControlKind::RadioButton, "Y", 22, 57, 20, 10, CS_GROUP},
//               {1017, ControlKind::RadioButton, "Z", 22, 72, 20, 10},
//           };
//           return d;
//       }();
//       return t;
//   }
//
//   class CVideoProps : public CExTooltipDialog {
//   public:
//       CVideoProps() : CExTooltipDialog(MovieTemplate())
//       {
//           MapClicked(1003, [this] { OnLoad(); });      // BN_CLICKED
//           MapKillFocus(1262, [this] { OnPointSize(); }); // EN_KILLFOCUS
//           MapSelEndOk(1310, [this] { OnClickAction(); }); // CBN_SELENDOK
//       }
//       int m_nFrameRate = 25;
//   protected:
//       void DoDataExchange(CDataExchange& dx) override
//       {
//           dx.Text(1014, m_nFrameRate);
//           dx.MinMaxInt(m_nFrameRate, 4, 60);
//       }
//       bool OnInitDialog() override; // call the base first: it fills the controls
//       void OnVScroll(int spinId) override; // a spin control moved
//   };
//
//   CVideoProps dlg;
//   if (dlg.DoModal() == IDOK) ...
//
// Without a handler, a click of IDOK runs OnOK (exchange, then EndDialog(IDOK))
// and a click of IDCANCEL runs OnCancel (EndDialog(IDCANCEL)). Enter runs the
// default button's command (the focused push button's, if one has the focus),
// Esc the command IDCANCEL, the close box OnClose (which runs OnCancel unless
// overridden). Tests call Create() and show() instead of DoModal().
//
// Focus-loss handlers are not run while an exchange is in progress, while
// another focus-loss handler runs, or while the failing control gets the focus
// back; nor when another window of the program (a message box, a sub-dialog)
// takes the activation, since the user comes back to the field. The activation
// going to another application is a focus loss like any other. A click whose
// mouse press made a focus-loss exchange fail is dropped. So one bad field
// shows one message.

#include "platform/CDialogTemplate.h"

#include <QDialog>
#include <QFont>
#include <QPointer>
#include <QRect>

#include <functional>
#include <map>
#include <string>
#include <vector>

class CDataExchange;
class QButtonGroup;

class CDialog : public QDialog {
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    explicit CDialog(const CDialogTemplate& dialogTemplate, QWidget* parent = nullptr);
    ~CDialog() override;

    // Runs OnInitDialog and puts the focus on the first control that takes
    // it; false if OnInitDialog returned false.
    // Does nothing the second time. Does not show the dialog.
    bool Create();
    // Create (if not done), then runs modally; the value given to EndDialog.
    int DoModal();
    void EndDialog(int result);

    // The control with this id, or null (also for IDC_STATIC). The controls
    // exist from construction on.
    QWidget* GetDlgItem(int id) const;
    // Puts `widget` in place of control id (its rectangle, visibility, enabled
    // state, tab position, handlers); the dialog takes it as a child but does
    // not own it when it is a member of the derived dialog. False if no such id.
    bool SubclassDlgItem(int id, QWidget* widget);

    // saveAndValidate true: controls -> fields, false: fields -> controls.
    // False when a control failed (its message has been shown).
    bool UpdateData(bool saveAndValidate = true);

    void SetDlgItemText(int id, const std::string& text);
    std::string GetDlgItemText(int id) const;
    void SetReadOnly(int id, bool readOnly);
    void EnableItem(int id, bool enable);
    void ShowItem(int id, bool show);
    // Focus to the control; an edit gets all its text selected.
    void GotoDlgCtrl(QWidget* control);
    // Checks button `index` of the radio group starting at firstId (-1: none).
    void CheckRadio(int firstId, int index);

    // Handlers by control id; a later registration for the same id replaces
    // the earlier one. They may be registered before or after Create.
    void MapClicked(int id, Handler handler);
    void MapKillFocus(int id, Handler handler);
    void MapSelEndOk(int id, Handler handler);
    // Runs the command of control id as a click would (handler, or OnOK /
    // OnCancel for IDOK / IDCANCEL); false if the control is disabled.
    bool SendCommand(int id);

    // Dialog units -> pixels of this dialog's font, as the classic framework
    // does it: x * cx / 4 and y * cy / 8, rounded to nearest.
    QRect MapDialogRect(const QRect& dialogUnits) const;
    QSize BaseUnits() const { return m_baseUnits; }
    // The average character width (of A-Z a-z, rounded) and height of a font.
    static QSize BaseUnitsOf(const QFont& font);
    // The font standing in for the template's: DejaVu Sans, size in pixels as
    // a 96-dpi screen gives the points.
    static QFont DialogFont(int points);

    const CDialogTemplate& Template() const { return m_template; }
    int ExchangeFailures() const { return m_failures; } // refused exchanges so far

protected:
    virtual void DoDataExchange(CDataExchange& dx);
    // Fills the controls from the fields (UpdateData(false)); true.
    virtual bool OnInitDialog();
    // UpdateData(true); if it succeeds, EndDialog(IDOK).
    virtual void OnOK();
    virtual void OnCancel(); // EndDialog(IDCANCEL)
    virtual void OnClose();  // the close box: OnCancel
    // A spin control changed position (once per step and again when the
    // change ends, by arrows or by the arrow keys in its buddy).
    virtual void OnVScroll(int spinId);
    // Every event for the dialog or one of its children passes here first;
    // true eats it.
    virtual bool PreTranslateMessage(QObject* target, QEvent* event);
    // A control was replaced by SubclassDlgItem.
    virtual void OnItemReplaced(QWidget* oldWidget, QWidget* newWidget);

    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class CDataExchange;
    struct Item {
        ControlSpec spec;
        QPointer<QWidget> widget;
        bool owned = true; // created by the dialog (false once subclassed)
    };

    void BuildControls();
    QWidget* CreateControl(const ControlSpec& spec);
    void WireControl(Item& item);
    void ApplyTabOrder();
    // Gives each edit the label beside it as its buddy (its accessible name).
    void NameEdits();
    void PlaceSpin(std::size_t index);
    Item* FindItem(int id);
    const Item* FindItem(int id) const;
    int IdOf(const QObject* widget) const;
    // The radio buttons of the group starting at firstId, in template order.
    std::vector<QWidget*> RadioGroup(int firstId) const;
    void DispatchClicked(int id);
    void DispatchKillFocus(int id);
    void NoteExchangeFailure(QWidget* control);
    void ForgetPress();

    CDialogTemplate m_template;
    QFont m_font;
    QSize m_baseUnits;
    std::vector<Item> m_items;
    std::vector<QButtonGroup*> m_radioGroups;
    std::map<int, Handler> m_clicked, m_killFocus, m_selEndOk;
    bool m_created = false;
    bool m_ending = false;
    int m_exchangeDepth = 0;
    int m_focusHandlerDepth = 0;
    int m_refocusing = 0;
    int m_failures = 0;
    int m_failuresAtPress = -1;
};
