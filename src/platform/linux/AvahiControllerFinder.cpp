/*
 * Browses mDNS for one service type on a worker thread and keeps the IPv4 address and port of each
 * announced instance. The owner creates the poll and the state, and the worker runs the Avahi
 * client and its callbacks on that poll. Both share TState: the entry map guarded by Lock, and
 * atomics for stopping and failure. The destructor sets Stop, wakes the poll and joins before
 * freeing it, and Found copies the entries out under the lock.
 */
#include "platform/linux/AvahiControllerFinder.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/address.h>
#include <avahi-common/error.h>
#include <avahi-common/simple-watch.h>

namespace {

// One announcement: the same name may be seen on several interfaces.
using TKey = std::tuple<AvahiIfIndex, AvahiProtocol, std::string>;

} // namespace

// Lives on the heap, so its address, given to the worker and to every callback, stays fixed for
// the finder's lifetime.
struct TAvahiControllerFinder::TState {
    std::string ServiceType;
    AvahiSimplePoll* Poll = nullptr; // made and freed by the owner, iterated by the worker
    std::atomic<bool> Stop{false};
    // Cleared by Fail. This ends the worker's loop and tells the owner that discovery has stopped.
    std::atomic<bool> Searching{true};
    std::atomic<bool> Reported{false};

    std::set<TKey> Announced; // worker only: a resolver answer for a name gone is dropped

    mutable std::mutex Lock;
    // There is one entry per interface, protocol and name, so a controller seen on two interfaces
    // is listed twice.
    std::map<TKey, TFoundController> Entries;

    std::thread Worker; // last: starts after every other member is ready

    // Looking has become impossible: says why once and forgets what was found.
    void Fail(const char* What, int Error)
    {
        Searching = false;
        // exchange makes the message print at most once, even when both the client and the browser
        // fail.
        if (!Reported.exchange(true))
            std::fprintf(stderr, "halovane: mDNS discovery unavailable: %s: %s\n", What,
                         avahi_strerror(Error));
        const std::lock_guard Guard(Lock);
        Entries.clear();
    }

    void Run();
};

namespace {

using TState = TAvahiControllerFinder::TState;

void ClientChanged(AvahiClient* Client, AvahiClientState State, void* User)
{
    // Only the failure state matters; other client state changes are ignored.
    if (State == AVAHI_CLIENT_FAILURE)
        static_cast<TState*>(User)->Fail("the mDNS daemon", avahi_client_errno(Client));
}

void Resolved(AvahiServiceResolver* Resolver, AvahiIfIndex Interface, AvahiProtocol Protocol,
              AvahiResolverEvent Event, const char* Name, const char*, const char*, const char*,
              const AvahiAddress* Address, uint16_t Port, AvahiStringList*, AvahiLookupResultFlags,
              void* User)
{
    auto* S = static_cast<TState*>(User);
    const TKey Key{Interface, Protocol, Name ? Name : ""};
    // Only IPv4 results are kept. Other resolver events just free the resolver below.
    if (Event == AVAHI_RESOLVER_FOUND && Address && Address->proto == AVAHI_PROTO_INET &&
        S->Announced.contains(Key)) {
        char Text[AVAHI_ADDRESS_STR_MAX] = {};
        avahi_address_snprint(Text, sizeof Text, Address);
        const std::lock_guard Guard(S->Lock);
        S->Entries[Key] = TFoundController{std::get<2>(Key), Text, Port};
    }
    // Freed on every event, since each resolver handles one lookup.
    avahi_service_resolver_free(Resolver);
}

void Browsed(AvahiServiceBrowser* Browser, AvahiIfIndex Interface, AvahiProtocol Protocol,
             AvahiBrowserEvent Event, const char* Name, const char* Type, const char* Domain,
             AvahiLookupResultFlags, void* User)
{
    auto* S = static_cast<TState*>(User);
    AvahiClient* Client = avahi_service_browser_get_client(Browser);
    switch (Event) {
    case AVAHI_BROWSER_NEW:
        S->Announced.insert(TKey{Interface, Protocol, Name});
        // An unresolvable service is simply not listed.
        avahi_service_resolver_new(Client, Interface, Protocol, Name, Type, Domain,
                                   AVAHI_PROTO_INET, static_cast<AvahiLookupFlags>(0), Resolved, S);
        break;
    case AVAHI_BROWSER_REMOVE: {
        const TKey Key{Interface, Protocol, Name};
        // Erased from both sets, so a resolver still running for this name finds it gone.
        S->Announced.erase(Key);
        const std::lock_guard Guard(S->Lock);
        S->Entries.erase(Key);
        break;
    }
    case AVAHI_BROWSER_FAILURE:
        S->Fail("browsing", avahi_client_errno(Client));
        break;
    case AVAHI_BROWSER_ALL_FOR_NOW:
    case AVAHI_BROWSER_CACHE_EXHAUSTED:
        break;
    }
}

} // namespace

void TAvahiControllerFinder::TState::Run()
{
    int Error = 0;
    // Connecting to the system bus may take a while; it happens here, never on the caller.
    AvahiClient* Client = avahi_client_new(
        avahi_simple_poll_get(Poll), static_cast<AvahiClientFlags>(0), ClientChanged, this, &Error);
    // Fail ends Run before the loop, with Searching already false.
    if (!Client) {
        Fail("no mDNS daemon", Error);
        return;
    }
    // A browser that cannot be made sets Searching false, so the loop below never iterates.
    if (!avahi_service_browser_new(Client, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, ServiceType.c_str(),
                                   nullptr, static_cast<AvahiLookupFlags>(0), Browsed, this))
        Fail("browsing", avahi_client_errno(Client));
    // The owner wakes the poll to stop; the time-out only bounds a missed wake-up.
    while (!Stop && Searching)
        if (avahi_simple_poll_iterate(Poll, 500) != 0)
            break;
    avahi_client_free(Client); // frees the browser and any resolver still running
}

TAvahiControllerFinder::TAvahiControllerFinder(std::string ServiceType)
    : FState(std::make_unique<TState>())
{
    FState->ServiceType = std::move(ServiceType);
    // Made on the owner thread, so the destructor can wake it even while the worker is still
    // connecting.
    FState->Poll = avahi_simple_poll_new();
    if (!FState->Poll) {
        // No worker is started, so the destructor finds nothing to join and Searching reports
        // false at once.
        FState->Fail("no event loop", AVAHI_ERR_NO_MEMORY);
        return;
    }
    FState->Worker = std::thread([S = FState.get()] { S->Run(); });
}

TAvahiControllerFinder::~TAvahiControllerFinder()
{
    FState->Stop = true;
    // Joined before the poll is freed, since the worker iterates the poll until Run returns.
    if (FState->Worker.joinable()) {
        avahi_simple_poll_wakeup(FState->Poll);
        FState->Worker.join();
    }
    if (FState->Poll)
        avahi_simple_poll_free(FState->Poll);
}

std::vector<TFoundController> TAvahiControllerFinder::Found() const
{
    const std::lock_guard Guard(FState->Lock);
    std::vector<TFoundController> Result;
    // Entries come out in key order: interface, then protocol, then name.
    Result.reserve(FState->Entries.size());
    for (const auto& [Key, Entry] : FState->Entries)
        Result.push_back(Entry);
    return Result;
}

bool TAvahiControllerFinder::Searching() const
{
    return FState->Searching;
}
