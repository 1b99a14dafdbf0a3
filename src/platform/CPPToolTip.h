#pragma once

#include "platform/CTipTimer.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class QEvent;
class QWidget;

// The tooltip of a dialog: registered controls show their help text in a tip
// window after the pointer has rested on them for 500 ms; the tip goes after
// 5000 ms on screen, or at once when the pointer moves or leaves the control,
// on any mouse press or key press, or when the application loses activity. A
// press before the tip shows restarts the 500 ms instead.
// A tip once hidden is not shown again for the same control until the pointer
// has been over another control or over none. Tips show only while one of the
// program's windows is active. The owner feeds it every event of its window
// and children through RelayEvent.
class CPPToolTip : public QObject {
    Q_OBJECT
public:
    enum DelayKind { TTDT_INITIAL, TTDT_AUTOPOP };

    CPPToolTip();
    ~CPPToolTip() override;

    // Makes the hidden tip window; `balloon` picks rounded corners.
    bool Create(QWidget* owner, bool balloon = true);
    void DestroyToolTipCtrl();
    bool IsCreated() const { return m_tip != nullptr; }

    // The whole widget is the hot area; a second call for it replaces the text.
    void AddTool(QWidget* tool, const std::string& text);
    void RemoveTool(QWidget* tool);
    // The tool now lives in another widget (its control was replaced).
    void ReplaceTool(QWidget* oldTool, QWidget* newTool);
    std::string GetToolText(QWidget* tool) const;
    int GetToolCount() const { return int(m_tools.size()); }

    void RelayEvent(QObject* target, QEvent* event);

    void SetDelayTime(DelayKind kind, int milliseconds);
    int GetDelayTime(DelayKind kind) const;
    // Puts in other timers (tests); null keeps the present one.
    void SetTimers(std::unique_ptr<CTipTimer> showTimer, std::unique_ptr<CTipTimer> hideTimer);

    bool IsTipShown() const;
    QWidget* ShownTool() const; // the control whose tip is shown, or null
    QWidget* TipWindow() const;
    void HideTip();

private:
    struct Tool {
        QPointer<QWidget> widget;
        QString text;
    };

    Tool* ToolAt(QObject* target);
    void PointerOver(Tool* tool);
    void ShowTip();
    void HideAndSuppress();

    QPointer<QWidget> m_owner;
    QPointer<QLabel> m_tip;
    bool m_balloon = true;
    std::vector<Tool> m_tools;
    QPointer<QWidget> m_current;    // tool under the pointer
    QPointer<QWidget> m_suppressed; // tool whose tip stays away until the pointer leaves it
    QPointer<QWidget> m_shown;
    int m_initial = 500;
    int m_autoPop = 5000;
    std::unique_ptr<CTipTimer> m_showTimer;
    std::unique_ptr<CTipTimer> m_hideTimer;
};
