// Pelk's frame costs on the in-memory platform, each set against the least
// work that fills the same 640x400 surface, plus the costs that must not grow
// with the size of the file. The summary at the end gives the ratios.
#include "bench/bench_support.h"

#include "core/cache/cache.h"
#include "core/render/chrome.h"
#include "core/render/views.h"
#include "platform/memory/memory_platform.h"
#include "platform/sdl/surface_rows.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uint64_t KIB = 1024;
constexpr uint64_t MIB = 1024 * KIB;
constexpr uint64_t GIB = 1024 * MIB;
constexpr int FIRST_FRAME_STARTS = 41;

std::string frames_file;
std::string small_file;
std::string middle_file;
std::string huge_file;

// Logical pixels written per iteration, as a rate. Every benchmark sets it:
// the CSV output wants the same counters in every run.
void count_pixels(benchmark::State& run, double pixels)
{
    run.counters["pixels/s"] = benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate);
}

// Opens the cache on a file for one benchmark run and closes it after.
struct OpenFile {
    explicit OpenFile(const std::string& path) { bench_open(path); }
    ~OpenFile() { bench_close(); }
};

void frame(benchmark::State& run, const BenchFormat& format, bool dirty)
{
    OpenFile file(frames_file);
    bench_select(format, FULL_WIDTH);
    ViewerState state;
    viewer_start(&state);
    viewer_draw_frame(&state);
    video_present();
    for (auto _ : run) {
        state.dirty = dirty;
        viewer_draw_frame(&state);
        video_present();
    }
    count_pixels(run, (VIEW_WIDTH + VIEW_X) * VIEW_HEIGHT + (dirty ? 24 * 64 : 0));
}

void address_column(benchmark::State& run, uint32_t offset)
{
    OpenFile file(frames_file);
    bench_select(bench_formats().back(), FULL_WIDTH);
    for (auto _ : run) {
        draw_address_column_for_mode(offset);
        video_present();
    }
    count_pixels(run, VIEW_X * VIEW_HEIGHT);
}

void raw_decode(benchmark::State& run, const RawFormat& format)
{
    uint8_t source[VIEW_WIDTH];
    uint8_t line[VIEW_WIDTH];
    for (uint32_t i = 0; i < sizeof source; ++i)
        source[i] = uint8_t(i * 37 + 11);
    for (auto _ : run) {
        benchmark::DoNotOptimize(source);
        format.decode(source, line, VIEW_WIDTH);
        benchmark::DoNotOptimize(line);
    }
    count_pixels(run, VIEW_WIDTH);
}

// One row of tiles across the view: 34 tiles.
void tile_decode(benchmark::State& run, const TileFormat& format)
{
    constexpr uint32_t tiles = VIEW_WIDTH / 8;
    uint8_t source[tiles * 64];
    uint8_t tile[64];
    for (uint32_t i = 0; i < sizeof source; ++i)
        source[i] = uint8_t(i * 37 + 11);
    for (auto _ : run) {
        benchmark::DoNotOptimize(source);
        for (uint32_t t = 0; t < tiles; ++t) {
            format.decode(source + t * format.bytes_per_tile, tile);
            benchmark::DoNotOptimize(tile);
        }
    }
    count_pixels(run, tiles * 64);
}

// One row of the view area through the row output, unclipped.
void row_output(benchmark::State& run)
{
    static uint8_t surface[640 * 400];
    uint8_t line[VIEW_WIDTH];
    std::memset(line, 7, sizeof line);
    for (auto _ : run) {
        for (int32_t y = VIEW_Y; y < VIEW_Y + VIEW_HEIGHT; ++y)
            surface_write_row(surface, 640, VIEW_X, y, line, VIEW_WIDTH);
        benchmark::DoNotOptimize(surface);
    }
    count_pixels(run, VIEW_WIDTH * VIEW_HEIGHT);
}

void yardstick(benchmark::State& run)
{
    static uint8_t surface[640 * 400];
    uint8_t value = 0;
    for (auto _ : run) {
        fill_surface_once(surface, 640, value++);
        benchmark::DoNotOptimize(surface);
        benchmark::ClobberMemory();
    }
    count_pixels(run, SCREEN_PIXELS);
}

// A key in "[raw:byte]" at width 1, from the middle of the file; with_frame
// adds the frame that shows where the key went.
void key_on_file(benchmark::State& run, const std::string* path, KeyCode key, bool with_frame)
{
    OpenFile file(*path);
    bench_select(bench_formats().back(), 1);
    ViewerState state;
    viewer_start(&state);
    viewer_draw_frame(&state);
    video_present();
    for (auto _ : run) {
        state.offset = file_size / 2;
        viewer_apply_key(&state, key);
        benchmark::DoNotOptimize(state.offset);
        if (with_frame) {
            viewer_draw_frame(&state);
            video_present();
        }
    }
    count_pixels(run, with_frame ? (VIEW_X + 1) * VIEW_HEIGHT : 0);
}

