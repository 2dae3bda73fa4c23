#include "platform/sdl/quit_signals.h"

#include <atomic>
#include <csignal>

namespace {

// On Windows the handler runs on a thread of its own: a lock-free atomic is
// safe both there and in a handler.
std::atomic<bool> requested;
static_assert(std::atomic<bool>::is_always_lock_free);

void note_request(int number)
{
    // Windows puts the default back before each delivery; where the handler
    // stays (glibc), this changes nothing.
    std::signal(number, note_request);
    requested = true;
}

// Ignored while the old disposition is read, so that a signal in between is
// neither taken as a quit nor let end Pelk.
void catch_unless_ignored(int number)
{
    if (std::signal(number, SIG_IGN) != SIG_IGN)
        std::signal(number, note_request);
}

} // namespace

void quit_signals_catch()
{
    catch_unless_ignored(SIGINT);
    catch_unless_ignored(SIGTERM);
}

bool quit_signals_requested() { return requested; }
