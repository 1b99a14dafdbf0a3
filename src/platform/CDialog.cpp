/*
 * Builds a Qt dialog from a template measured in dialog units and runs it through handlers looked
 * up by control id. The constructor creates, wires and orders the controls; Create then calls
 * OnInitDialog once, which by default loads the fields, and OnOK saves them before closing. Clicks
 * go to DispatchClicked, and focus losses seen by the application-wide event filter go to
 * DispatchKillFocus. Counters for exchanges, focus handlers, refocusing and failures decide which
 * of these events are ignored, so that a refused text does not set off further exchanges and the
 * click that left it is dropped.
 */
#include "platform/CDialog.h"

#include "platform/CDataExchange.h"
#include "platform/CSpinButtonCtrl.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWindow>

#include <cmath>

namespace {

// Windows' MulDiv: a * b / c rounded to nearest, halves away from zero.
int MulDiv(int a, int b, int c)
{
    // Working in double keeps the product from overflowing int before the division. 5 * 6 / 4 is
    // 7.5 and gives 8, -7.5 gives -8; c must not be zero.
    return int(std::lround(double(a) * double(b) / double(c)));
}

// A label's text without the "&" that marks a shortcut ("&&" is one "&").
QString WithoutShortcutMarks(const std::string& text)
{
    QString out;
    const QString in = QString::fromStdString(text);
    for (qsizetype i = 0; i < in.size(); ++i) {
        // Skips the mark and lets the next character be appended whatever it is, so "&File" gives
        // "File" and "A && B" gives "A & B". A single "&" at the very end has nothing to mark and
        // is kept.
        if (in[i] == u'&' && i + 1 < in.size())
            ++i;
        out += in[i];
    }
    return out;
}

// Labels, frames and group boxes lie over or beside the controls; clicks
// must reach the controls beneath them.
void MakeTransparentForMouse(QWidget* widget)
{
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setFocusPolicy(Qt::NoFocus);
}

// A one-pixel black rectangle (a placeholder the program lays other windows over).
class BlackFrame : public QFrame {
public:
    explicit BlackFrame(QWidget* parent) : QFrame(parent)
    {
        setFrameShape(QFrame::Box);
        setLineWidth(1);
        QPalette palette = this->palette();
        // A plain QFrame box draws its line in the WindowText colour, so that is the entry to make
        // black.
        palette.setColor(QPalette::WindowText, Qt::black);
        setPalette(palette);
    }
};

} // namespace

CDialog::CDialog(const CDialogTemplate& dialogTemplate, QWidget* parent)
    : QDialog(parent), m_template(dialogTemplate)
{
    // The font comes first because the base units are measured from it, and the sizes of the
    // window and its controls are mapped through those units.
    m_font = DialogFont(m_template.fontPoints);
    setFont(m_font);
    m_baseUnits = BaseUnitsOf(m_font);
    setWindowTitle(QString::fromStdString(m_template.caption));
    const QRect client = MapDialogRect(QRect(0, 0, m_template.width, m_template.height));
    if (m_template.resizable) {
        resize(client.size());
        setSizeGripEnabled(false);
    } else {
        setFixedSize(client.size());
    }
    BuildControls();
    // The filter sits on the application because focus and mouse events go to the child widgets
    // and the window handle, not to the dialog itself.
    qApp->installEventFilter(this);
}

// A derived class's members are already destroyed at this point, so handlers that may refer to
// them are dropped before the base classes delete the child widgets.
CDialog::~CDialog()
{
    qApp->removeEventFilter(this);
    m_killFocus.clear();
    m_clicked.clear();
    m_selEndOk.clear();
}

QFont CDialog::DialogFont(int points)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    // A 96-dpi screen: 8 points are 11 pixels, whatever the X server claims.
    font.setPixelSize(MulDiv(points, 96, 72));
    return font;
}

QSize CDialog::BaseUnitsOf(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int width =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The width of all 52 letters divided by 26 is twice the average; adding 1 before halving
    // rounds it to nearest. A total of 338 pixels gives 13, then 14 / 2 = 7.
    return QSize((width / 26 + 1) / 2, metrics.height());
}

