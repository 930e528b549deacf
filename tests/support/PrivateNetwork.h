#pragma once

#include <string>

// Moves this process (and every child it starts later) into a new user and network namespace
// in which only the loopback interface exists, and brings that interface up. Must be called
// while the process has a single thread. False (with the reason in Error) when the system
// does not allow it.
bool EnterPrivateNetwork(std::string& Error);
