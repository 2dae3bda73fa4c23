// A toy libFuzzer target for the checks of scripts/fuzz's rules
// (tests/fuzz_stage_check.sh), which behaves as PELK_TOY says:
//   stall  the 100th call of the run's first process sleeps past any timeout,
//          as on a stalled machine, and never again
//   slow   each call of a process takes 64 times as long as the one before
//   hang   a process hangs at its 3000th call
//   loop   an input that starts with 'L' never ends
//   heavy  an input that starts with 'H' takes half a second, and the first
//          time longer than any timeout, as on a stalled machine
// PELK_TOY_STATE is a folder for what outlives a process: "stalled" once a
// stall has come, and "went-on" once a process after it made 1000 calls.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

namespace {

enum Behaviour { STALL, SLOW, HANG, LOOP, HEAVY };

struct Named {
    const char* name;
    Behaviour behaviour;
};

constexpr Named behaviours[] = {{"stall", STALL}, {"slow", SLOW}, {"hang", HANG}, {"loop", LOOP}, {"heavy", HEAVY}};

Behaviour behaviour = STALL;
std::string state;
uint64_t calls;

bool state_has(const char* name) { return access((state + "/" + name).c_str(), F_OK) == 0; }

void state_add(const char* name)
{
    if (FILE* file = std::fopen((state + "/" + name).c_str(), "w"))
        std::fclose(file);
}

// Asleep, so as to leave the cores to the other tests, and again after each
// of libFuzzer's alarms, which cut a sleep short.
void rest(uint64_t microseconds)
{
    timespec now, until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += time_t(microseconds / 1000000);
    until.tv_nsec += long(microseconds % 1000000 * 1000);
    if (until.tv_nsec >= 1000000000) {
        ++until.tv_sec;
        until.tv_nsec -= 1000000000;
    }
    do {
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
        clock_gettime(CLOCK_MONOTONIC, &now);
    } while (now.tv_sec < until.tv_sec || (now.tv_sec == until.tv_sec && now.tv_nsec < until.tv_nsec));
}

// Until libFuzzer's timeout ends the process.
[[noreturn]] void hang()
{
    for (;;)
        rest(1000000);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* name = std::getenv("PELK_TOY");
    const char* folder = std::getenv("PELK_TOY_STATE");
    for (const Named& named : behaviours)
        if (name && std::strcmp(name, named.name) == 0)
            behaviour = named.behaviour;
    state = folder ? folder : ".";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ++calls;
    switch (behaviour) {
    case STALL:
        if (calls == 100 && !state_has("stalled")) {
            state_add("stalled");
            hang();
        }
        if (calls == 1000 && state_has("stalled"))
            state_add("went-on");
        break;
    case SLOW:
        // 1 us, 64 us, 4 ms, 0.26 s, then 17 s.
        rest(uint64_t(1) << (6 * (calls < 5 ? calls - 1 : 4)));
        break;
    case HANG:
        if (calls == 3000)
            hang();
        break;
    case LOOP:
        if (size > 0 && data[0] == 'L')
            hang();
        break;
    case HEAVY:
        if (size > 0 && data[0] == 'H') {
            if (!state_has("stalled")) {
                state_add("stalled");
                hang();
            }
            rest(500000);
        }
        break;
    }
    return 0;
}
