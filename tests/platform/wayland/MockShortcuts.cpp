/*
 * Implements a mock GlobalShortcuts portal. CreateSession registers a session object and answers
 * with a Response carrying its path. BindShortcuts records the first shortcut's trigger and
 * description and answers with BindResponse. Press emits Activated for the current session. FLock
 * guards the session path and the recorded strings, since Press and the accessors run on the
 * test's thread while the slots run on the mock's own thread, which TMockShortcutsThread creates
 * and ends.
 */
#include "platform/wayland/MockShortcuts.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QThread>

namespace {

const QString OBJECT = QStringLiteral("/org/freedesktop/portal/desktop");

QString SenderPart(const QDBusMessage& Message)
{
    QString sender = Message.service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return sender;
}

} // namespace

// Marshals one shortcut as (sa{sv}); the constructor registers it and its list so BindShortcuts
// can receive a(sa{sv}).
QDBusArgument& operator<<(QDBusArgument& Arg, const TMockShortcut& S)
{
    Arg.beginStructure();
    Arg << S.Id << S.Props;
    Arg.endStructure();
    return Arg;
}

const QDBusArgument& operator>>(const QDBusArgument& Arg, TMockShortcut& S)
{
    Arg.beginStructure();
    Arg >> S.Id >> S.Props;
    Arg.endStructure();
    return Arg;
}

TMockShortcuts::TMockShortcuts(const QString& Address)
    : FName(QStringLiteral("mock-shortcuts-%1").arg(reinterpret_cast<quintptr>(this))),
      FBus(QDBusConnection::connectToBus(Address, FName))
{
    qDBusRegisterMetaType<TMockShortcut>();
    qDBusRegisterMetaType<QList<TMockShortcut>>();
    FBus.registerObject(OBJECT, this,
                        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
    FBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

TMockShortcuts::~TMockShortcuts()
{
    FBus.unregisterObject(OBJECT);
    if (!FSession.isEmpty())
        FBus.unregisterObject(FSession);
    QDBusConnection::disconnectFromBus(FName);
}

QDBusObjectPath TMockShortcuts::CreateSession(const QVariantMap& Options,
                                              const QDBusMessage& Message)
{
    std::lock_guard lock(FLock);
    // One session exists at a time: a new CreateSession unregisters the previous path before
    // registering the next.
    if (!FSession.isEmpty())
        FBus.unregisterObject(FSession);
    FSession = QStringLiteral("%1/session/%2/%3")
                   .arg(OBJECT, SenderPart(Message),
                        Options.value(QStringLiteral("session_handle_token")).toString());
    auto* object = new TMockShortcutSession(*this);
    // Parenting to FSessionObject means every session object, replaced ones included, is deleted
    // with the mock.
    object->setParent(&FSessionObject);
    FBus.registerObject(FSession, object, QDBusConnection::ExportAllSlots);
    const QString request = QStringLiteral("%1/request/%2/%3")
                                .arg(OBJECT, SenderPart(Message),
                                     Options.value(QStringLiteral("handle_token")).toString());
    QDBusMessage signal = QDBusMessage::createSignal(
        request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    QVariantMap results;
    results.insert(QStringLiteral("session_handle"), FSession);
    signal << 0u << results;
    FBus.send(signal);
    return QDBusObjectPath(request);
}

QDBusObjectPath TMockShortcuts::BindShortcuts(const QDBusObjectPath&,
                                              const QList<TMockShortcut>& Shortcuts, const QString&,
                                              const QVariantMap& Options,
                                              const QDBusMessage& Message)
{
    ++Binds;
    // An empty list is still counted and answered, but the last trigger and description stay
    // unchanged.
    if (!Shortcuts.isEmpty()) {
        std::lock_guard lock(FLock);
        FLastTrigger =
            Shortcuts.front().Props.value(QStringLiteral("preferred_trigger")).toString();
        FLastDescription = Shortcuts.front().Props.value(QStringLiteral("description")).toString();
    }
    const QString request = QStringLiteral("%1/request/%2/%3")
                                .arg(OBJECT, SenderPart(Message),
                                     Options.value(QStringLiteral("handle_token")).toString());
    QDBusMessage signal = QDBusMessage::createSignal(
        request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    signal << BindResponse.load() << QVariantMap();
    FBus.send(signal);
    return QDBusObjectPath(request);
}

void TMockShortcuts::Press(const QString& Id)
{
    QDBusMessage signal =
        QDBusMessage::createSignal(OBJECT, QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
                                   QStringLiteral("Activated"));
    {
        std::lock_guard lock(FLock);
        // The session path is read under the lock because CreateSession may replace it at the same
        // time; the signal is sent only after the lock is released.
        signal << QVariant::fromValue(QDBusObjectPath(FSession)) << Id << qulonglong(1)
               << QVariantMap();
    }
    FBus.send(signal);
}

QString TMockShortcuts::LastTrigger() const
{
    std::lock_guard lock(FLock);
    return FLastTrigger;
}

QString TMockShortcuts::LastDescription() const
{
    std::lock_guard lock(FLock);
    return FLastDescription;
}

TMockShortcutsThread::TMockShortcutsThread(const QString& Address)
    : FThread(std::make_unique<QThread>()), FContext(std::make_unique<QObject>())
{
    FContext->moveToThread(FThread.get());
    FThread->start();
    // The blocking call makes the constructor wait until the mock, and with it its bus connection,
    // has been built on the new thread, so operator-> works as soon as construction returns.
    QMetaObject::invokeMethod(
        FContext.get(), [this, Address] { FMock = new TMockShortcuts(Address); },
        Qt::BlockingQueuedConnection);
}

TMockShortcutsThread::~TMockShortcutsThread()
{
    // The mock and FContext are deleted on their own thread before it stops; release() empties the
    // unique_ptr so the object is not deleted twice.
    QMetaObject::invokeMethod(
        FContext.get(),
        [this] {
            delete FMock;
            delete FContext.release();
        },
        Qt::BlockingQueuedConnection);
    // quit then wait lets the event loop end before FThread's destructor runs.
    FThread->quit();
    FThread->wait();
}