// Horizontal units are quarters of the base width, vertical ones eighths of the base height. With
// base units of 7 by 13, a width of 50 is 350 / 4 = 87.5, so 88 pixels, and a height of 14 is 182
// / 8 = 22.75, so 23.
QRect CDialog::MapDialogRect(const QRect& du) const
{
    // Each number on its own, as controls are created from a template
    // (so a width does not depend on where the control starts).
    return QRect(MulDiv(du.x(), m_baseUnits.width(), 4), MulDiv(du.y(), m_baseUnits.height(), 8),
                 MulDiv(du.width(), m_baseUnits.width(), 4), MulDiv(du.height(), m_baseUnits.height(), 8));
}

void CDialog::BuildControls()
{
    QButtonGroup* group = nullptr;
    for (const ControlSpec& spec : m_template.controls) {
        Item item;
        item.spec = spec;
        item.widget = CreateControl(spec);
        if (spec.kind == ControlKind::RadioButton) {
            // Neighbouring radio buttons share a button group until one carries CS_GROUP or
            // another kind of control comes between. RadioGroup walks the items by the same rule,
            // and the two must agree, or CheckRadio would lift the exclusivity of the wrong
            // buttons.
            if (!group || (spec.style & CS_GROUP)) {
                group = new QButtonGroup(this);
                m_radioGroups.push_back(group);
            }
            group->addButton(static_cast<QAbstractButton*>(item.widget.data()));
        } else {
            group = nullptr;
        }
        m_items.push_back(item);
        // The connections capture the id and not the Item, so they stay valid when m_items grows
        // and moves its elements.
        WireControl(m_items.back());
    }
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].spec.kind == ControlKind::UpDown)
            PlaceSpin(i);
    // Both steps walk the whole item list, so they wait until each control exists.
    ApplyTabOrder();
    NameEdits();
}

namespace {

bool IsLabel(const ControlSpec& spec)
{
    return spec.kind == ControlKind::Static && !spec.text.empty();
}

// Controls that can stand between a label and its edit; group boxes and
// placeholder frames lie around or behind the others.
bool Blocks(const ControlSpec& spec)
{
    return spec.kind != ControlKind::GroupBox && spec.kind != ControlKind::BlackFrame;
}

bool RowsOverlap(const ControlSpec& a, const ControlSpec& b)
{
    // Ranges are half-open: rows 10 to 20 and 20 to 30 only touch and do not overlap.
    return a.y < b.y + b.h && b.y < a.y + a.h;
}

bool ColumnsOverlap(const ControlSpec& a, const ControlSpec& b)
{
    return a.x < b.x + b.w && b.x < a.x + a.w;
}

} // namespace

