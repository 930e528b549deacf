/*
 * Captures the screen on Wayland through the ScreenCast portal and a PipeWire stream, driven by
 * repeated Grab calls. The first Grab asks the portal, with the stored restore token when there is
 * one; a granted answer opens a stream on the first offered node, and a QSocketNotifier on its
 * event descriptor calls Pump to dispatch it. A stream error or session close tears everything
 * down and schedules a reopen that a later Grab carries out once due; the pause doubles from at
 * least 500 ms up to 30 s, and the first frame resets it. Now, the TGrabState, decides what Grab
 * does, and every change is reported through StateChanged.
 */
#include "platform/wayland/PortalScreenGrabber.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <unistd.h>

#include <QSocketNotifier>

#include "platform/wayland/PipeWireStream.h"
#include "platform/wayland/ScreenCastPortal.h"

namespace {

using TClock = std::chrono::steady_clock;

// A pause between reopening attempts that keep failing, at most half a minute.
constexpr std::chrono::milliseconds MAX_REOPEN_DELAY{30000};

} // namespace

struct TPortalScreenGrabber::TImpl {
    TPortalGrabberOptions Options;
    TScreenCastPortal Portal;
    std::unique_ptr<TPipeWireStream> Stream;
    std::unique_ptr<QSocketNotifier> Notifier;
    TGrabState Now = TGrabState::gsIdle;
    // Set only when the portal is missing on a request that is not a reopen; nothing here clears
    // it.
    bool Unavailable = false;
    std::string Token;
    std::string Error;
    std::vector<TScreenCastStream> Streams;
    bool Reopening = false; // the session broke; it is being opened again with the token
    // Lets a rejected token be dropped and the user asked again only once.
    bool TokenRetried = false;
    // The zero time point means no reopen is due; Grab checks for it.
    TClock::time_point ReopenAt{};
    // The pause ScheduleReopen uses next, starting from ReopenDelayMs.
    std::chrono::milliseconds ReopenDelay{0};
    int ReopenCount = 0;

    explicit TImpl(TPortalGrabberOptions Given)
        : Options(std::move(Given)), Portal(Options.BusAddress), Token(Options.RestoreToken),
          ReopenDelay(Options.ReopenDelayMs)
    {
        // A session the desktop closes counts as a break, so it is reopened like a failed stream.
        Portal.SetOnClosed([this] { Broken("the desktop closed the screen-cast session"); });
    }

    // StateChanged fires only on a real change.
    void SetState(TGrabState State)
    {
        if (Now == State)
            return;
        Now = State;
        if (Options.StateChanged)
            Options.StateChanged(State);
    }

    void StoreToken(const std::string& NewToken)
    {
        // TokenChanged fires only when the token really changes.
        if (NewToken == Token)
            return;
        Token = NewToken;
        if (Options.TokenChanged)
            Options.TokenChanged(Token);
    }

    void Ask()
    {
        // With a token the desktop normally shows nothing; without one its picker opens.
        std::fprintf(stderr, Token.empty()
                                 ? "halovane: asking the desktop which screen to share\n"
                                 : "halovane: sharing the screen again with the stored token\n");
        // Without a token the user must pick a screen, so the state is gsAsking, where Grab waits;
        // with a token it is gsStarting.
        SetState(Token.empty() ? TGrabState::gsAsking : TGrabState::gsStarting);
        Portal.Start(Token, [this](TScreenCastGrant Grant) { Answered(std::move(Grant)); });
    }

    void Answered(TScreenCastGrant Grant)
    {
        switch (Grant.Outcome) {
        case TPortalOutcome::poGranted:
            TokenRetried = false;
            // No token in a granted answer: the desktop keeps nothing, so neither do we.
            StoreToken(Grant.RestoreToken);
            Streams = std::move(Grant.Streams);
            OpenStream(Grant.PipeWireFd);
            return;
        case TPortalOutcome::poCancelled:
            Error = Grant.Message;
            // Clears Reopening, so a cancelled reopen is not tried again; Grab returns false until
            // Retry.
            Reopening = false;
            SetState(TGrabState::gsCancelled);
            return;
        case TPortalOutcome::poUnavailable:
            Error = Grant.Message;
            if (Reopening) { // the portal may be restarting with the compositor
                ScheduleReopen();
                return;
            }
            Unavailable = true;
            SetState(TGrabState::gsUnavailable);
            return;
        case TPortalOutcome::poFailed:
            Error = Grant.Message;
            // Only a failure of a request that carried the token leads to forgetting it; Ask then
            // goes to the picker.
            if (Grant.TokenSent && !TokenRetried) {
                // The desktop rejected the stored token: forget it and ask the user again.
                TokenRetried = true;
                StoreToken({});
                Ask();
                return;
            }
            if (Reopening) {
                ScheduleReopen();
                return;
            }
            SetState(TGrabState::gsFailed);
            return;
        }
    }

