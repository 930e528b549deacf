#pragma once

#include <sys/types.h>
#include <unistd.h>

// Gives root's rights up for the life of the object: a test run as root takes the effective
// user and group "nobody" (65534), so that file permissions apply to it; the old ones come
// back at the end. Without root there is nothing to give up. Changes the whole process:
// use it only while the test runs on one thread.
class TUnprivileged {
public:
    TUnprivileged() : FUid(::geteuid()), FGid(::getegid())
    {
        if (FUid != 0)
            return;
        FSwitched = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
        if (!FSwitched)
            Restore();
    }
    ~TUnprivileged()
    {
        if (FSwitched)
            Restore();
    }
    TUnprivileged(const TUnprivileged&) = delete;
    TUnprivileged& operator=(const TUnprivileged&) = delete;

    // True when the process now runs without root's rights.
    bool Dropped() const noexcept { return FUid != 0 || FSwitched; }

private:
    void Restore() noexcept
    {
        (void)!::seteuid(FUid);
        (void)!::setegid(FGid);
    }

    uid_t FUid;
    gid_t FGid;
    bool FSwitched = false;
};