void CDialog::NameEdits()
{
    // Screen readers name an edit after its label. The label is the one just
    // left of the edit on its row, else the one just above it; "just" means
    // no other control lies between them. The template names the rest (edits
    // laid out in a grid under column titles).
    for (const Item& item : m_items) {
        const ControlSpec& edit = item.spec;
        if (edit.kind != ControlKind::Edit || !item.widget)
            continue;
        const Item* left = nullptr;
        const Item* above = nullptr;
        for (const Item& other : m_items) {
            const ControlSpec& spec = other.spec;
            if (!IsLabel(spec))
                continue;
            // Among the labels that end at or before the edit's left side, the one reaching
            // furthest right is the nearest. For an edit at 100 and labels ending at 40 and 90,
            // the second is taken; on a tie the earlier item stays.
            if (RowsOverlap(spec, edit) && spec.x + spec.w <= edit.x &&
                (!left || spec.x + spec.w > left->spec.x + left->spec.w))
                left = &other;
            if (ColumnsOverlap(spec, edit) && spec.y + spec.h <= edit.y &&
                (!above || spec.y + spec.h > above->spec.y + above->spec.h))
                above = &other;
        }
        // Tells whether a control lies wholly in the gap between the label and the edit, along the
        // row if sideways, else along the column. One that reaches only partly into the gap does
        // not count.
        auto between = [&](const ControlSpec& label, bool sideways) {
            for (const Item& other : m_items) {
                const ControlSpec& spec = other.spec;
                if (&spec == &edit || &spec == &label || !Blocks(spec))
                    continue;
                if (sideways
                        ? RowsOverlap(spec, edit) && spec.x >= label.x + label.w && spec.x + spec.w <= edit.x
                        : ColumnsOverlap(spec, edit) && spec.y >= label.y + label.h &&
                              spec.y + spec.h <= edit.y)
                    return true;
            }
            return false;
        };
        // When the nearest left label is blocked there is no point in trying one further left, as
        // the same control would stand in the way; the label above is next.
        const Item* label = left && !between(left->spec, true) ? left : nullptr;
        if (!label && above && !between(above->spec, false))
            label = above;
        if (auto* text = qobject_cast<QLabel*>(label ? label->widget.data() : nullptr))
            text->setBuddy(item.widget);
    }
    // Names from the template go by id and are set after the buddies; ids without a control are
    // skipped.
    for (const auto& [id, name] : m_template.accessibleNames)
        if (QWidget* widget = GetDlgItem(id))
            widget->setAccessibleName(QString::fromStdString(name));
}

QWidget* CDialog::CreateControl(const ControlSpec& spec)
{
    const QString text = QString::fromStdString(spec.text);
    QWidget* widget = nullptr;
    switch (spec.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
        auto* button = new QPushButton(text, this);
        button->setAutoDefault(true);
        button->setDefault(spec.kind == ControlKind::DefPushButton);
        widget = button;
        break;
    }
    case ControlKind::OwnerDrawButton: {
        auto* button = new QPushButton(text, this);
        // A focused button without autoDefault does not take Enter itself. The key goes on to the
        // dialog, where keyPressEvent runs the default button's command.
        button->setAutoDefault(false);
        widget = button;
        break;
    }
    case ControlKind::Edit:
        if (spec.style & CS_MULTILINE) {
            auto* edit = new QPlainTextEdit(this);
            edit->setLineWrapMode(QPlainTextEdit::NoWrap);
            edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            // Tab moves on to the next control instead of typing a tab character, so the keyboard
            // can leave the edit.
            edit->setTabChangesFocus(true);
            edit->setReadOnly(spec.style & CS_READONLY);
            widget = edit;
        } else {
            auto* edit = new QLineEdit(this);
            edit->setReadOnly(spec.style & CS_READONLY);
            widget = edit;
        }
        break;
    case ControlKind::Static: {
        auto* label = new QLabel(WithoutShortcutMarks(spec.text), this);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        MakeTransparentForMouse(label);
        widget = label;
        break;
    }
    case ControlKind::GroupBox:
        widget = new QGroupBox(WithoutShortcutMarks(spec.text), this);
        MakeTransparentForMouse(widget);
        break;
    case ControlKind::BlackFrame:
        widget = new BlackFrame(this);
        MakeTransparentForMouse(widget);
        break;
    case ControlKind::Picture:
        widget = new QLabel(this);
        MakeTransparentForMouse(widget);
        break;
    case ControlKind::CheckBox:
        widget = new QCheckBox(text, this);
        break;
    case ControlKind::RadioButton: {
        // Auto-exclusive as a radio button should be: screen readers take
        // that for a radio button's role. Exclusivity itself is the button
        // group's, which the template's groups make (a button of a group
        // ignores the parent-wide auto-exclusivity).
        widget = new QRadioButton(text, this);
        break;
    }
    case ControlKind::DropDownList: {
        auto* combo = new QComboBox(this);
        for (const std::string& entry : spec.items)
            combo->addItem(QString::fromStdString(entry));
        // A template height of 60 gives (60 - 14) / 8 = 5 visible entries. A height of 20 works
        // out at 0 and is raised to 1, so the list can still be used.
        combo->setMaxVisibleItems(std::max(1, (spec.h - 14) / 8));
        widget = combo;
        break;
    }
    case ControlKind::UpDown:
        widget = new CSpinButtonCtrl(this);
        break;
    }
    QRect rect = MapDialogRect(QRect(spec.x, spec.y, spec.w, spec.h));
    if (spec.kind == ControlKind::DropDownList)
        rect.setHeight(widget->sizeHint().height()); // the template's height is the open list's
    widget->setGeometry(rect);
    // Sent to the bottom of the stacking order, so that controls created earlier are not covered
    // by the frame around them.
    if (spec.kind == ControlKind::GroupBox || spec.kind == ControlKind::BlackFrame)
        widget->lower();
    // Qt shows a dialog's children along with it unless they were hidden explicitly, so hiding
    // here lasts until ShowItem or similar code shows the control.
    if (spec.style & CS_HIDDEN)
        widget->setVisible(false);
    if (spec.style & CS_DISABLED)
        widget->setEnabled(false);
    widget->setProperty("dlgCtrlId", spec.id);
    return widget;
}

