/*
 * Binds one global shortcut through the desktop's GlobalShortcuts portal and turns its presses
 * into a count on an eventfd. Register first asks the portal once, blocking, for its version
 * property, then maps the stored code to a trigger text and starts an asynchronous chain:
 * CreateSession, then BindShortcuts on the session it returns, with the outcome going to
 * BindResult. Every Close bumps TImpl's Generation, so an answer that belongs to an earlier
 * registration is ignored. Activated signals for the current session and shortcut id add one to
 * the eventfd, and DispatchEvents reads the count, which also resets it.
 */
#include "platform/wayland/PortalHotKey.h"

#include <cstdint>
#include <cstdio>

#include <sys/eventfd.h>
#include <unistd.h>

#include <xkbcommon/xkbcommon.h>

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>

#include "platform/wayland/PortalRequests.h"
#include "platform/x11/WindowsKeyMap.h"

namespace {

const QString SHORTCUTS = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
// The id sent in BindShortcuts and matched against Activated; presses of any other id on the
// session are not counted.
const QString SHORTCUT_ID = QStringLiteral("toggle-light");

// One shortcut as the portal takes it: (sa{sv}).
struct TShortcut {
    QString Id;
    QVariantMap Props;
};

// Writes the struct as a D-Bus structure of a string and a dict, the (sa{sv}) element of the
// shortcut list that BindShortcuts takes.
QDBusArgument& operator<<(QDBusArgument& Arg, const TShortcut& S)
{
    Arg.beginStructure();
    Arg << S.Id << S.Props;
    Arg.endStructure();
    return Arg;
}

const QDBusArgument& operator>>(const QDBusArgument& Arg, TShortcut& S)
{
    Arg.beginStructure();
    Arg >> S.Id >> S.Props;
    Arg.endStructure();
    return Arg;
}

// A handle may come either as an object path or as plain text; both give the path text, and
// anything else gives whatever toString makes of it.
QString PathOf(const QVariant& Value)
{
    if (Value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return Value.value<QDBusObjectPath>().path();
    return Value.toString();
}

} // namespace

// Lets QVariant::fromValue hold TShortcut and QList<TShortcut>, which the BindShortcuts arguments
// need.
Q_DECLARE_METATYPE(TShortcut)

std::string PortalTrigger(std::uint16_t Code)
{
    // The key part must map to a keysym; 0 means no symbol, so the trigger is empty and Register
    // answers hkrUnsupported.
    const THotKeyCombo combo = SplitHotKey(Code);
    const std::uint32_t keysym = KeysymFromVirtualKey(combo.Key);
    if (keysym == 0)
        return {};
    char name[64] = {};
    // xkb_keysym_get_name returns the name's length, or -1 when the keysym has no name.
    if (xkb_keysym_get_name(keysym, name, sizeof(name)) <= 0)
        return {};
    std::string trigger;
    // Modifiers always come out in the order CTRL, ALT, SHIFT: control and shift with the keysym
    // named "l" give "CTRL+SHIFT+l".
    if ((combo.Modifiers & HOTKEY_MOD_CONTROL) != 0)
        trigger += "CTRL+";
    if ((combo.Modifiers & HOTKEY_MOD_ALT) != 0)
        trigger += "ALT+";
    if ((combo.Modifiers & HOTKEY_MOD_SHIFT) != 0)
        trigger += "SHIFT+";
    return trigger + name;
}

// Receives the portal's Activated signal; a QObject of its own so it can have a slot.
class TShortcutSignals final : public QObject {
    Q_OBJECT
public:
    std::function<void(const QString&, const QString&)> Activated;
public slots:
    // Activated(o session_handle, s shortcut_id, t timestamp, a{sv} options).
    void OnActivated(const QDBusMessage& Message)
    {
        const QVariantList args = Message.arguments();
        // A message with fewer than two arguments carries no session and id, so it is dropped.
        if (Activated && args.size() >= 2)
            Activated(PathOf(args.at(0)), args.at(1).toString());
    }
};

struct TPortalHotKey::TImpl {
    TPortalHotKeyOptions Options;
    TPortalRequests Requests;
    TShortcutSignals Signals;
    // Stays -1 when eventfd fails; presses are then not counted and DispatchEvents returns 0.
    int Counter = -1; // eventfd
    int Probe = -1;   // -1 not asked, 0 none, 1 offered
    std::string Reason;
    QString Session;
    std::uint64_t Generation = 0; // tells the answers of an old registration apart

    explicit TImpl(TPortalHotKeyOptions Given)
        : Options(std::move(Given)), Requests(QString::fromStdString(Options.BusAddress))
    {
        // Registered before any call marshals a shortcut list.
        qDBusRegisterMetaType<TShortcut>();
        qDBusRegisterMetaType<QList<TShortcut>>();
        // Non-blocking, so the read in DispatchEvents returns at once with an error instead of
        // waiting when no press is counted.
        Counter = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        Signals.Activated = [this](const QString& S, const QString& Id) {
            // Only presses on the session held now count; after Close, Session is empty and no
            // press matches.
            if (S == Session && Id == SHORTCUT_ID && Counter >= 0) {
                const std::uint64_t one = 1;
                [[maybe_unused]] const auto n = ::write(Counter, &one, sizeof(one));
            }
        };
        // Subscribes for every session on the portal object; the lambda above filters by Session.
        const bool subscribed = Requests.Bus().connect(
            QString::fromLatin1(PORTAL_SERVICE), QString::fromLatin1(PORTAL_PATH), SHORTCUTS,
            QStringLiteral("Activated"), &Signals, SLOT(OnActivated(QDBusMessage)));
        if (!subscribed)
            std::fprintf(stderr, "halovane: cannot watch the portal's shortcut presses\n");
    }