    void OpenStream(int Fd)
    {
        TPipeWireSource source;
        source.Fd = Fd;
        source.NodeId = Streams.front().NodeId;
        // The rate asked is 1000/TickMs frames a second: TickMs 40 gives 1000/40, that is 25.
        if (Options.TickMs > 0) {
            source.MaxRateNum = 1000;
            source.MaxRateDen = Options.TickMs;
        }
        std::string error;
        Stream = TPipeWireStream::Open(std::move(source), error);
        if (!Stream) {
            Broken(error);
            return;
        }
        Notifier = std::make_unique<QSocketNotifier>(Stream->EventHandle(), QSocketNotifier::Read);
        QObject::connect(Notifier.get(), &QSocketNotifier::activated, Notifier.get(),
                         [this] { Pump(); });
        SetState(TGrabState::gsStarting);
        // Runs once at once for events that are already waiting.
        Pump();
    }

    // Runs the stream's events; a broken stream is dropped (later, when called from its
    // notifier) and reopened at a later Grab.
    void Pump()
    {
        if (!Stream)
            return;
        Stream->Dispatch();
        if (Stream->Ended()) {
            Broken(Stream->EndReason());
            return;
        }
        // The first frame marks the stream ready, ends reopening and restores the first pause.
        if (Stream->FrameSerial() > 0 && Now != TGrabState::gsReady) {
            // Pictures flow: the next break starts the pauses between attempts afresh.
            Reopening = false;
            ReopenDelay = std::chrono::milliseconds(Options.ReopenDelayMs);
            SetState(TGrabState::gsReady);
        }
    }

    void Broken(const std::string& Why)
    {
        Error = Why;
        std::fprintf(stderr, "halovane: screen capture stopped: %s\n", Why.c_str());
        if (Notifier) {
            Notifier->setEnabled(false);
            // Released and deleted later because the notifier may be the sender of the signal now
            // running.
            Notifier.release()->deleteLater(); // may be the sender of the running signal
        }
        Stream.reset();
        Portal.Close();
        ScheduleReopen(); // a stream that breaks before its first picture waits longer each time
    }

    void ScheduleReopen()
    {
        Reopening = true;
        // The current pause is used, then doubled with a 500 ms floor and a 30 s cap: a
        // ReopenDelayMs of 0 makes the first reopen due at once, then 500, 1000, 2000 ms and so on
        // up to 30 s.
        ReopenAt = TClock::now() + ReopenDelay;
        ReopenDelay =
            std::min(MAX_REOPEN_DELAY, std::max(ReopenDelay * 2, std::chrono::milliseconds(500)));
        // gsStarting makes Grab reach the reopen check.
        SetState(TGrabState::gsStarting);
    }
};

TPortalScreenGrabber::TPortalScreenGrabber(TPortalGrabberOptions Options)
    : FImpl(std::make_unique<TImpl>(std::move(Options)))
{
}

TPortalScreenGrabber::~TPortalScreenGrabber()
{
    // The notifier goes before the stream whose descriptor it watches.
    FImpl->Notifier.reset();
    FImpl->Stream.reset();
    FImpl->Portal.Close();
}

// The monitor is ignored: the portal's grant decides what is captured.
bool TPortalScreenGrabber::Grab(const TMonitorRect& /*Monitor*/, TReducedImage& Image,
                                const TImageBands& Need)
{
    TImpl& s = *FImpl;
    switch (s.Now) {
    case TGrabState::gsIdle:
        // The first Grab only starts the request; frames come in later Grabs.
        s.Ask();
        return false;
    case TGrabState::gsUnavailable:
    case TGrabState::gsCancelled:
    case TGrabState::gsFailed:
    case TGrabState::gsAsking:
        return false;
    case TGrabState::gsStarting:
    case TGrabState::gsReady:
        break;
    }
    if (!s.Stream) {
        // ReopenAt is reset so each scheduled reopen asks the portal only once; later Grabs wait
        // for the answer.
        if (s.Reopening && TClock::now() >= s.ReopenAt && s.ReopenAt != TClock::time_point{}) {
            s.ReopenAt = {};
            ++s.ReopenCount;
            s.Ask();
        }
        return false;
    }
    // Pump may break the stream and reset it, so Stream is checked again before reducing.
    s.Pump();
    return s.Stream && s.Stream->ReduceLatest(Image, s.Options.Quality, Need);
}

bool TPortalScreenGrabber::Available() const
{
    return !FImpl->Unavailable;
}

TGrabState TPortalScreenGrabber::State() const
{
    return FImpl->Now;
}

std::vector<TMonitorRect> TPortalScreenGrabber::Monitors() const
{
    const TImpl& s = *FImpl;
    if (s.Streams.empty())
        return {};
    TMonitorRect rect = s.Streams.front().Rect;
    // When the portal gave no size, the latest frame's size is used; with neither, no monitor is
    // listed.
    if (!s.Streams.front().HasSize && s.Stream && s.Stream->FrameWidth() > 0) {
        rect.Width = s.Stream->FrameWidth();
        rect.Height = s.Stream->FrameHeight();
    }
    if (rect.Width <= 0 || rect.Height <= 0)
        return {};
    return {rect};
}

void TPortalScreenGrabber::Retry()
{
    TImpl& s = *FImpl;
    // Only a cancelled or failed request is asked again; TokenRetried is reset so a rejected token
    // may again lead to one new request.
    if (s.Now == TGrabState::gsCancelled || s.Now == TGrabState::gsFailed) {
        s.TokenRetried = false;
        s.Ask();
    }
}

const std::string& TPortalScreenGrabber::LastError() const
{
    return FImpl->Error;
}

int TPortalScreenGrabber::Reopens() const
{
    return FImpl->ReopenCount;
}
