// The pelk program run as a child process: its messages on standard error,
// nothing on standard output, and its exit status, for every way a start can
// fail and for normal runs ended by a quit request.
#include <gtest/gtest.h>

#include "tests/support/open_descriptor.h"
#include "tests/support/program_start.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const std::string BANNER =
    "Pelk v" PELK_VERSION " by the Pelk developers (Win32/SDL build)\n"
    "https://pelk.example.org/\n";
const std::string QUIT_MESSAGES = "\n" + BANNER;
constexpr int DEFAULT_TIMEOUT_MS = 10000;
// Time the program runs once it catches SIGTERM, before the quit request is
// sent.
constexpr milliseconds SETTLE_TIME(300);

std::string usage(const std::string& argument_0) { return BANNER + "\nusage: " + argument_0 + " filename\n"; }

// What to put at the case's path in the scratch directory before the run.
enum class Make { nothing, file, directory, fifo, socket, unreadable_file };

// How stderr is checked: byte for byte, or as the one line of a failing video
// start, whose text comes from the SDL library.
enum class Expect { exact, video_failure };

struct DriverCase {
    const char* name;
    const char* program = PELK_BINARY;
    std::vector<std::string> argv; // empty: started with no arguments at all
    Make make = Make::nothing;
    std::string path = {};         // relative to the scratch directory
    std::string contents = {};
    std::string err = {};
    int status = 1;
    Expect expect = Expect::exact;
    bool quit = false;             // a normal run: ask the viewer to quit
    const char* video_driver = "dummy"; // nullptr: SDL_VIDEODRIVER unset
    bool unset_display = false;         // neither X11 nor Wayland
    bool runtime_dir = true;            // XDG_RUNTIME_DIR set, as in a login session
    int timeout_ms = DEFAULT_TIMEOUT_MS;
};

void PrintTo(const DriverCase& test, std::ostream* out) { *out << test.name; }

struct Outcome {
    int status = -1; // exit status, or 128 + the signal that ended the child
    bool timed_out = false;
    std::string out;
    std::string err;
};

std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> result;
    for (std::string& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// Whether the child catches SIGTERM by now. Pelk installs its own handler
// before SDL starts, and SDL leaves it in place; a request it notes ends the
// viewer at its next frame, however early it came. An emulator (qemu-user) catches every signal itself from its start, SIGUSR2
// too, which SDL leaves alone: there the mask tells nothing of the program,
// but the file shown does, which Pelk opens once SDL has started.
bool catches_quit(pid_t pid, const fs::path& shown)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("SigCgt:")) {
            const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
            if ((caught >> (SIGUSR2 - 1)) & 1)
                return descriptor_of(pid, shown) >= 0;
            return (caught >> (SIGTERM - 1)) & 1;
        }
    return false;
}

struct Launch {
    const char* program;
    std::vector<std::string> argv;
    std::vector<std::string> environment;
    std::string directory;
    bool without_override = false; // root, but bound by file permissions
    bool quit = false;
    fs::path shown = {}; // the file that the program opens, for quit
    int timeout_ms = DEFAULT_TIMEOUT_MS;
};

