/*
 * Counts holds that D-Bus clients take on the program and keeps one proxy object alive while the
 * total is above zero. Start must succeed before calls can arrive over the bus. Hold and Release
 * identify the client from the current D-Bus message and pass it to AddHold and DropHolds, which
 * are the only places that change the counts. The watcher reports clients that leave the bus, and
 * their remaining holds are dropped by the same path. The total always equals the sum of the
 * per-client counts.
 */
#include "app/CAutomationServer.h"

#include "app/CKordaneDlgAutoProxy.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QFile>

CAutomationServer::CAutomationServer(QDBusConnection connection, QObject* parent)
    : QObject(parent), m_connection(std::move(connection))
{
    m_watcher = new QDBusServiceWatcher(this);
    m_watcher->setConnection(m_connection);
    m_watcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, &CAutomationServer::OnClientGone);
}

CAutomationServer::~CAutomationServer()
{
    // Set only after Start has fully succeeded; a failed Start has already withdrawn its object
    // and owns no name to give back.
    if (m_registered) {
        m_connection.unregisterService(kServiceName);
        m_connection.unregisterObject(kObjectPath);
    }
    // The proxy goes without ending the program: we are being torn down anyway.
    m_proxy.reset();
}

bool CAutomationServer::Start(QString* error)
{
    if (!m_connection.isConnected()) {
        if (error)
            *error = m_connection.lastError().message();
        return false;
    }
    // The object is registered before the name is claimed, so a client that sees the name can
    // already reach the object.
    if (!m_connection.registerObject(kObjectPath, this, QDBusConnection::ExportScriptableSlots)) {
        if (error)
            *error = m_connection.lastError().message();
        return false;
    }
    if (!ClaimName(error)) {
        m_connection.unregisterObject(kObjectPath);
        return false;
    }
    m_registered = true;
    return true;
}

bool CAutomationServer::ClaimName(QString* error)
{
    QDBusConnectionInterface* bus = m_connection.interface();
    if (bus == nullptr) {
        if (error)
            *error = QStringLiteral("the bus offers no name service");
        return false;
    }
    // Without queueing, a taken name is refused at once instead of leaving this connection waiting
    // to inherit it later.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus->registerService(kServiceName, QDBusConnectionInterface::DontQueueService,
                             QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return true;
    // The lookups below only build the message, so they are skipped when nobody wants it.
    if (error == nullptr)
        return false;
    if (!reply.isValid()) {
        *error = reply.error().message();
        return false;
    }
    // The bus refuses a name only when another connection owns it: say which
    // process that is, so the user can find the other instance.
    *error = QStringLiteral("the name is already owned by another connection");
    const QDBusReply<QString> owner = bus->serviceOwner(kServiceName);
    if (owner.isValid() && !owner.value().isEmpty()) {
        *error += QStringLiteral(" (%1").arg(owner.value());
        const QDBusReply<uint> pid = bus->servicePid(owner.value());
        if (pid.isValid()) {
            *error += QStringLiteral(", process %1").arg(pid.value());
            QFile comm(QStringLiteral("/proc/%1/comm").arg(pid.value()));
            if (comm.open(QIODevice::ReadOnly)) {
                // The kernel ends the name with a newline, which trimming removes. The finished
                // suffix looks like " (:1.42, process 1234 name)".
                const QString name = QString::fromLocal8Bit(comm.readAll()).trimmed();
                if (!name.isEmpty())
                    *error += QStringLiteral(" %1").arg(name);
            }
        }
        *error += QLatin1Char(')');
    }
    return false;
}

QString CAutomationServer::Caller() const
{
    // The message is valid only during a D-Bus call; a direct local call yields an empty name,
    // which Hold ignores.
    return calledFromDBus() ? message().service() : QString();
}

void CAutomationServer::Hold()
{
    const QString client = Caller();
    if (!client.isEmpty())
        AddHold(client);
}

void CAutomationServer::Release()
{
    const QString client = Caller();
    if (m_holds.contains(client))
        DropHolds(client, 1);
}

void CAutomationServer::OnClientGone(const QString& client)
{
    if (m_holds.contains(client))
        DropHolds(client, m_holds.value(client));
}

void CAutomationServer::AddHold(const QString& client)
{
    if (!m_holds.contains(client))
        m_watcher->addWatchedService(client);
    ++m_holds[client];
    // Only the step from 0 to 1 creates the proxy; later holds, from whichever client, share it.
    if (m_holdCount++ == 0)
        m_proxy = std::make_unique<CKordaneDlgAutoProxy>();
}

void CAutomationServer::DropHolds(const QString& client, int count)
{
    int& held = m_holds[client];
    // Clamping keeps the total in step with the table. If A holds 2 and B holds 1, A leaving takes
    // the total from 3 to 1 and the proxy stays until B releases.
    count = std::min(count, held);
    held -= count;
    if (held == 0) {
        // This invalidates the reference held, so only count is used afterwards.
        m_holds.remove(client);
        m_watcher->removeWatchedService(client);
    }
    m_holdCount -= count;
    // Deleting the proxy releases the application lock, which ends the program
    // when its dialog has been closed meanwhile.
    if (m_holdCount == 0)
        m_proxy.reset();
}
