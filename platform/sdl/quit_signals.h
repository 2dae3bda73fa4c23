// A quit request from outside Pelk (SIGINT, SIGTERM) ends it as Escape does.
// SDL 1.2 turns those signals into a quit event of its own, but its handler
// takes the event queue's lock: a signal that comes while Pelk is taking
// that lock waits for it for ever, and Pelk hangs. This handler only notes
// the request. SDL leaves a signal that has a handler alone, so it is
// installed before SDL starts. A signal that was ignored when Pelk started
// (as `pelk x.bin &` in a script leaves SIGINT) stays ignored.
#pragma once

void quit_signals_catch();
bool quit_signals_requested();