// Runs the program with stdin from /dev/null and both outputs captured apart.
// With quit, sends SIGTERM once the program is running; a child still alive
// at the timeout is killed.
Outcome run(Launch launch)
{
    Outcome outcome;
    int out_pipe[2];
    int err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe2: " << std::strerror(errno);
        return outcome;
    }
    std::vector<char*> argv = pointers(launch.argv);
    std::vector<char*> envp = pointers(launch.environment);
    const pid_t pid = fork();
    if (pid == 0) {
        const int input = open("/dev/null", O_RDONLY);
        if (input < 0 || dup2(input, 0) < 0 || dup2(out_pipe[1], 1) < 0 || dup2(err_pipe[1], 2) < 0)
            _exit(125);
        if (chdir(launch.directory.c_str()) != 0)
            _exit(125);
        // Taken out of the bounding set, the two capabilities are not given
        // back when root executes the program.
        if (launch.without_override &&
            (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE) != 0 || prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH) != 0))
            _exit(126);
        execve(launch.program, argv.data(), envp.data());
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (pid < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        close(out_pipe[0]);
        close(err_pipe[0]);
        return outcome;
    }

    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&outcome.out, &outcome.err};
    int open_pipes = 2;
    const Clock::time_point deadline = Clock::now() + milliseconds(launch.timeout_ms);
    std::optional<Clock::time_point> running_since;
    bool quit_sent = false;
    while (open_pipes > 0) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            kill(pid, SIGKILL);
            outcome.timed_out = true;
            break;
        }
        if (launch.quit && !quit_sent) {
            if (!running_since && catches_quit(pid, launch.shown))
                running_since = now;
            if (running_since && now - *running_since >= SETTLE_TIME) {
                kill(pid, SIGTERM);
                quit_sent = true;
            }
        }
        if (poll(fds, 2, 20) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !fds[i].revents)
                continue;
            char buffer[4096];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, size_t(got));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_pipes;
            }
        }
    }
    for (const pollfd& fd : fds)
        if (fd.fd >= 0)
            close(fd.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

// Whether the kernel gives a program started without arguments an argument 0
// of its own (an empty one), so that it sees one argument, not none. The probe
// gets the test's environment, as the cases do: a program of another
// architecture finds its emulator's libraries through it.
bool kernel_adds_argument_0()
{
    static const bool adds = [] {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry; ++entry)
            environment.emplace_back(*entry);
        return run({PELK_ARGC_PROBE, {}, environment, "/"}).status == 1;
    }();
    return adds;
}

// Bytes 0x80 to 0xFF, a name component that is no UTF-8 at all.
std::string high_bytes()
{
    std::string bytes;
    for (int c = 0x80; c <= 0xFF; ++c)
        bytes += char(c);
    return bytes;
}

