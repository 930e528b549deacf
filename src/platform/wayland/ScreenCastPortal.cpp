/*
 * Runs the ScreenCast portal handshake as a chain of asynchronous D-Bus requests. Begin reads the
 * interface properties, and then CreateSession, SelectSources, Start and OpenPipeWireRemote each
 * continue from the previous answer's callback. Every step ends by calling either the next step or
 * Finish, which hands the collected TScreenCastGrant to the pending Done once and, for any outcome
 * but a grant, closes the descriptor and the session. TImpl holds the state these callbacks share:
 * the session path, the granted flag, the portal's version and cursor modes, and the grant being
 * built. Start refuses while Done is still set, so only one chain runs at a time.
 */
#include "platform/wayland/ScreenCastPortal.h"

#include <unistd.h>

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>

#include "platform/wayland/PortalRequests.h"

namespace {

const QString SCREENCAST = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString SESSION = QStringLiteral("org.freedesktop.portal.Session");

constexpr uint SOURCE_MONITOR = 1;
constexpr uint CURSOR_HIDDEN = 1;
constexpr uint PERSIST_UNTIL_REVOKED = 2;

// session_handle is documented as an object path, but some portal versions send a string.
QString PathOf(const QVariant& Value)
{
    if (Value.canConvert<QDBusObjectPath>() &&
        Value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return Value.value<QDBusObjectPath>().path();
    // A value that is still in marshalled form is read out as an object path when it holds a basic
    // type.
    if (Value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const auto arg = Value.value<QDBusArgument>();
        if (arg.currentType() == QDBusArgument::BasicType) {
            QDBusObjectPath path;
            arg >> path;
            return path.path();
        }
    }
    // Any other value, such as a plain string, is taken as text. A value that cannot be converted
    // gives an empty string, which CreateSession then rejects.
    return Value.toString();
}

// Reads a two-integer structure, such as the stream properties position and size, into A and B.
// When the value is missing or is not a structure it returns false and leaves A and B unchanged,
// so the Has flags stay false and Rect keeps its defaults.
bool ReadPair(const QVariant& Value, std::int32_t& A, std::int32_t& B)
{
    if (Value.metaType() != QMetaType::fromType<QDBusArgument>())
        return false;
    const auto arg = Value.value<QDBusArgument>();
    if (arg.currentType() != QDBusArgument::StructureType)
        return false;
    int a = 0;
    int b = 0;
    arg.beginStructure();
    arg >> a >> b;
    arg.endStructure();
    A = a;
    B = b;
    return true;
}

// The streams of a Start answer: a(ua{sv}).
std::vector<TScreenCastStream> ReadStreams(const QVariant& Value)
{
    std::vector<TScreenCastStream> streams;
    // A missing or mistyped value gives no streams, and StartCast treats that as a failure.
    if (Value.metaType() != QMetaType::fromType<QDBusArgument>())
        return streams;
    const auto arg = Value.value<QDBusArgument>();
    if (arg.currentType() != QDBusArgument::ArrayType)
        return streams;
    arg.beginArray();
    // Each element is a node id and a property map. A stream that lacks position or size is still
    // kept, with the matching Has flag false.
    while (!arg.atEnd()) {
        TScreenCastStream stream;
        uint node = 0;
        QVariantMap props;
        arg.beginStructure();
        arg >> node >> props;
        arg.endStructure();
        stream.NodeId = node;
        stream.HasPosition =
            ReadPair(props.value(QStringLiteral("position")), stream.Rect.Left, stream.Rect.Top);
        stream.HasSize =
            ReadPair(props.value(QStringLiteral("size")), stream.Rect.Width, stream.Rect.Height);
        streams.push_back(stream);
    }
    arg.endArray();
    return streams;
}

} // namespace

// Shared state of the request chain. Done is set only while a Start runs, Granted only after a
// grant has been delivered, and Grant collects the answer between steps.
struct TScreenCastPortal::TImpl {
    TPortalRequests Requests;
    std::function<void(TScreenCastGrant)> Done;
    std::function<void()> OnClosed;
    QString Session;
    bool Granted = false;
    // Stays 0 until Begin reads the properties. SelectSources sends persistence and the restore
    // token only from version 4 on.
    std::uint32_t Version = 0;
    uint CursorModes = 0;
    TScreenCastGrant Grant;

    explicit TImpl(const QString& Address) : Requests(Address) {}

