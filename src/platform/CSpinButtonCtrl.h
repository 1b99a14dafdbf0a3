#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>

// An up-down control: two arrows at the right edge of its buddy edit, whose
// text shows the position as an integer. The arrows and the Up/Down keys in
// the buddy move the position by one within the range (no wrap) and notify:
// `changed` after each step and `ended` when the press or key is let go.
// A held arrow repeats after 400 ms, then every 100 ms.
class CSpinButtonCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CSpinButtonCtrl(QWidget* parent = nullptr);

    // lo may exceed hi (the up arrow then lowers the position); the position
    // is clamped into the new range.
    void SetRange(int lo, int hi);
    void GetRange(int& lo, int& hi) const;
    // Clamped into the range; shown in the buddy; no notification.
    void SetPos(int pos);
    int GetPos() const { return m_pos; }
    void SetBuddy(QLineEdit* buddy);
    // The buddy, or null once it is gone (also while it is being destroyed).
    QLineEdit* GetBuddy() const { return qobject_cast<QLineEdit*>(m_buddy.data()); }

    // One step up (+1) or down (-1) as an arrow press does, then the end
    // notification, as a click of an arrow.
    void Step(int direction);

signals:
    void changed();
    void ended();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Move(int direction); // true if the position changed
    void ShowPos();
    void Repeat();

    int m_lo = 0, m_hi = 100, m_pos = 0;
    // Held as a plain QObject: the buddy's destructor still sends it events, by
    // which time it is no longer a QLineEdit, and comparing or converting a
    // QLineEdit pointer then is a downcast of the wrong type.
    QPointer<QObject> m_buddy;
    int m_pressed = 0; // +1 up arrow held, -1 down arrow held, 0 none
    QTimer m_repeat;
};