std::vector<DriverCase> driver_cases()
{
    const std::string high = high_bytes();
    const std::string long_directory = high + "/" + high + "/" + high + "/";
    const std::string long_name = long_directory + "tiles " + high + ".bin";
    const std::string long_missing = long_directory + "missing " + high + ".bin";
    const std::string overlong_component(300, 'n');
    const std::string not_utf8 = "\xff\xfe-\xc3(-\x80.bin";
    const std::string conversions = "%s%n%x%%.bin";
    std::string many_pages(200000, '\0');
    for (size_t i = 0; i < many_pages.size(); ++i)
        many_pages[i] = char(i * 31);

    // Usage lines come before the platform starts: an unusable video driver
    // must not show.
    return {
        {.name = "no_argument", .argv = {"pelk"}, .err = usage("pelk"), .video_driver = "none-such"},
        {.name = "two_arguments", .argv = {"pelk", "a.bin", "b.bin"}, .err = usage("pelk"),
         .video_driver = "none-such"},
        {.name = "argument_0_unchanged", .argv = {"/opt/%s/pelk \xff", "a.bin", "b.bin"},
         .err = usage("/opt/%s/pelk \xff")},
        {.name = "no_arguments_at_all", .argv = {}, .err = usage("pelk"), .video_driver = "none-such"},

        {.name = "missing_file", .argv = {"pelk", "missing.bin"},
         .err = "missing.bin: No such file or directory\n"},
        {.name = "empty_name", .argv = {"pelk", ""}, .err = "No such file or directory\n"},
        {.name = "directory", .argv = {"pelk", "pictures"}, .make = Make::directory, .path = "pictures",
         .err = "pictures: Is a directory\n"},
        // Without O_NONBLOCK the open would wait for a writer for ever.
        {.name = "fifo", .argv = {"pelk", "pipe"}, .make = Make::fifo, .path = "pipe",
         .err = "pipe: Not a regular file or block device\n", .timeout_ms = 1000},
        {.name = "socket", .argv = {"pelk", "socket"}, .make = Make::socket, .path = "socket",
         .err = "socket: No such device or address\n"},
        // Both can seek, so the reason names what they are not.
        {.name = "character_device", .argv = {"pelk", "/dev/null"}, .err = "/dev/null: Not a regular file or block device\n"},
        {.name = "endless_character_device", .argv = {"pelk", "/dev/zero"},
         .err = "/dev/zero: Not a regular file or block device\n"},
        {.name = "unreadable_file", .argv = {"pelk", "secret.bin"}, .make = Make::unreadable_file,
         .path = "secret.bin", .contents = "secret", .err = "secret.bin: Permission denied\n"},
        {.name = "long_missing_path", .argv = {"pelk", long_missing}, .make = Make::directory,
         .path = long_directory, .err = long_missing + ": No such file or directory\n"},
        {.name = "overlong_name", .argv = {"pelk", overlong_component},
         .err = overlong_component + ": File name too long\n"},
        {.name = "missing_name_not_utf8", .argv = {"pelk", not_utf8},
         .err = not_utf8 + ": No such file or directory\n"},
        {.name = "missing_name_with_conversions", .argv = {"pelk", conversions},
         .err = conversions + ": No such file or directory\n"},

        {.name = "unknown_video_driver", .argv = {"pelk", "a.bin"}, .make = Make::file, .path = "a.bin",
         .contents = "abc", .expect = Expect::video_failure, .video_driver = "none-such"},
        {.name = "x11_without_display", .argv = {"pelk", "a.bin"}, .make = Make::file, .path = "a.bin",
         .contents = "abc", .expect = Expect::video_failure, .video_driver = "x11", .unset_display = true},
        // As in an ssh session without X: SDL must not fall back on a driver
        // that shows nothing and run unseen, nor draw text art in the terminal.
        {.name = "no_display", .argv = {"pelk", "a.bin"}, .make = Make::file, .path = "a.bin", .contents = "abc",
         .err = "SDL_Init failed: No available video device\n", .video_driver = nullptr, .unset_display = true,
         .timeout_ms = 3000},
        // The platform starts before the file is opened.
        {.name = "no_video_and_missing_file", .argv = {"pelk", "missing.bin"}, .expect = Expect::video_failure,
         .video_driver = "none-such"},

        {.name = "runs_empty_file", .argv = {"pelk", "empty.bin"}, .make = Make::file, .path = "empty.bin",
         .err = QUIT_MESSAGES, .status = 0, .quit = true},
        {.name = "runs_one_byte_file", .argv = {"pelk", "one.bin"}, .make = Make::file, .path = "one.bin",
         .contents = "\x5a", .err = QUIT_MESSAGES, .status = 0, .quit = true},
        {.name = "runs_file_of_several_pages", .argv = {"pelk", "pages.bin"}, .make = Make::file,
         .path = "pages.bin", .contents = many_pages, .err = QUIT_MESSAGES, .status = 0, .quit = true},
        {.name = "runs_long_name_of_high_bytes", .argv = {"pelk", long_name}, .make = Make::file,
         .path = long_name, .contents = "tiles", .err = QUIT_MESSAGES, .status = 0, .quit = true},
        {.name = "runs_name_not_utf8", .argv = {"pelk", not_utf8}, .make = Make::file, .path = not_utf8,
         .contents = "abc", .err = QUIT_MESSAGES, .status = 0, .quit = true},
        {.name = "runs_name_with_conversions", .argv = {"pelk", conversions}, .make = Make::file,
         .path = conversions, .contents = "abc", .err = QUIT_MESSAGES, .status = 0, .quit = true},
        // Page memory that cannot be had while the viewer runs: the window
        // closes, the message stands alone, without the banner.
        {.name = "out_of_memory_while_running", .program = PELK_OUT_OF_MEMORY, .argv = {"pelk", "pages.bin"},
         .make = Make::file, .path = "pages.bin", .contents = many_pages, .err = "Out of memory\n"},
        {.name = "runs_name_with_directories", .argv = {"pelk", "./sub/../sub/pic.bin"}, .make = Make::file,
         .path = "sub/pic.bin", .contents = "abc", .err = QUIT_MESSAGES, .status = 0, .quit = true},
    };
}