    // Ends the chain. Done and Grant are moved out and reset before the callback runs, so the
    // callback may call Start again without hitting the running-chain check or seeing the old
    // grant.
    void Finish(TPortalOutcome Outcome, const QString& Message)
    {
        Grant.Outcome = Outcome;
        Grant.Message = Message.toStdString();
        // For any outcome but a grant the receiver gets no descriptor: one that was already
        // duplicated is closed here, and the half-made session is closed on the portal.
        if (Outcome != TPortalOutcome::poGranted) {
            if (Grant.PipeWireFd >= 0)
                ::close(Grant.PipeWireFd);
            Grant.PipeWireFd = -1;
            CloseSession();
        } else {
            Granted = true;
        }
        auto done = std::move(Done);
        Done = nullptr;
        TScreenCastGrant grant = std::move(Grant);
        Grant = {};
        if (done)
            done(std::move(grant));
    }

    // A Response code as an outcome, or nothing for success.
    bool Failed(uint Response, const QString& Error, const char* Step)
    {
        if (Response == PORTAL_RESPONSE_OK)
            return false;
        // Cancel becomes poCancelled with a message such as "Start: cancelled". Any other non-OK
        // code becomes poFailed with "SelectSources failed: <error>", or just "SelectSources
        // failed" when Error is empty.
        if (Response == PORTAL_RESPONSE_CANCELLED)
            Finish(TPortalOutcome::poCancelled,
                   QStringLiteral("%1: cancelled").arg(QLatin1String(Step)));
        else
            Finish(TPortalOutcome::poFailed,
                   QStringLiteral("%1 failed%2")
                       .arg(QLatin1String(Step), Error.isEmpty() ? QString() : ": " + Error));
        // True means Finish has already run, so the caller must stop the chain.
        return true;
    }

    // Drops the requests under way. When a session exists, it stops watching the session's Closed
    // signal before sending Close, so this close is not reported back through SessionClosed. No
    // reply is awaited.
    void CloseSession()
    {
        Requests.Drop();
        if (Session.isEmpty())
            return;
        Requests.UnwatchClosed();
        Requests.Bus().send(QDBusMessage::createMethodCall(
            QString::fromLatin1(PORTAL_SERVICE), Session, SESSION, QStringLiteral("Close")));
        Session.clear();
        Granted = false;
    }

    // The desktop ended the session: a request under way fails, a granted session reports.
    void SessionClosed()
    {
        // The session is already gone on the portal. Clearing Session means the CloseSession
        // inside Finish sends no Close for it.
        Requests.UnwatchClosed();
        Session.clear();
        if (Done) {
            Finish(TPortalOutcome::poFailed, QStringLiteral("the portal closed the session"));
        } else if (Granted) {
            Granted = false;
            if (OnClosed)
                OnClosed();
        }
    }