    ~TImpl()
    {
        // Close runs first so the session goes back to the portal before the counter is closed.
        Close();
        if (Counter >= 0)
            ::close(Counter);
    }

    // The answer is cached in Probe: only the first call blocks, for at most ProbeTimeoutMs, and
    // later calls return the stored result.
    bool Offered()
    {
        if (Probe >= 0)
            return Probe == 1;
        QDBusMessage get = QDBusMessage::createMethodCall(
            QString::fromLatin1(PORTAL_SERVICE), QString::fromLatin1(PORTAL_PATH),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << SHORTCUTS << QStringLiteral("version");
        const QDBusMessage reply = Requests.Bus().call(get, QDBus::Block, Options.ProbeTimeoutMs);
        // Checked before the reply's type, since a call on a disconnected bus also ends in an
        // error reply; this way Reason names the bus.
        if (!Requests.Bus().isConnected()) {
            Reason = "no session bus";
            Probe = 0;
        } else if (reply.type() == QDBusMessage::ErrorMessage) {
            Reason = "this desktop offers no global shortcuts (" +
                     reply.errorMessage().toStdString() + ")";
            Probe = 0;
        } else {
            Probe = 1;
        }
        return Probe == 1;
    }

    void Report(THotKeyResult Result)
    {
        if (Options.BindResult)
            Options.BindResult(Result);
    }

    void Close()
    {
        // Forgets the pending portal answers; the Generation bump makes any callback of the
        // earlier chain that still runs return without effect.
        Requests.Drop();
        ++Generation;
        if (Session.isEmpty())
            return;
        // Sent without waiting for a reply.
        Requests.Bus().send(QDBusMessage::createMethodCall(
            QString::fromLatin1(PORTAL_SERVICE), Session,
            QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")));
        Session.clear();
    }

    void Bind(const QString& Trigger)
    {
        const std::uint64_t generation = Generation;
        QVariantMap options;
        options.insert(QStringLiteral("session_handle_token"), Requests.NewToken());
        Requests.Call(
            SHORTCUTS, QStringLiteral("CreateSession"), {}, options,
            [this, Trigger, generation](uint Response, const QVariantMap& Results, const QString&) {
                if (generation != Generation)
                    return;
                // A reply that is not OK, or whose handle is not an absolute path, counts as
                // refused, and no session is kept.
                Session = PathOf(Results.value(QStringLiteral("session_handle")));
                if (Response != PORTAL_RESPONSE_OK || !Session.startsWith(QLatin1Char('/'))) {
                    Session.clear();
                    Report(THotKeyResult::hkrRefused);
                    return;
                }
                TShortcut shortcut;
                shortcut.Id = SHORTCUT_ID;
                shortcut.Props.insert(QStringLiteral("description"),
                                      QString::fromStdString(Options.Description));
                shortcut.Props.insert(QStringLiteral("preferred_trigger"), Trigger);
                // Arguments are the session path, a list of one shortcut and an empty parent
                // window; Call appends the options with handle_token.
                Requests.Call(SHORTCUTS, QStringLiteral("BindShortcuts"),
                              {QVariant::fromValue(QDBusObjectPath(Session)),
                               QVariant::fromValue(QList<TShortcut>{shortcut}), QString()},
                              {},
                              [this, generation](uint Code, const QVariantMap&, const QString&) {
                                  if (generation != Generation)
                                      return;
                                  // A refused binding closes the session so it is not left open;
                                  // Report still runs afterwards.
                                  if (Code != PORTAL_RESPONSE_OK)
                                      Close();
                                  Report(Code == PORTAL_RESPONSE_OK ? THotKeyResult::hkrOk
                                                                    : THotKeyResult::hkrRefused);
                              });
            });
    }
};

TPortalHotKey::TPortalHotKey(TPortalHotKeyOptions Options)
    : FImpl(std::make_unique<TImpl>(std::move(Options)))
{
}

TPortalHotKey::~TPortalHotKey() = default;

THotKeyResult TPortalHotKey::Register(std::uint16_t Code)
{
    // Any earlier session is closed first, so only one shortcut registration exists at a time.
    Unregister();
    if (!FImpl->Offered())
        return THotKeyResult::hkrUnsupported;
    const std::string trigger = PortalTrigger(Code);
    if (trigger.empty())
        return THotKeyResult::hkrUnsupported;
    FImpl->Bind(QString::fromStdString(trigger));
    // hkrOk here only means the requests went out; the desktop's decision arrives later through
    // BindResult.
    return THotKeyResult::hkrOk;
}

void TPortalHotKey::Unregister()
{
    FImpl->Close();
    // Reading the counter empties it, so presses counted before this point are thrown away.
    DispatchEvents(); // presses of the old shortcut are not the new one's
}

int TPortalHotKey::EventHandle() const
{
    return FImpl->Counter;
}

int TPortalHotKey::DispatchEvents()
{
    std::uint64_t count = 0;
    // A failed read, such as on a zero count, gives 0.
    if (FImpl->Counter < 0 || ::read(FImpl->Counter, &count, sizeof(count)) != sizeof(count))
        return 0;
    return static_cast<int>(count);
}

bool TPortalHotKey::Probe()
{
    return FImpl->Offered();
}

// Reads the cached answer without asking the portal.
bool TPortalHotKey::Offered() const
{
    return FImpl->Probe == 1;
}

const std::string& TPortalHotKey::UnsupportedReason() const
{
    return FImpl->Reason;
}

#include "PortalHotKey.moc"
