/*
 * Runs calls on the desktop portal over one D-Bus connection, either the session bus or a private
 * named connection to a given address. Call predicts the Request object path from the connection's
 * unique name and a fresh token, subscribes to its Response signal and files the answer in
 * FPending under that path before sending; OnResponse takes the answer out, unsubscribes and runs
 * it once. When the method reply names a different path the answer and the subscription move
 * there, and when the call itself fails the answer gets PORTAL_RESPONSE_FAILED. CallPlain and
 * GetAll cover methods that reply directly, WatchClosed follows one session's Closed signal, and
 * Drop forgets every pending answer and call.
 */
#include "platform/wayland/PortalRequests.h"

#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QRandomGenerator>

namespace {

// Each private connection needs a name of its own in the process; the static counter gives the
// first "halovane-portal-1", the next "halovane-portal-2". Name is written only for a private
// connection.
QDBusConnection ConnectBus(const QString& Address, QString& Name)
{
    if (Address.isEmpty())
        return QDBusConnection::sessionBus();
    static unsigned counter = 0;
    Name = QStringLiteral("halovane-portal-%1").arg(++counter);
    return QDBusConnection::connectToBus(Address, Name);
}

const QString REQUEST_INTERFACE = QStringLiteral("org.freedesktop.portal.Request");

} // namespace

// FOwnName is declared before FBus, so it already exists when ConnectBus writes it during FBus's
// initialisation.
TPortalRequests::TPortalRequests(const QString& Address) : FBus(ConnectBus(Address, FOwnName)) {}

TPortalRequests::~TPortalRequests()
{
    Drop();
    UnwatchClosed();
    // Only the private connection is closed; the session bus is not closed here.
    if (!FOwnName.isEmpty())
        QDBusConnection::disconnectFromBus(FOwnName);
}

// A per-object counter and 24 random bits: the third token with random bits 0x12ab34 reads
// "halovane3_1223476". Only letters, digits and an underscore appear, as an object path element
// allows.
QString TPortalRequests::NewToken()
{
    return QStringLiteral("halovane%1_%2")
        .arg(++FCounter)
        .arg(QRandomGenerator::global()->generate() & 0xFFFFFFu);
}

void TPortalRequests::Subscribe(const QString& Path)
{
    FBus.connect(QString::fromLatin1(PORTAL_SERVICE), Path, REQUEST_INTERFACE,
                 QStringLiteral("Response"), this,
                 SLOT(OnResponse(uint, QVariantMap, QDBusMessage)));
}

void TPortalRequests::Unsubscribe(const QString& Path)
{
    FBus.disconnect(QString::fromLatin1(PORTAL_SERVICE), Path, REQUEST_INTERFACE,
                    QStringLiteral("Response"), this,
                    SLOT(OnResponse(uint, QVariantMap, QDBusMessage)));
}

void TPortalRequests::Call(const QString& Interface, const QString& Method, QVariantList Args,
                           QVariantMap Options, TAnswer Answer)
{
    const QString token = NewToken();
    Options.insert(QStringLiteral("handle_token"), token);
    // The unique name without its colon, dots made underscores.
    QString sender = FBus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path =
        QStringLiteral("%1/request/%2/%3").arg(QString::fromLatin1(PORTAL_PATH), sender, token);
    // Subscribed and filed before the call is sent, so a Response that comes before the method
    // reply still finds its answer.
    Subscribe(path);
    FPending[path] = std::move(Answer);

    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(PORTAL_SERVICE), QString::fromLatin1(PORTAL_PATH), Interface, Method);
    Args.append(Options);
    call.setArguments(Args);
    // Parented to this object so Drop can find and discard it among the children.
    auto* watcher = new QDBusPendingCallWatcher(FBus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, path](QDBusPendingCallWatcher* W) {
                // The watcher is the sender of the running signal, so it is deleted later, not
                // here.
                W->deleteLater();
                QDBusPendingReply<QDBusObjectPath> reply = *W;
                auto it = FPending.find(path);
                // The path is gone when Response arrived first or Drop ran.
                if (it == FPending.end())
                    return; // answered already, or dropped
                if (reply.isError()) {
                    TAnswer answer = std::move(it->second);
                    FPending.erase(it);
                    Unsubscribe(path);
                    // The answer is taken out and unsubscribed before it runs, so the answer may
                    // issue new calls.
                    answer(PORTAL_RESPONSE_FAILED, {}, reply.error().message());
                    return;
                }
                // Portals older than the handle_token scheme answer on a path of their own.
                const QString actual = reply.value().path();
                if (actual != path) {
                    TAnswer answer = std::move(it->second);
                    FPending.erase(it);
                    Unsubscribe(path);
                    // The answer is filed under the path the portal really uses, and its Response
                    // is awaited there.
                    FPending[actual] = std::move(answer);
                    Subscribe(actual);
                }
            });
}