// Runs for each control built from the template and again for a widget that replaces one. Controls
// with IDC_STATIC are left alone, as that id cannot single out a control.
void CDialog::WireControl(Item& item)
{
    QWidget* widget = item.widget;
    const int id = item.spec.id;
    if (!widget || id == IDC_STATIC)
        return;
    widget->setProperty("dlgCtrlId", id);
    if (auto* spin = qobject_cast<CSpinButtonCtrl*>(widget)) {
        connect(spin, &CSpinButtonCtrl::changed, this, [this, id] { OnVScroll(id); });
        connect(spin, &CSpinButtonCtrl::ended, this, [this, id] { OnVScroll(id); });
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        connect(button, &QAbstractButton::clicked, this, [this, id] { DispatchClicked(id); });
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        // Qt emits activated only for a choice made by the user, so setting the index while
        // loading does not run the handler. The handler is looked up at that moment and may be
        // mapped after this connection is made.
        connect(combo, &QComboBox::activated, this, [this, id] {
            auto handler = m_selEndOk.find(id);
            if (handler != m_selEndOk.end() && handler->second)
                handler->second();
        });
    }
}

// The item just before the up-down control in the template must be a single-line edit; otherwise
// the control keeps the place CreateControl gave it and has no buddy.
void CDialog::PlaceSpin(std::size_t index)
{
    auto* spin = qobject_cast<CSpinButtonCtrl*>(m_items[index].widget.data());
    if (!spin || index == 0)
        return;
    auto* buddy = qobject_cast<QLineEdit*>(m_items[index - 1].widget.data());
    if (!buddy)
        return;
    // The arrows sit inside the buddy's right edge, which gives up their width.
    const QRect own = MapDialogRect(QRect(0, 0, m_items[index].spec.w, 0));
    const Item& buddyItem = m_items[index - 1];
    const QRect buddyRect =
        MapDialogRect(QRect(buddyItem.spec.x, buddyItem.spec.y, buddyItem.spec.w, buddyItem.spec.h));
    // Arrows are never wider than the edit they share. For an edit 60 wide at x 100 and arrows 17
    // wide, the edit keeps 43 pixels and the arrows start at 143.
    const int width = std::min(own.width(), buddyRect.width());
    buddy->setGeometry(buddyRect.x(), buddyRect.y(), buddyRect.width() - width, buddyRect.height());
    spin->setGeometry(buddyRect.x() + buddyRect.width() - width, buddyRect.y(), width, buddyRect.height());
    spin->SetBuddy(buddy);
}

