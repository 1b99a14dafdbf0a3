/*
 * Shows one tip label for the registered control the pointer rests on. RelayEvent works out that
 * control from the events it is fed and starts the show timer through PointerOver; when the time
 * is up, ShowTip places the label and starts the hide timer, which ends in HideAndSuppress.
 * m_current is the control under the pointer, m_shown the one whose tip is up, and m_suppressed
 * the one whose tip stays away until the pointer goes elsewhere. Events have no effect before
 * Create, but tools may be registered earlier.
 */
#include "platform/CPPToolTip.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace {

// A timer that fires once per Start. Calling Start while it runs begins the wait anew, which
// RelayEvent relies on to restart the rest period.
class QtTipTimer : public CTipTimer {
public:
    QtTipTimer()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (onTimeout)
                onTimeout();
        });
    }
    void Start(int milliseconds) override { m_timer.start(milliseconds); }
    void Stop() override { m_timer.stop(); }
    bool IsActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace

CPPToolTip::CPPToolTip()
    : m_showTimer(std::make_unique<QtTipTimer>()), m_hideTimer(std::make_unique<QtTipTimer>())
{
    // Two nulls keep the timers just made and only connect their callbacks.
    SetTimers(nullptr, nullptr);
}

CPPToolTip::~CPPToolTip()
{
    DestroyToolTipCtrl();
}

void CPPToolTip::SetTimers(std::unique_ptr<CTipTimer> showTimer, std::unique_ptr<CTipTimer> hideTimer)
{
    if (showTimer) {
        m_showTimer->Stop();
        m_showTimer = std::move(showTimer);
    }
    if (hideTimer) {
        m_hideTimer->Stop();
        m_hideTimer = std::move(hideTimer);
    }
    // Connected on every call, because a timer handed in does not yet lead back to this object.
    m_showTimer->onTimeout = [this] { ShowTip(); };
    m_hideTimer->onTimeout = [this] { HideAndSuppress(); };
}

bool CPPToolTip::Create(QWidget* owner, bool balloon)
{
    // Removes the label of an earlier Create; m_tools is left alone, so registered texts survive a
    // second call.
    DestroyToolTipCtrl();
    m_owner = owner;
    m_balloon = balloon;
    m_tip = new QLabel(owner, Qt::ToolTip | Qt::FramelessWindowHint);
    m_tip->setObjectName(QStringLiteral("CPPToolTipWindow"));
    m_tip->setPalette(QToolTip::palette());
    m_tip->setFont(QApplication::font("QStatusBar"));
    m_tip->setMargin(balloon ? 6 : 3);
    m_tip->setWordWrap(false);
    m_tip->setFrameShape(QFrame::Box);
    m_tip->setAutoFillBackground(true);
    m_tip->setAttribute(Qt::WA_ShowWithoutActivating);
    m_tip->hide();
    return true;
}

void CPPToolTip::DestroyToolTipCtrl()
{
    m_showTimer->Stop();
    m_hideTimer->Stop();
    // Deleting null does nothing, so this may run repeatedly, as it does from Create and again
    // from the destructor.
    delete m_tip.data();
    m_tip = nullptr;
    m_shown = nullptr;
}

void CPPToolTip::AddTool(QWidget* tool, const std::string& text)
{
    if (!tool)
        return;
    tool->setMouseTracking(true); // moves over the control must reach us
    // One entry per control: registering it again replaces its text, and ToolAt never has two to
    // choose from.
    for (Tool& existing : m_tools)
        if (existing.widget == tool) {
            existing.text = QString::fromStdString(text);
            return;
        }
    m_tools.push_back({tool, QString::fromStdString(text)});
}

void CPPToolTip::RemoveTool(QWidget* tool)
{
    // Hides the tip and stops the wait before the entry goes, so neither refers to a removed tool.
    if (m_current == tool || m_shown == tool)
        PointerOver(nullptr);
    std::erase_if(m_tools, [tool](const Tool& t) { return t.widget == tool; });
}

void CPPToolTip::ReplaceTool(QWidget* oldTool, QWidget* newTool)
{
    for (Tool& tool : m_tools)
        if (tool.widget == oldTool && oldTool) {
            if (m_current == oldTool || m_shown == oldTool)
                PointerOver(nullptr);
            tool.widget = newTool;
            if (newTool)
                newTool->setMouseTracking(true);
        }
}

std::string CPPToolTip::GetToolText(QWidget* tool) const
{
    for (const Tool& t : m_tools)
        if (t.widget == tool && tool)
            return t.text.toStdString();
    return std::string();
}

// A negative delay becomes 0. A timer already running keeps its old time; the new value counts
// from the next Start.
void CPPToolTip::SetDelayTime(DelayKind kind, int milliseconds)
{
    (kind == TTDT_INITIAL ? m_initial : m_autoPop) = std::max(0, milliseconds);
}

int CPPToolTip::GetDelayTime(DelayKind kind) const
{
    return kind == TTDT_INITIAL ? m_initial : m_autoPop;
}

bool CPPToolTip::IsTipShown() const
{
    return m_tip && m_tip->isVisible() && m_shown;
}

QWidget* CPPToolTip::ShownTool() const
{
    return IsTipShown() ? m_shown.data() : nullptr;
}