void TPortalRequests::CallPlain(const QString& Path, const QString& Interface,
                                const QString& Method, const QVariantList& Args, TReply Reply)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(PORTAL_SERVICE), Path,
                                                       Interface, Method);
    call.setArguments(Args);
    auto* watcher = new QDBusPendingCallWatcher(FBus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [Reply = std::move(Reply)](QDBusPendingCallWatcher* W) {
                W->deleteLater();
                const QDBusMessage reply = W->reply();
                if (reply.type() == QDBusMessage::ErrorMessage)
                    Reply(reply, reply.errorMessage().isEmpty() ? reply.errorName()
                                                                : reply.errorMessage());
                else
                    Reply(reply, {});
            });
}

void TPortalRequests::GetAll(const QString& Interface,
                             std::function<void(const QVariantMap&, const QString&)> Done)
{
    CallPlain(QString::fromLatin1(PORTAL_PATH), QStringLiteral("org.freedesktop.DBus.Properties"),
              QStringLiteral("GetAll"), {Interface},
              [Done = std::move(Done)](const QDBusMessage& Reply, const QString& Error) {
                  // A reply without arguments is reported as the error "no properties".
                  if (!Error.isEmpty() || Reply.arguments().isEmpty()) {
                      Done({}, Error.isEmpty() ? QStringLiteral("no properties") : Error);
                      return;
                  }
                  // The a{sv} arrives wrapped in a QDBusArgument; qdbus_cast turns it into a map.
                  Done(qdbus_cast<QVariantMap>(Reply.arguments().constFirst()), {});
              });
}

void TPortalRequests::Drop()
{
    for (const auto& [path, answer] : FPending)
        Unsubscribe(path);
    FPending.clear();
    // The pending call watchers: their answers are not wanted any more. One of them may be the
    // sender of the signal being handled, so it goes later.
    const QObjectList watchers = children();
    for (QObject* watcher : watchers) {
        // Every child of this object is treated as a call watcher; disconnecting first keeps a
        // finished signal from reaching its lambda before the deferred delete.
        QObject::disconnect(watcher, nullptr, this, nullptr);
        watcher->deleteLater();
    }
}

void TPortalRequests::OnResponse(uint Response, const QVariantMap& Results,
                                 const QDBusMessage& Message)
{
    // The map is keyed by the signal's path, so a Response on any other request object is ignored.
    auto it = FPending.find(Message.path());
    if (it == FPending.end())
        return;
    TAnswer answer = std::move(it->second);
    FPending.erase(it);
    // Removed and unsubscribed before the answer runs, so the answer may call Drop or issue new
    // calls without touching this entry.
    Unsubscribe(Message.path());
    answer(Response, Results, {});
}

void TPortalRequests::WatchClosed(const QString& SessionPath, std::function<void()> Closed)
{
    // Replaces any earlier watch: only one session is followed at a time.
    UnwatchClosed();
    FSession = SessionPath;
    FClosed = std::move(Closed);
    FBus.connect(QString::fromLatin1(PORTAL_SERVICE), FSession,
                 QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed"), this,
                 SLOT(OnSessionClosed(QVariantMap, QDBusMessage)));
}

void TPortalRequests::UnwatchClosed()
{
    if (FSession.isEmpty())
        return;
    FBus.disconnect(QString::fromLatin1(PORTAL_SERVICE), FSession,
                    QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed"),
                    this, SLOT(OnSessionClosed(QVariantMap, QDBusMessage)));
    FSession.clear();
    FClosed = nullptr;
}

void TPortalRequests::OnSessionClosed(const QVariantMap&, const QDBusMessage& Message)
{
    if (Message.path() != FSession || !FClosed)
        return;
    // Runs a copy, so the callback may call UnwatchClosed or WatchClosed, which replace FClosed
    // while it runs.
    auto closed = FClosed;
    closed();
}