// Chains the focusable controls in template order. It has to run again after a replacement,
// because the new widget would otherwise keep its own place in Qt's focus chain.
void CDialog::ApplyTabOrder()
{
    QWidget* previous = nullptr;
    for (const Item& item : m_items) {
        QWidget* widget = item.widget;
        if (!widget || widget->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

// IDC_STATIC is never found, and of several items with the same id the first one wins.
CDialog::Item* CDialog::FindItem(int id)
{
    if (id == IDC_STATIC)
        return nullptr;
    for (Item& item : m_items)
        if (item.spec.id == id)
            return &item;
    return nullptr;
}

const CDialog::Item* CDialog::FindItem(int id) const
{
    return const_cast<CDialog*>(this)->FindItem(id);
}

// Compares with the controls themselves, so a widget nested inside a control gives IDC_STATIC and
// its focus changes are not taken for the control's.
int CDialog::IdOf(const QObject* widget) const
{
    if (!widget)
        return IDC_STATIC;
    for (const Item& item : m_items)
        if (item.widget == widget)
            return item.spec.id;
    return IDC_STATIC;
}

QWidget* CDialog::GetDlgItem(int id) const
{
    const Item* item = FindItem(id);
    return item ? item->widget.data() : nullptr;
}

// Puts the caller's widget in place of the one made from the template, giving it the same
// geometry, visibility, enabled state, stacking, button group and tab position, and then deletes
// the old one. Returns false for an unknown id or a null widget, and true without any change when
// the widget is already in place.
bool CDialog::SubclassDlgItem(int id, QWidget* widget)
{
    Item* item = FindItem(id);
    if (!item || !widget || item->widget == widget)
        return item && widget;
    QWidget* old = item->widget;
    widget->setParent(this);
    widget->setFont(m_font);
    if (old) {
        widget->setGeometry(old->geometry());
        widget->setHidden(old->isHidden());
        widget->setEnabled(old->isEnabled());
        widget->stackUnder(old);
    } else {
        widget->setGeometry(MapDialogRect(QRect(item->spec.x, item->spec.y, item->spec.w, item->spec.h)));
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        const bool isDefault = item->spec.kind == ControlKind::DefPushButton;
        button->setAutoDefault(item->spec.kind != ControlKind::OwnerDrawButton);
        button->setDefault(isDefault);
    }
    for (const QButtonGroup* group : m_radioGroups)
        if (auto* oldButton = qobject_cast<QAbstractButton*>(old);
            oldButton && group->buttons().contains(oldButton))
            if (auto* newButton = qobject_cast<QAbstractButton*>(widget)) {
                const_cast<QButtonGroup*>(group)->removeButton(oldButton);
                const_cast<QButtonGroup*>(group)->addButton(newButton);
            }
    // Must come before the calls below: WireControl and ApplyTabOrder take the widget from the
    // item.
    item->widget = widget;
    item->owned = false;
    WireControl(*item);
    if (auto* spin = qobject_cast<CSpinButtonCtrl*>(widget)) {
        const std::size_t index = std::size_t(item - m_items.data());
        if (index > 0)
            if (auto* buddy = qobject_cast<QLineEdit*>(m_items[index - 1].widget.data()))
                spin->SetBuddy(buddy);
    }
    ApplyTabOrder();
    // Called while the old widget still exists, so an override can read from it but must not keep
    // the pointer. It is null when the item had no widget.
    OnItemReplaced(old, widget);
    if (old) {
        // Has to be read before the delete, which takes the focus away; the replacement then gets
        // it.
        const bool hadFocus = old->hasFocus();
        old->disconnect(this);
        ++m_refocusing; // the control going away is no focus loss of the user's
        delete old;
        --m_refocusing;
        if (hadFocus)
            widget->setFocus();
    }
    return true;
}

std::vector<QWidget*> CDialog::RadioGroup(int firstId) const
{
    std::vector<QWidget*> group;
    bool inGroup = false;
    for (const Item& item : m_items) {
        if (!inGroup) {
            if (item.spec.id == firstId && item.spec.kind == ControlKind::RadioButton) {
                inGroup = true;
                group.push_back(item.widget);
            }
            continue;
        }
        // The first button was taken before this test, because it may carry CS_GROUP itself; on a
        // later one the flag means that the next group begins.
        if (item.spec.kind != ControlKind::RadioButton || (item.spec.style & CS_GROUP))
            break;
        group.push_back(item.widget);
    }
    return group;
}

void CDialog::CheckRadio(int firstId, int index)
{
    const std::vector<QWidget*> group = RadioGroup(firstId);
    if (group.empty())
        return;
    auto* first = static_cast<QAbstractButton*>(group.front());
    QButtonGroup* buttons = first->group();
    // An exclusive group cannot be left with no button checked.
    if (buttons)
        buttons->setExclusive(false);
    // An index that matches no button, such as -1, leaves the whole group unchecked.
    for (std::size_t i = 0; i < group.size(); ++i)
        static_cast<QAbstractButton*>(group[i])->setChecked(int(i) == index);
    if (buttons)
        buttons->setExclusive(true);
}

bool CDialog::Create()
{
    if (m_created)
        return true;
    // Set before OnInitDialog runs, so a call to Create from inside it returns at once instead of
    // initialising twice.
    m_created = true;
    const bool result = OnInitDialog();
    // Returning false from OnInitDialog leaves the focus as that method set it; true gives it to
    // the first usable control.
    if (result) {
        for (const Item& item : m_items) {
            QWidget* widget = item.widget;
            // Asks isHidden and not isVisible, since before the dialog is shown isVisible is false
            // even for controls that will appear.
            if (widget && !widget->isHidden() && widget->isEnabled() &&
                widget->focusPolicy() != Qt::NoFocus) {
                widget->setFocus();
                break;
            }
        }
    }
    return result;
}

int CDialog::DoModal()
{
    Create();
    return exec();
}

void CDialog::EndDialog(int result)
{
    // While this is set, closeEvent and reject let the closing pass. Without it, a close coming
    // out of done() could go through OnCancel and call EndDialog again.
    m_ending = true;
    done(result);
    m_ending = false;
}

bool CDialog::UpdateData(bool saveAndValidate)
{
    CDataExchange dx(*this, saveAndValidate);
    // While the depth is above zero DispatchKillFocus does nothing, so a focus change caused by
    // the exchange or its message does not start another exchange.
    ++m_exchangeDepth;
    DoDataExchange(dx);
    --m_exchangeDepth;
    return !dx.Failed();
}

void CDialog::NoteExchangeFailure(QWidget* control)
{
    // Counted even without a control to return to, because DispatchClicked compares this number
    // with the one noted at the mouse press.
    ++m_failures;
    if (!control)
        return;
    if (m_focusHandlerDepth > 0) {
        // Inside a focus change: the focus moves on after the handler returns,
        // so it is brought back afterwards.
        QPointer<QWidget> target(control);
        // The dialog as context cancels the call if it is destroyed first, and the QPointer covers
        // a control deleted in the meantime.
        QTimer::singleShot(0, this, [this, target] {
            if (target)
                GotoDlgCtrl(target);
        });
        return;
    }
    GotoDlgCtrl(control);
}

void CDialog::GotoDlgCtrl(QWidget* control)
{
    if (!control)
        return;
    // Keeps the control that loses the focus here from running its kill-focus handler, which might
    // refuse its own text and pull the focus back.
    ++m_refocusing;
    control->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->selectAll();
    else if (auto* text = qobject_cast<QPlainTextEdit*>(control))
        text->selectAll();
    --m_refocusing;
}

void CDialog::SetDlgItemText(int id, const std::string& text)
{
    QWidget* widget = GetDlgItem(id);
    const QString value = QString::fromStdString(text);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(value);
        // A value wider than its edit shows its start: the leading digits
        // are the ones a reader needs, and a cut-off end is seen as cut off.
        edit->setCursorPosition(0);
    } else if (auto* multi = qobject_cast<QPlainTextEdit*>(widget)) {
        QString lines = value;
        // The edit holds plain "\n" line ends, and GetDlgItemText turns them back. "a\r\nb"
        // therefore returns unchanged, while "a\nb" comes back as "a\r\nb".
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        multi->setPlainText(lines);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(value);
    } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
        box->setTitle(WithoutShortcutMarks(text));
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(WithoutShortcutMarks(text));
    }
}

std::string CDialog::GetDlgItemText(int id) const
{
    QWidget* widget = GetDlgItem(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text().toStdString();
    if (auto* multi = qobject_cast<QPlainTextEdit*>(widget)) {
        QString lines = multi->toPlainText();
        lines.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        return lines.toStdString();
    }
    // A button's text still has its "&" marks, as it was set with them; labels and group boxes
    // lost theirs when they were filled.
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text().toStdString();
    if (auto* box = qobject_cast<QGroupBox*>(widget))
        return box->title().toStdString();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text().toStdString();
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->currentText().toStdString();
    return std::string();
}

void CDialog::SetReadOnly(int id, bool readOnly)
{
    QWidget* widget = GetDlgItem(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setReadOnly(readOnly);
    else if (auto* multi = qobject_cast<QPlainTextEdit*>(widget))
        multi->setReadOnly(readOnly);
}

void CDialog::EnableItem(int id, bool enable)
{
    if (QWidget* widget = GetDlgItem(id))
        widget->setEnabled(enable);
}

void CDialog::ShowItem(int id, bool show)
{
    if (QWidget* widget = GetDlgItem(id))
        widget->setVisible(show);
}

void CDialog::MapClicked(int id, Handler handler)
{
    m_clicked[id] = std::move(handler);
}

void CDialog::MapKillFocus(int id, Handler handler)
{
    m_killFocus[id] = std::move(handler);
}

void CDialog::MapSelEndOk(int id, Handler handler)
{
    m_selEndOk[id] = std::move(handler);
}

// Runs a command as a click would, but without the button's own signal or a change of its checked
// state. A disabled control refuses it; an id without a control is still dispatched, so OK and
// Cancel work in a dialog that has no such buttons.
bool CDialog::SendCommand(int id)
{
    if (QWidget* widget = GetDlgItem(id); widget && !widget->isEnabled())
        return false;
    DispatchClicked(id);
    return true;
}

void CDialog::DispatchClicked(int id)
{
    // The mouse press of this click took the focus from an edit whose text
    // was refused: the message has been shown, the click is dropped.
    if (m_failuresAtPress >= 0 && m_failures != m_failuresAtPress) {
        // Used up here, so that only one click is lost. If the press noted 3 failures and the
        // refused text made it 4, this click is dropped and the next one runs.
        m_failuresAtPress = -1;
        return;
    }
    // A mapped handler takes the place of the default, so one mapped to IDOK has to call OnOK
    // itself if the dialog is to save and close.
    auto handler = m_clicked.find(id);
    if (handler != m_clicked.end() && handler->second)
        handler->second();
    else if (id == IDOK)
        OnOK();
    else if (id == IDCANCEL)
        OnCancel();
}

void CDialog::DispatchKillFocus(int id)
{
    // A focus loss during an exchange, inside another kill-focus handler or while the dialog
    // itself moves the focus is not the user leaving a field.
    if (m_exchangeDepth > 0 || m_focusHandlerDepth > 0 || m_refocusing > 0)
        return;
    auto handler = m_killFocus.find(id);
    if (handler == m_killFocus.end() || !handler->second)
        return;
    // NoteExchangeFailure reads this depth to learn that the focus is still on its way and must be
    // brought back later.
    ++m_focusHandlerDepth;
    handler->second();
    --m_focusHandlerDepth;
}

void CDialog::DoDataExchange(CDataExchange&)
{
}

bool CDialog::OnInitDialog()
{
    // An override that sets up fields should do so before calling this version, which copies them
    // into the controls.
    UpdateData(false);
    return true;
}

void CDialog::OnOK()
{
    // On a refusal the dialog stays open. Fields exchanged before the failing one already hold
    // their new values.
    if (!UpdateData(true))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

// Closing the window from its frame counts as Cancel unless an override decides otherwise.
void CDialog::OnClose()
{
    OnCancel();
}

void CDialog::OnVScroll(int)
{
}

// Called by eventFilter for events of the dialog and the widgets inside it. Returning true
// swallows the event and also skips the focus handling that would follow.
bool CDialog::PreTranslateMessage(QObject*, QEvent*)
{
    return false;
}

void CDialog::OnItemReplaced(QWidget*, QWidget*)
{
}

void CDialog::keyPressEvent(QKeyEvent* event)
{
    // Shift and the keypad flag are not in this mask, so Enter on the keypad still runs the
    // default command.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        QDialog::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // A focused push button has taken Enter itself; here the focus is on
        // something else, so the default button's command runs.
        int id = IDOK;
        for (const Item& item : m_items)
            if (item.spec.kind == ControlKind::DefPushButton) {
                id = item.spec.id;
                break;
            }
        // A command from the keyboard owes nothing to an earlier mouse press, and a mark left from
        // one could make DispatchClicked drop it.
        m_failuresAtPress = -1;
        SendCommand(id);
        event->accept();
        return;
    }
    case Qt::Key_Escape:
        m_failuresAtPress = -1;
        // Goes straight to the dispatcher, so unlike Enter it works even while the Cancel button
        // is disabled.
        DispatchClicked(IDCANCEL);
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void CDialog::closeEvent(QCloseEvent* event)
{
    // Accepted only when EndDialog is already at work or the dialog is not showing. Otherwise the
    // event is refused and OnClose decides, with EndDialog doing the actual closing.
    if (m_ending || !isVisible()) {
        event->accept();
        return;
    }
    event->ignore();
    OnClose();
}

// Requests to reject that come from Qt take the same way as the Cancel button, including a handler
// mapped to IDCANCEL; the base version runs only from within EndDialog.
void CDialog::reject()
{
    if (m_ending) {
        QDialog::reject();
        return;
    }
    DispatchClicked(IDCANCEL);
}

void CDialog::ForgetPress()
{
    // Once this release (and the click it makes) is through, later clicks owe
    // nothing to that press.
    QTimer::singleShot(0, this, [this] { m_failuresAtPress = -1; });
}

// Sees the events of the whole application, so it narrows them first to this dialog's window and
// then to its widgets. Mouse presses note the failure count, key presses clear it, and focus
// losses run the kill-focus handlers; apart from what PreTranslateMessage swallows, each event
// goes on to its receiver.
bool CDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle()) {
        // Presses reach the window before Qt moves the focus to the pressed
        // control; what the focus change refuses is known by the click.
        if (event->type() == QEvent::MouseButtonPress)
            m_failuresAtPress = m_failures;
        else if (event->type() == QEvent::KeyPress)
            m_failuresAtPress = -1;
        else if (event->type() == QEvent::MouseButtonRelease)
            ForgetPress();
        return false;
    }
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    // isAncestorOf stops at window borders, so widgets of a sub-dialog are left to that dialog's
    // own filter.
    if (widget != this && !isAncestorOf(widget))
        return false;
    if (PreTranslateMessage(watched, event))
        return true;
    if (event->type() == QEvent::MouseButtonRelease)
        ForgetPress();
    if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // A press moves the focus before the pressed control sees the press.
        if (reason == Qt::MouseFocusReason && m_failuresAtPress < 0)
            m_failuresAtPress = m_failures;
        // Another window of the program taking the activation (a message box,
        // a sub-dialog) is no leaving of the field: the user comes back to it,
        // and an exchange now would stack a second message on the first. The
        // activation going to another application is a real focus loss: the
        // user has left the field and expects its value taken.
        const bool toOwnWindow =
            reason == Qt::ActiveWindowFocusReason && QApplication::activeWindow() != nullptr;
        // A popup such as a context menu borrows the focus only while it is open, so the field
        // does not count as left.
        if (!toOwnWindow && reason != Qt::PopupFocusReason) {
            const int id = IdOf(widget);
            if (id != IDC_STATIC)
                DispatchKillFocus(id);
        }
    }
    return false;
}