QWidget* CPPToolTip::TipWindow() const
{
    return m_tip;
}

CPPToolTip::Tool* CPPToolTip::ToolAt(QObject* target)
{
    if (!target || !target->isWidgetType())
        return nullptr;
    // Climbs from the target to its window, so a child widget inside a registered control finds
    // that control's tip. The pointer returned points into m_tools and holds only until the list
    // changes.
    for (auto* widget = static_cast<QWidget*>(target); widget; widget = widget->parentWidget()) {
        for (Tool& tool : m_tools)
            if (tool.widget == widget)
                return &tool;
        if (widget->isWindow())
            break;
    }
    return nullptr;
}

void CPPToolTip::PointerOver(Tool* tool)
{
    QWidget* widget = tool ? tool->widget.data() : nullptr;
    HideTip();
    m_showTimer->Stop();
    // Being over another control, or over none, lets a hidden tip come back.
    m_suppressed = nullptr;
    m_current = widget;
    if (widget && m_tip)
        m_showTimer->Start(m_initial);
}

void CPPToolTip::RelayEvent(QObject* target, QEvent* event)
{
    if (!m_tip || !event)
        return;
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::Enter: {
        // A move a control does not take goes on to its parent; what counts
        // is the control under the pointer, not who got the event.
        QObject* over = target;
        if (event->type() == QEvent::MouseMove && target && target->isWidgetType()) {
            QWidget* window = static_cast<QWidget*>(target)->window();
            const QPointF global = static_cast<QMouseEvent*>(event)->globalPosition();
            // childAt gives null over bare window area; the window itself then stands in, which
            // may be a tool too.
            QWidget* under = window->childAt(window->mapFromGlobal(global.toPoint()));
            over = under ? static_cast<QObject*>(under) : window;
        }
        Tool* tool = ToolAt(over);
        QWidget* widget = tool ? tool->widget.data() : nullptr;
        // A change of control resets everything through PointerOver. Moves within the same control
        // only restart the wait or put away a shown tip.
        if (widget != m_current) {
            PointerOver(tool);
        } else if (event->type() == QEvent::MouseMove && widget) {
            if (IsTipShown())
                HideAndSuppress(); // the pointer moved under a shown tip
            else if (widget != m_suppressed)
                m_showTimer->Start(m_initial); // must rest 500 ms without moving
        }
        break;
    }
    case QEvent::Leave:
        if (target == m_current.data())
            PointerOver(nullptr);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::KeyPress:
        // Only a shown tip is put away by input; before it shows, the press
        // only means the pointer has not rested yet, so the wait starts again.
        if (IsTipShown())
            HideAndSuppress();
        else if (m_showTimer->IsActive())
            m_showTimer->Start(m_initial);
        break;
    case QEvent::WindowDeactivate:
    case QEvent::ApplicationDeactivate:
        // The control stays suppressed, so coming back to the window with the pointer still on it
        // does not bring the tip up again.
        HideAndSuppress();
        break;
    case QEvent::FocusOut:
        if (target == m_tip.data())
            HideAndSuppress();
        break;
    default:
        break;
    }
}

void CPPToolTip::ShowTip()
{
    if (!m_tip || !m_current || m_current == m_suppressed)
        return;
    // Only for the active program: no tips over an inactive window.
    if (!QApplication::activeWindow())
        return;
    // Looked up afresh, so a text changed during the wait is the one shown; an empty text shows
    // nothing.
    const Tool* tool = ToolAt(m_current);
    if (!tool || tool->text.isEmpty())
        return;
    m_tip->setText(tool->text);
    m_tip->adjustSize();
    QPoint at = QCursor::pos();
    const QRect toolRect(m_current->mapToGlobal(QPoint(0, 0)), m_current->size());
    // If the pointer has left the control by now, the tip hangs from the control's lower left
    // corner instead.
    if (!toolRect.contains(at))
        at = toolRect.bottomLeft();
    at += QPoint(0, 20);
    if (const QScreen* screen = m_current->screen()) {
        const QRect area = screen->availableGeometry();
        // Keeps the tip on the screen: with an area from 0 to 1919 and a tip 200 wide, x is at
        // most 1719. The max keeps the upper bound from falling below the lower one, which
        // std::clamp requires, when the tip is wider than the area.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - m_tip->width())));
        // A tip that would pass the bottom goes above the control: with the bottom at 1079, y 1060
        // and height 30 reach 1090, so for a control whose top is 1030 the tip moves to 998.
        if (at.y() + m_tip->height() > area.bottom())
            at.setY(toolRect.top() - m_tip->height() - 2);
    }
    m_tip->move(at);
    m_tip->show();
    m_tip->raise();
    m_shown = m_current;
    m_hideTimer->Start(m_autoPop);
}

void CPPToolTip::HideTip()
{
    m_hideTimer->Stop();
    if (m_tip)
        m_tip->hide();
    m_shown = nullptr;
}

void CPPToolTip::HideAndSuppress()
{
    m_showTimer->Stop();
    // With no current control the earlier suppression stands. Otherwise the mark keeps RelayEvent
    // from restarting the wait on this control until PointerOver clears it.
    if (m_current)
        m_suppressed = m_current;
    HideTip();
}
