/*
 * Implements a mock ScreenCast portal on a private bus. The constructor exports this object and
 * takes the portal's well-known name. CreateSession, SelectSources and Start each emit a Request
 * Response signal on a path built from the caller's name and handle_token, then return that path.
 * SelectSources stores the restore token, and Start checks it against the scenario's valid tokens
 * to choose a restored grant, a rejection or the picker's answer. A granted Start returns one
 * stream, and OpenPipeWireRemote hands out a socket connected to the scenario's PipeWire path.
 */
#include "platform/wayland/MockPortal.h"

#include <QDBusArgument>
#include <QDBusMetaType>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

const QString PORTAL_OBJECT = QStringLiteral("/org/freedesktop/portal/desktop");

// Turns the caller's unique bus name into the segment used in handle paths: the leading colon is
// dropped and dots become underscores, so ":1.42" gives "1_42".
QString SenderPart(const QDBusMessage& Message)
{
    QString sender = Message.service().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return sender;
}

// One stream (ua{sv}) as the portal describes it.
struct TStreamEntry {
    uint Node = 0;
    QVariantMap Props;
};

} // namespace

Q_DECLARE_METATYPE(TStreamEntry)

namespace {

QDBusArgument& operator<<(QDBusArgument& Arg, const TStreamEntry& Entry)
{
    Arg.beginStructure();
    Arg << Entry.Node << Entry.Props;
    Arg.endStructure();
    return Arg;
}

const QDBusArgument& operator>>(const QDBusArgument& Arg, TStreamEntry& Entry)
{
    Arg.beginStructure();
    Arg >> Entry.Node >> Entry.Props;
    Arg.endStructure();
    return Arg;
}

// A pair of integers, (ii).
QVariant Pair(int A, int B)
{
    QDBusArgument arg;
    arg.beginStructure();
    arg << A << B;
    arg.endStructure();
    return QVariant::fromValue(arg);
}

} // namespace

// The connection name includes this object's address, so each instance opens its own named
// connection, which the destructor closes by the same name.
TMockPortal::TMockPortal(const QString& Address)
    : FName(QStringLiteral("mock-portal-%1").arg(reinterpret_cast<quintptr>(this))),
      FBus(QDBusConnection::connectToBus(Address, FName))
{
    qDBusRegisterMetaType<TStreamEntry>();
    qDBusRegisterMetaType<QList<TStreamEntry>>();
    FBus.registerObject(PORTAL_OBJECT, this,
                        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
    FBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

TMockPortal::~TMockPortal()
{
    // Session objects are unregistered here first; the unique_ptrs in FSessions delete them only
    // after the destructor body, once the bus no longer refers to them.
    for (const auto& [path, session] : FSessions)
        FBus.unregisterObject(path);
    FBus.unregisterObject(PORTAL_OBJECT);
    FBus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    QDBusConnection::disconnectFromBus(FName);
}

QDBusObjectPath TMockPortal::Respond(const QDBusMessage& Message, const QVariantMap& Options,
                                     uint Code, const QVariantMap& Results)
{
    // Following the portal's request-handle rule (sender part, then the caller's handle_token)
    // lets the client know the path before the reply arrives.
    const QString path = QStringLiteral("%1/request/%2/%3")
                             .arg(PORTAL_OBJECT, SenderPart(Message),
                                  Options.value(QStringLiteral("handle_token")).toString());
    QDBusMessage signal = QDBusMessage::createSignal(
        path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    signal << Code << Results;
    FBus.send(signal); // before the reply goes out
    return QDBusObjectPath(path);
}

QDBusObjectPath TMockPortal::CreateSession(const QVariantMap& Options, const QDBusMessage& Message)
{
    const QString session =
        QStringLiteral("%1/session/%2/%3")
            .arg(PORTAL_OBJECT, SenderPart(Message),
                 Options.value(QStringLiteral("session_handle_token")).toString());
    auto object = std::make_unique<TMockSession>(*this);
    FBus.registerObject(session, object.get(), QDBusConnection::ExportAllSlots);
    FSessions[session] = std::move(object);
    LastSession = session;
    QVariantMap results;
    // Scenario.SessionHandleAsString chooses whether session_handle is sent as a plain string or
    // as an object path, so clients can be tested against both forms.
    if (Scenario.SessionHandleAsString)
        results.insert(QStringLiteral("session_handle"), session);
    else
        results.insert(QStringLiteral("session_handle"),
                       QVariant::fromValue(QDBusObjectPath(session)));
    return Respond(Message, Options, 0, results);
}

QDBusObjectPath TMockPortal::SelectSources(const QDBusObjectPath&, const QVariantMap& Options,
                                           const QDBusMessage& Message)
{
    LastSelect = Options;
    // Kept for the following Start; when restore_token is absent this is empty and no restore is
    // tried.
    FPendingToken = Options.value(QStringLiteral("restore_token")).toString();
    return Respond(Message, Options, 0, {});
}

QDBusObjectPath TMockPortal::Start(const QDBusObjectPath&, const QString&,
                                   const QVariantMap& Options, const QDBusMessage& Message)
{
    ++Starts;
    // With ValidTokens {"kept"} and a pending "kept", restored is true and the picker is skipped;
    // a pending "stale" with RejectUnknownTokens set returns code 2 without counting a picker.
    const bool restored = !FPendingToken.isEmpty() && Scenario.ValidTokens.count(FPendingToken) > 0;
    if (!FPendingToken.isEmpty() && !restored && Scenario.RejectUnknownTokens)
        return Respond(Message, Options, 2, {});
    uint code = 0;
    if (!restored) {
        ++Pickers;
        code = Scenario.PickerResponse;
    }
    if (code != 0)
        return Respond(Message, Options, code, {});
    TStreamEntry stream;
    stream.Node = Scenario.NodeId;
    stream.Props.insert(QStringLiteral("source_type"), 1u);
    stream.Props.insert(QStringLiteral("position"), Pair(Scenario.X, Scenario.Y));
    if (Scenario.Width > 0)
        stream.Props.insert(QStringLiteral("size"), Pair(Scenario.Width, Scenario.Height));
    QVariantMap results;
    results.insert(QStringLiteral("streams"), QVariant::fromValue(QList<TStreamEntry>{stream}));
    if (!Scenario.IssueToken.isEmpty()) {
        results.insert(QStringLiteral("restore_token"), Scenario.IssueToken);
        // The issued token becomes valid at once, so a later SelectSources carrying it restores
        // without the picker.
        Scenario.ValidTokens.insert(Scenario.IssueToken);
    }
    return Respond(Message, Options, 0, results);
}

QDBusUnixFileDescriptor TMockPortal::OpenPipeWireRemote(const QDBusObjectPath&, const QVariantMap&)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray path = Scenario.PipeWireSocket.toLocal8Bit();
    // Copying at most one byte less than sun_path leaves the zeroed last byte as the terminator,
    // so an overlong path is cut rather than overrunning.
    std::strncpy(addr.sun_path, path.constData(), sizeof(addr.sun_path) - 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        if (fd >= 0)
            ::close(fd);
        return {};
    }
    QDBusUnixFileDescriptor out(fd); // keeps a copy of its own
    ::close(fd);
    return out;
}

void TMockPortal::CloseSessionFromDesktop()
{
    // Only the most recent session gets Session.Closed; nothing is unregistered, so its object
    // stays on the bus.
    QDBusMessage signal = QDBusMessage::createSignal(
        LastSession, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed"));
    signal << QVariantMap();
    FBus.send(signal);
}
