#include "platform/sdl/quit_signals.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t requested;

void note_request(int) { requested = 1; }

} // namespace

void quit_signals_catch()
{
    std::signal(SIGINT, note_request);
    std::signal(SIGTERM, note_request);
}

bool quit_signals_requested() { return requested != 0; }
