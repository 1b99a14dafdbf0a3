/*
 * Keeps an integer position and writes it into the buddy edit whenever it is set or stepped. Arrow
 * presses, timer repeats, filtered Up and Down keys and Step all go through Move, which updates
 * position and text before the caller emits changed, so a listener reads the new value. Text typed
 * into the buddy is not read back here; the owner has to pass it to SetPos.
 */
#include "platform/CSpinButtonCtrl.h"

#include "platform/DialogText.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

#include <algorithm>

namespace {
constexpr int kRepeatDelayMs = 400;
constexpr int kRepeatIntervalMs = 100;
} // namespace

CSpinButtonCtrl::CSpinButtonCtrl(QWidget* parent) : QWidget(parent)
{
    // Clicking an arrow leaves the keyboard focus where it is, for instance in the buddy.
    setFocusPolicy(Qt::NoFocus);
    m_repeat.setSingleShot(false);
    connect(&m_repeat, &QTimer::timeout, this, &CSpinButtonCtrl::Repeat);
}

void CSpinButtonCtrl::SetRange(int lo, int hi)
{
    m_lo = lo;
    m_hi = hi;
    SetPos(m_pos);
}

void CSpinButtonCtrl::GetRange(int& lo, int& hi) const
{
    lo = m_lo;
    hi = m_hi;
}

void CSpinButtonCtrl::SetPos(int pos)
{
    // std::clamp needs the smaller bound first, hence min and max: in a range of 10 to 0, 15
    // becomes 10.
    m_pos = std::clamp(pos, std::min(m_lo, m_hi), std::max(m_lo, m_hi));
    ShowPos();
}

void CSpinButtonCtrl::SetBuddy(QLineEdit* buddy)
{
    if (m_buddy)
        m_buddy->removeEventFilter(this);
    m_buddy = buddy;
    if (buddy) {
        buddy->installEventFilter(this);
        ShowPos();
    }
}

void CSpinButtonCtrl::ShowPos()
{
    if (QLineEdit* buddy = GetBuddy())
        buddy->setText(QString::fromStdString(DialogText::FormatInt(m_pos)));
}

bool CSpinButtonCtrl::Move(int direction)
{
    // "Up" goes towards the range's upper end, which may be the smaller number.
    const int step = m_lo <= m_hi ? direction : -direction;
    // In a range of 10 to 0, up from 4 gives 3; at 0 the clamp gives 0 again and the result is
    // false, so the callers send no changed.
    const int next = std::clamp(m_pos + step, std::min(m_lo, m_hi), std::max(m_lo, m_hi));
    if (next == m_pos)
        return false;
    m_pos = next;
    ShowPos();
    return true;
}

void CSpinButtonCtrl::Step(int direction)
{
    if (Move(direction))
        emit changed();
    emit ended();
}

void CSpinButtonCtrl::Repeat()
{
    // The first timeout comes 400 ms after the press; from here on the timer runs at 100 ms, until
    // the next press starts it at 400 again.
    m_repeat.setInterval(kRepeatIntervalMs);
    if (m_pressed != 0 && Move(m_pressed))
        emit changed();
}

void CSpinButtonCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        event->ignore();
        return;
    }
    m_pressed = event->position().y() < height() / 2.0 ? +1 : -1;
    update();
    if (Move(m_pressed))
        emit changed();
    m_repeat.start(kRepeatDelayMs);
}

void CSpinButtonCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_pressed == 0)
        return;
    m_repeat.stop();
    m_pressed = 0;
    update();
    emit ended();
}

bool CSpinButtonCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_buddy || !isEnabled())
        return false;
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            if (Move(key->key() == Qt::Key_Up ? +1 : -1))
                emit changed();
            // Taken even at the end of the range, so the edit does not act on the key itself.
            return true;
        }
    } else if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A held key can send a release with each repeat; only the real one sends ended.
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && !key->isAutoRepeat()) {
            emit ended();
            return true;
        }
    }
    return false;
}

void CSpinButtonCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // With an odd height the lower half gets the spare pixel: 21 splits into 10 and 11.
    const int half = height() / 2;
    const QRect halves[2] = {QRect(0, 0, width(), half), QRect(0, half, width(), height() - half)};
    for (int i = 0; i < 2; ++i) {
        QStyleOptionButton button;
        button.initFrom(this);
        button.rect = halves[i];
        const bool down = (i == 0 && m_pressed > 0) || (i == 1 && m_pressed < 0);
        button.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &button, &painter, this);
        QStyleOption arrow;
        arrow.initFrom(this);
        arrow.rect = halves[i].adjusted(2, 1, -2, -1);
        style()->drawPrimitive(i == 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown, &arrow,
                               &painter, this);
    }
}