    void Begin(const std::string& Token);
    void CreateSession(const QString& Token);
    void SelectSources(const QString& Token);
    void StartCast();
    void OpenRemote();
};

void TScreenCastPortal::TImpl::Begin(const std::string& Token)
{
    Requests.GetAll(SCREENCAST, [this, Token = QString::fromStdString(Token)](
                                    const QVariantMap& Props, const QString& Error) {
        // An error while reading the properties means this bus has no screen-cast portal, which is
        // reported as poUnavailable.
        if (!Error.isEmpty()) {
            Finish(TPortalOutcome::poUnavailable, "no screen-cast portal: " + Error);
            return;
        }
        // Missing properties read as 0, so a portal that gives no version gets neither persistence
        // nor a token.
        Version = Props.value(QStringLiteral("version")).toUInt();
        CursorModes = Props.value(QStringLiteral("AvailableCursorModes")).toUInt();
        // The source types form a bit set. Without the monitor bit there is nothing this client
        // can share.
        if ((Props.value(QStringLiteral("AvailableSourceTypes")).toUInt() & SOURCE_MONITOR) == 0) {
            Finish(TPortalOutcome::poUnavailable, QStringLiteral("the portal shares no monitors"));
            return;
        }
        CreateSession(Token);
    });
}

void TScreenCastPortal::TImpl::CreateSession(const QString& Token)
{
    QVariantMap options;
    options.insert(QStringLiteral("session_handle_token"), Requests.NewToken());
    Requests.Call(SCREENCAST, QStringLiteral("CreateSession"), {}, options,
                  [this, Token](uint Response, const QVariantMap& Results, const QString& Error) {
                      if (Failed(Response, Error, "CreateSession"))
                          return;
                      Session = PathOf(Results.value(QStringLiteral("session_handle")));
                      // The session must be an absolute object path. Anything else ends the chain,
                      // and Session is cleared first so Finish sends no Close to it.
                      if (Session.isEmpty() || !Session.startsWith(QLatin1Char('/'))) {
                          Session.clear();
                          Finish(TPortalOutcome::poFailed,
                                 QStringLiteral("CreateSession gave no session"));
                          return;
                      }
                      // The Closed watch starts as soon as the session exists, so a close from the
                      // desktop during the picker or after the grant reaches SessionClosed.
                      Requests.WatchClosed(Session, [this] { SessionClosed(); });
                      SelectSources(Token);
                  });
}

void TScreenCastPortal::TImpl::SelectSources(const QString& Token)
{
    QVariantMap options;
    // Asks for one monitor only, and for a hidden cursor when the portal lists that mode.
    options.insert(QStringLiteral("types"), SOURCE_MONITOR);
    options.insert(QStringLiteral("multiple"), false);
    if ((CursorModes & CURSOR_HIDDEN) != 0)
        options.insert(QStringLiteral("cursor_mode"), CURSOR_HIDDEN);
    // Persistence and restore tokens require interface version 4. TokenSent records in the grant
    // that the stored token went out with this request.
    if (Version >= 4) {
        options.insert(QStringLiteral("persist_mode"), PERSIST_UNTIL_REVOKED);
        if (!Token.isEmpty()) {
            options.insert(QStringLiteral("restore_token"), Token);
            Grant.TokenSent = true;
        }
    }
    Requests.Call(SCREENCAST, QStringLiteral("SelectSources"),
                  {QVariant::fromValue(QDBusObjectPath(Session))}, options,
                  [this](uint Response, const QVariantMap&, const QString& Error) {
                      if (!Failed(Response, Error, "SelectSources"))
                          StartCast();
                  });
}

void TScreenCastPortal::TImpl::StartCast()
{
    // Start takes the session and a parent-window string, which is empty here, plus no options.
    Requests.Call(SCREENCAST, QStringLiteral("Start"),
                  {QVariant::fromValue(QDBusObjectPath(Session)), QString()}, {},
                  [this](uint Response, const QVariantMap& Results, const QString& Error) {
                      if (Failed(Response, Error, "Start"))
                          return;
                      Grant.Streams = ReadStreams(Results.value(QStringLiteral("streams")));
                      // A missing restore_token gives an empty string, which the grant reports as
                      // no new token.
                      Grant.RestoreToken =
                          Results.value(QStringLiteral("restore_token")).toString().toStdString();
                      if (Grant.Streams.empty()) {
                          Finish(TPortalOutcome::poFailed, QStringLiteral("Start gave no stream"));
                          return;
                      }
                      OpenRemote();
                  });
}

void TScreenCastPortal::TImpl::OpenRemote()
{
    // OpenPipeWireRemote returns the descriptor in its direct reply rather than through a Response
    // signal, which is why it uses CallPlain.
    Requests.CallPlain(
        QString::fromLatin1(PORTAL_PATH), SCREENCAST, QStringLiteral("OpenPipeWireRemote"),
        {QVariant::fromValue(QDBusObjectPath(Session)), QVariantMap()},
        [this](const QDBusMessage& Reply, const QString& Error) {
            if (!Error.isEmpty() || Reply.arguments().isEmpty()) {
                Finish(TPortalOutcome::poFailed, "OpenPipeWireRemote failed: " + Error);
                return;
            }
            const auto fd = qdbus_cast<QDBusUnixFileDescriptor>(Reply.arguments().constFirst());
            // The descriptor object closes its own copy.
            Grant.PipeWireFd = fd.isValid() ? ::dup(fd.fileDescriptor()) : -1;
            // A negative value covers both an invalid descriptor and a failed dup.
            if (Grant.PipeWireFd < 0) {
                Finish(TPortalOutcome::poFailed,
                       QStringLiteral("OpenPipeWireRemote gave no descriptor"));
                return;
            }
            Finish(TPortalOutcome::poGranted, {});
        });
}

TScreenCastPortal::TScreenCastPortal(const std::string& BusAddress)
    : FImpl(std::make_unique<TImpl>(QString::fromStdString(BusAddress)))
{
}

TScreenCastPortal::~TScreenCastPortal()
{
    // Clearing Done first keeps the promise that a pending Done is never called once the object
    // goes away.
    FImpl->Done = nullptr;
    FImpl->CloseSession();
}

bool TScreenCastPortal::Start(const std::string& RestoreToken,
                              std::function<void(TScreenCastGrant)> Done)
{
    // A Done that is still set means a chain is running. Refusing here keeps two chains from
    // sharing one Grant.
    if (FImpl->Done)
        return false;
    // An earlier session is closed and the grant reset, so calling Start after a grant replaces
    // the running session.
    FImpl->CloseSession();
    FImpl->Grant = {};
    FImpl->Done = std::move(Done);
    FImpl->Begin(RestoreToken);
    return true;
}

void TScreenCastPortal::Close()
{
    // Same as the destructor: a Start under way is abandoned without calling its Done.
    FImpl->Done = nullptr;
    FImpl->CloseSession();
}

void TScreenCastPortal::SetOnClosed(std::function<void()> OnClosed)
{
    FImpl->OnClosed = std::move(OnClosed);
}

std::uint32_t TScreenCastPortal::Version() const
{
    return FImpl->Version;
}
