#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

class CKordaneDlgAutoProxy;
class QDBusServiceWatcher;

// The program's automation service on the D-Bus session bus: the name
// "Kordane.Application" and one object whose only methods let a client hold the
// program and release it again. While any client holds it, the automation
// object CKordaneDlgAutoProxy exists, attached to the main dialog, and keeps the
// program alive with the dialog hidden after a close. A client that leaves the
// bus loses its holds, so a crashed client cannot keep the program running.
class CAutomationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Kordane.Application")

public:
    static constexpr const char* kServiceName = "Kordane.Application";
    static constexpr const char* kObjectPath = "/Kordane/Application";

    explicit CAutomationServer(QDBusConnection connection, QObject* parent = nullptr);
    ~CAutomationServer() override;

    // Registers the object and claims the name; false (with the bus's reason in
    // error) when the bus cannot be reached or another program owns the name.
    bool Start(QString* error = nullptr);

    int HoldCount() const { return m_holdCount; }
    CKordaneDlgAutoProxy* Proxy() const { return m_proxy.get(); }

public Q_SLOTS:
    // One more hold by the calling client.
    Q_SCRIPTABLE void Hold();
    // Gives back one hold of the calling client; a release without a hold is ignored.
    Q_SCRIPTABLE void Release();

private Q_SLOTS:
    void OnClientGone(const QString& client);

private:
    // Claims the service name without queueing; on refusal error names the
    // owner (its bus name, process id and program when the bus tells them).
    bool ClaimName(QString* error);
    void AddHold(const QString& client);
    void DropHolds(const QString& client, int count);
    QString Caller() const;

    QDBusConnection m_connection;
    QDBusServiceWatcher* m_watcher = nullptr;
    QHash<QString, int> m_holds; // unique bus name -> holds
    int m_holdCount = 0;
    std::unique_ptr<CKordaneDlgAutoProxy> m_proxy;
    bool m_registered = false;
};