// Mean seconds per iteration of every benchmark, by name, for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal: a file or a pipe gets plain text.
    SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    std::map<std::string, double> seconds;

    void ReportRuns(const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& report : reports) {
            if (report.error_occurred || report.iterations == 0)
                continue;
            // With repetitions the median, which comes after the runs, stands
            // for the benchmark.
            if (report.run_type == Run::RT_Aggregate && report.aggregate_name != "median")
                continue;
            seconds[report.run_name.function_name] = report.real_accumulated_time / double(report.iterations);
        }
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double lookup(const SummaryReporter& reporter, const std::string& name)
{
    const auto found = reporter.seconds.find(name);
    return found == reporter.seconds.end() ? 0 : found->second;
}

void ratio_line(const SummaryReporter& reporter, const std::string& name, const std::string& base)
{
    const double value = lookup(reporter, name);
    const double reference = lookup(reporter, base);
    if (value == 0 || reference == 0)
        return;
    const bool short_one = value < 1e-6;
    std::printf("  %-36s %10.2f %s  %6.2fx %s\n", name.c_str(), short_one ? value * 1e9 : value * 1e6,
                short_one ? "ns" : "us", value / reference, base.c_str());
}

struct FirstFrame {
    double seconds;
    uint64_t peak_kib;
};

