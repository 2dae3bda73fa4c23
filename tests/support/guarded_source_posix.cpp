/*
 * Maps two pages, closes the second to all access and reports a fault inside it through a SIGSEGV
 * handler, which finds the page in globals the constructor fills.
 */
#include "tests/support/guarded_source.h"

#include <csignal>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

uint8_t* guard_page;
size_t guard_size;

void on_guard_fault(int signal, siginfo_t* info, void*)
{
    const uint8_t* address = static_cast<const uint8_t*>(info->si_addr);
    if (address >= guard_page && address < guard_page + guard_size)
        (void)!write(STDERR_FILENO, GUARD_FAULT_MESSAGE, sizeof GUARD_FAULT_MESSAGE - 1);
    // With the default action restored, the raised signal ends the process once this handler
    // returns.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

GuardedSource::GuardedSource()
{
    page_ = size_t(sysconf(_SC_PAGESIZE));
    void* base = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        std::abort();
    base_ = static_cast<uint8_t*>(base);
    mprotect(base_ + page_, page_, PROT_NONE);
    // Both are set before sigaction, since the handler compares addresses against them.
    guard_page = base_ + page_;
    guard_size = page_;
    struct sigaction action = {};
    action.sa_sigaction = on_guard_fault;
    action.sa_flags = SA_SIGINFO;
    sigaction(SIGSEGV, &action, nullptr);
}

GuardedSource::~GuardedSource()
{
    std::signal(SIGSEGV, SIG_DFL);
    munmap(base_, 2 * page_);
}
