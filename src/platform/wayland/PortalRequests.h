#pragma once

// Internal to the Wayland adapters: the request/response pattern shared by the portals.

#include <functional>
#include <map>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>

inline constexpr const char* PORTAL_SERVICE = "org.freedesktop.portal.Desktop";
inline constexpr const char* PORTAL_PATH = "/org/freedesktop/portal/desktop";

// The portal's answer codes in Request.Response.
inline constexpr uint PORTAL_RESPONSE_OK = 0;
inline constexpr uint PORTAL_RESPONSE_CANCELLED = 1;
inline constexpr uint PORTAL_RESPONSE_FAILED = 2;

// Calls on the desktop portal whose answers come later as a Response signal on a request
// object. The request path is predictable from our bus name and a handle token of ours, so the
// signal is subscribed before the call goes out (a quick portal could answer before the reply
// would tell us the path). Pending answers die with this object.
class TPortalRequests final : public QObject {
    Q_OBJECT
public:
    // Response code, results, and an error text when the call itself failed (code 2 then).
    using TAnswer = std::function<void(uint, const QVariantMap&, const QString&)>;
    // A plain method reply, or an error text.
    using TReply = std::function<void(const QDBusMessage&, const QString&)>;

    // Uses the bus at Address (empty: the session bus).
    explicit TPortalRequests(const QString& Address);
    ~TPortalRequests() override;

    QDBusConnection& Bus() { return FBus; }
    // A fresh token for handle_token / session_handle_token.
    QString NewToken();
    // Calls Interface.Method(Args..., Options + handle_token) and hands the Response to Answer.
    void Call(const QString& Interface, const QString& Method, QVariantList Args,
              QVariantMap Options, TAnswer Answer);
    // Calls a method whose reply is the result itself.
    void CallPlain(const QString& Path, const QString& Interface, const QString& Method,
                   const QVariantList& Args, TReply Reply);
    // Reads every property of Interface on the portal object.
    void GetAll(const QString& Interface,
                std::function<void(const QVariantMap&, const QString&)> Done);
    // Forgets every pending answer.
    void Drop();
    // Calls Closed when the portal closes the session at SessionPath (one session at a time).
    void WatchClosed(const QString& SessionPath, std::function<void()> Closed);
    // Stops watching the session.
    void UnwatchClosed();

private slots:
    void OnResponse(uint Response, const QVariantMap& Results, const QDBusMessage& Message);
    void OnSessionClosed(const QVariantMap& Details, const QDBusMessage& Message);

private:
    void Subscribe(const QString& Path);
    void Unsubscribe(const QString& Path);

    QString FOwnName; // the private connection's name, empty for the session bus (set first)
    QDBusConnection FBus;
    std::map<QString, TAnswer> FPending;
    QString FSession;
    std::function<void()> FClosed;
    unsigned FCounter = 0;
};