// Opening the file and the first frame as the viewer starts ("[raw:byte]" at
// 256), in a fresh process each time: a real start maps and faults in fresh
// memory, which a process that ran it before would reuse.
FirstFrame first_frame_in_child(const char* self, const std::string& path)
{
    FirstFrame result = {0, 0};
    int channel[2];
    if (pipe(channel) != 0)
        return result;
    const pid_t child = fork();
    if (child == 0) {
        dup2(channel[1], STDOUT_FILENO);
        execl(self, self, "--first-frame", path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(channel[1]);
    char text[64] = {};
    const ssize_t got = read(channel[0], text, sizeof text - 1);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    unsigned long long kib = 0;
    if (got <= 0 || std::sscanf(text, "%lf %llu", &result.seconds, &kib) != 2)
        return {0, 0};
    result.peak_kib = kib;
    return result;
}

int first_frame(const char* path)
{
    spread_init();
    memory_platform_reset();
    const auto start = std::chrono::steady_clock::now();
    bench_open(path);
    ViewerState state;
    viewer_start(&state);
    viewer_draw_frame(&state);
    video_present();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.9f %llu\n", took.count(), static_cast<unsigned long long>(peak_memory_kib()));
    bench_close();
    return 0;
}

// The page's three runs of presses at the widest width from the start of
// the file, each with its frame, as the window shows them: presses Page Down
// over pages not yet read, each at once, then as many again pause_ms apart,
// then Page Up as many times pause_ms apart, back over pages held and then
// over pages let go. Prints each press's milliseconds on a line, after the
// run's letter (A, B or C): scripts/bench-web sets them against the page's.
int page_downs(const char* path, int presses, int pause_ms)
{
    spread_init();
    memory_platform_reset();
    bench_open(path);
    bench_select(bench_formats().back(), 65536);
    ViewerState state;
    viewer_start(&state);
    viewer_draw_frame(&state);
    video_present();
    const struct {
        char run;
        KeyCode key;
        int pause_ms;
    } runs[] = {{'A', KEY_PAGE_DOWN, 0}, {'B', KEY_PAGE_DOWN, pause_ms}, {'C', KEY_PAGE_UP, pause_ms}};
    for (const auto& run : runs)
        for (int i = 0; i < presses; ++i) {
            usleep(useconds_t(run.pause_ms) * 1000);
            const auto start = std::chrono::steady_clock::now();
            viewer_apply_key(&state, run.key);
            viewer_draw_frame(&state);
            video_present();
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            std::printf("%c %.3f\n", run.run, took.count());
        }
    bench_close();
    return 0;
}

void register_all()
{
    using benchmark::RegisterBenchmark;
    RegisterBenchmark("yardstick_fill_surface", yardstick);
    for (const BenchFormat& format : bench_formats()) {
        RegisterBenchmark(("frame/" + format.label).c_str(), frame, format, false);
        RegisterBenchmark(("frame_dirty/" + format.label).c_str(), frame, format, true);
    }
    RegisterBenchmark("address_column/six_digits", address_column, 0);
    RegisterBenchmark("address_column/seven_digits", address_column, 0x1000000);
    for (uint32_t i = 0; raw_formats[i].key; ++i)
        RegisterBenchmark(("decode_row/" + bench_formats()[TILE_FORMAT_COUNT + i].label).c_str(), raw_decode,
                          raw_formats[i]);
    for (uint32_t i = 0; tile_formats[i].key; ++i)
        RegisterBenchmark(("decode_row/" + bench_formats()[i].label).c_str(), tile_decode, tile_formats[i]);
    RegisterBenchmark("row_output/view_area", row_output);
    const struct {
        const char* name;
        KeyCode key;
    } keys[] = {{"home", KEY_HOME}, {"end", KEY_END}, {"shift_end", KEY_LAST}};
    const struct {
        const char* name;
        const std::string* path;
    } files[] = {{"1KiB", &small_file}, {"4GiB", &huge_file}};
    for (const auto& file : files)
        for (const auto& key : keys) {
            const std::string suffix = std::string(file.name) + "_width1/" + key.name;
            RegisterBenchmark(("key_" + suffix).c_str(), key_on_file, file.path, key.key, false);
            RegisterBenchmark(("key_frame_" + suffix).c_str(), key_on_file, file.path, key.key, true);
        }
}

void print_summary(const SummaryReporter& reporter, const char* self)
{
    std::printf("\nRatios, all from this run (time per iteration):\n");
    std::printf("Frames at width %u and the address column against filling the 640x400 surface once:\n",
                FULL_WIDTH);
    for (const BenchFormat& format : bench_formats())
        ratio_line(reporter, "frame/" + format.label, "yardstick_fill_surface");
    for (const BenchFormat& format : bench_formats())
        ratio_line(reporter, "frame_dirty/" + format.label, "yardstick_fill_surface");
    ratio_line(reporter, "address_column/six_digits", "yardstick_fill_surface");
    ratio_line(reporter, "address_column/seven_digits", "yardstick_fill_surface");
    std::printf("Size costs nothing:\n");
    for (const char* kind : {"key_", "key_frame_"})
        for (const char* key : {"home", "end", "shift_end"}) {
            const std::string huge = std::string(kind) + "4GiB_width1/" + key;
            ratio_line(reporter, huge, std::string(kind) + "1KiB_width1/" + key);
            if (std::string(key) != "home")
                ratio_line(reporter, huge, std::string(kind) + "4GiB_width1/home");
        }
    // The three files in turn, so that drift of the machine falls on all alike.
    // The 1 MiB file fills the screen like the 4 GiB one: the pair shows what
    // size alone costs, while the 1 KiB file also reads less.
    const std::string* paths[] = {&small_file, &middle_file, &huge_file};
    const char* names[] = {"1 KiB", "1 MiB", "4 GiB"};
    std::vector<double> seconds[3];
    uint64_t peak[3] = {};
    for (int i = 0; i < FIRST_FRAME_STARTS; ++i)
        for (int f = 0; f < 3; ++f) {
            const FirstFrame start = first_frame_in_child(self, *paths[f]);
            seconds[f].push_back(start.seconds);
            peak[f] = std::max(peak[f], start.peak_kib);
        }
    std::printf("  first frame in a fresh process (open, frame, present), median of %d starts:\n",
                FIRST_FRAME_STARTS);
    for (int f = 0; f < 3; ++f)
        std::printf("    %-6s file %8.2f us  %6.2fx the 1 KiB file  %6.2fx the 1 MiB file  peak %llu KiB (%+lld)\n",
                    names[f], median(seconds[f]) * 1e6, median(seconds[f]) / median(seconds[0]),
                    median(seconds[f]) / median(seconds[1]), static_cast<unsigned long long>(peak[f]),
                    static_cast<long long>(peak[f]) - static_cast<long long>(peak[0]));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--first-frame") == 0)
        return first_frame(argv[2]);
    if (argc == 5 && std::strcmp(argv[1], "--page-downs") == 0)
        return page_downs(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    spread_init();
    memory_platform_reset();
    frames_file = bench_make_file("frames.bin", 32 * MIB, MIB, 0x1000000);
    small_file = bench_make_file("small.bin", KIB, KIB);
    middle_file = bench_make_file("middle.bin", MIB, MIB);
    huge_file = bench_make_file("huge.bin", 4 * GIB, KIB);

    register_all();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_summary(reporter, "/proc/self/exe");
    benchmark::Shutdown();
    return 0;
}