// The failing video start of the installed SDL library: one line, from
// platform_init or from video_open, with the library's text.
void expect_video_failure(const std::string& err)
{
    const bool from_init = err.starts_with("SDL_Init failed: ");
    const bool from_open = err.starts_with("SDL_SetVideoMode failed: ");
    EXPECT_TRUE(from_init || from_open) << err;
    EXPECT_TRUE(err.ends_with("\n")) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

class DriverTest : public ::testing::TestWithParam<DriverCase> {
protected:
    void SetUp() override
    {
        if (const std::string why = why_program_cannot_start(PELK_BINARY); !why.empty())
            GTEST_SKIP() << why;
        std::string pattern = (fs::temp_directory_path() / "pelk-driver-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
        scratch = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        if (!scratch.empty())
            fs::remove_all(scratch, ignored);
    }

    void make(const DriverCase& test)
    {
        const fs::path path = scratch / test.path;
        if (test.make == Make::nothing)
            return;
        if (test.make == Make::directory) {
            fs::create_directories(path);
            return;
        }
        fs::create_directories(path.parent_path());
        switch (test.make) {
        case Make::file:
        case Make::unreadable_file: {
            std::ofstream file(path, std::ios::binary);
            file << test.contents;
            file.close();
            ASSERT_FALSE(file.fail()) << path;
            if (test.make == Make::unreadable_file)
                fs::permissions(path, fs::perms::none);
            break;
        }
        case Make::fifo:
            ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << std::strerror(errno);
            break;
        case Make::socket: {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            ASSERT_LT(path.string().size(), sizeof address.sun_path);
            std::strcpy(address.sun_path, path.c_str());
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
            close(fd);
            break;
        }
        default:
            break;
        }
    }

    std::vector<std::string> environment(const DriverCase& test)
    {
        std::vector<std::string> result;
        for (char** entry = environ; *entry; ++entry) {
            const std::string_view variable(*entry);
            if (variable.starts_with("SDL_VIDEODRIVER=") || variable.starts_with("XDG_RUNTIME_DIR=") ||
                (test.unset_display && (variable.starts_with("DISPLAY=") || variable.starts_with("WAYLAND_DISPLAY="))))
                continue;
            result.emplace_back(variable);
        }
        if (test.video_driver)
            result.push_back(std::string("SDL_VIDEODRIVER=") + test.video_driver);
        if (test.runtime_dir)
            result.push_back("XDG_RUNTIME_DIR=" + scratch.string());
        return result;
    }

    fs::path scratch;
};
// Named after the area, so that its tests are found by that name.
using driver = DriverTest;

TEST_P(driver, Run)
{
    const DriverCase& test = GetParam();
    ASSERT_NO_FATAL_FAILURE(make(test));
    Launch launch{test.program, test.argv, environment(test), scratch.string()};
    // Root reads every file: the unreadable file must be tried without the
    // capabilities that let it. Running as another user would not do: that
    // user may not reach the program (a clone in root's home, mode 0700).
    launch.without_override = test.make == Make::unreadable_file && geteuid() == 0;
    launch.quit = test.quit;
    launch.shown = scratch / test.path;
    launch.timeout_ms = test.timeout_ms;
    const Outcome outcome = run(launch);

    EXPECT_FALSE(outcome.timed_out) << "still running after " << test.timeout_ms << " ms";
    EXPECT_EQ(outcome.status, test.status);
    EXPECT_EQ(outcome.out, "");
    if (test.expect == Expect::video_failure) {
        expect_video_failure(outcome.err);
    } else {
        const std::string expected = test.argv.empty() && kernel_adds_argument_0() ? usage("") : test.err;
        EXPECT_EQ(outcome.err, expected);
    }
}

// Outside a login session (su, cron, a container) there is no XDG_RUNTIME_DIR,
// and nothing that a library says about it may reach standard error either.
std::vector<DriverCase> outside_a_session()
{
    std::vector<DriverCase> cases = driver_cases();
    for (DriverCase& test : cases)
        test.runtime_dir = false;
    return cases;
}

std::string case_name(const ::testing::TestParamInfo<DriverCase>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(cases, driver, ::testing::ValuesIn(driver_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(outside_a_session, driver, ::testing::ValuesIn(outside_a_session()), case_name);

} // namespace
