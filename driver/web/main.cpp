// Pelk in the browser. The page (index.html) hands over a File by calling
// pelk_view, which runs the viewer until Escape or another file ends it. Each
// turn ends by waiting for the browser's next frame, and an idle viewer for a
// key first, which gives the page its events and costs no CPU meanwhile;
// ASYNCIFY lets the C loop wait like that, and wait for the pages it reads
// from the File.
#include "core/cache/cache.h"
#include "core/formats/formats.h"
#include "core/render/chrome.h"
#include "core/render/views.h"
#include "core/viewer/viewer.h"
#include "driver/banner.h"
#include "platform/sdl/platform.h"

#include <emscripten.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <strings.h>
#include <sys/types.h>

namespace {

constexpr uint32_t NO_PAGE_WANTED = UINT32_MAX;
// Copying a page into the cache takes about 0.1 ms: a turn that takes in 32
// pages read ahead keeps a key that comes meanwhile waiting 3 to 4 ms at most.
constexpr uint32_t PAGES_TAKEN_A_TURN = 32;
enum ReadAheadState { READ_AHEAD_NONE, READ_AHEAD_PENDING, READ_AHEAD_READ, READ_AHEAD_FAILED };

// The File's reads, each a slice of it: every read waits for the browser a
// while, far longer than copying its bytes, so that a frame's missing pages
// come in one slice, and the next screen's in one more while the user looks.
// Module.pelkReads counts the pages read and the slices since the file was
// opened, and keeps the last few pages read, [position, bytes], for the
// tests: a bounded record, for this is the page that users load.
EM_JS(void, define_file_reads, (), {
    // The bytes [position, end) of the File: bytes is null until they came,
    // and stays null when they cannot; settled once either is known. It
    // wakes a viewer that waits for a key, which takes the bytes in then.
    Module.pelkSlice = (position, end) => {
        ++Module.pelkReads.slices;
        const slice = {position, end, bytes: null, settled: false};
        slice.ready = Module.pelkFile.slice(position, end).arrayBuffer().then(
            bytes => { slice.bytes = new Uint8Array(bytes); }, () => {}).then(() => {
            slice.settled = true;
            if (Module.pelkWake)
                Module.pelkWake();
        });
        return slice;
    };
    Module.pelkNoteRead = (position, length) => {
        const reads = Module.pelkReads;
        ++reads.pages;
        reads.last.push([position, length]);
        if (reads.last.length > 16)
            reads.last.shift();
    };
});
EM_JS(void, start_reads, (), {
    Module.pelkReads = {pages: 0, slices: 0, last: []};
    Module.pelkAhead = null;
});
// Copies up to length bytes of the File at position into destination from
// the slice read ahead (Module.pelkAhead) where it holds them; the bytes
// copied, or -1. Not asynchronous, so that a page copied costs no turn of
// the browser's event loop.
EM_JS(int, file_read_held, (double position, char* destination, int length), {
    const slice = Module.pelkAhead;
    if (!slice || !slice.bytes || position < slice.position || position >= slice.position + slice.bytes.length)
        return -1;
    const bytes = slice.bytes.subarray(position - slice.position, position - slice.position + length);
    HEAPU8.set(bytes, destination);
    Module.pelkNoteRead(position, bytes.length);
    return bytes.length;
});
// As file_read_held, from a slice of their own; -1 where they cannot be read.
EM_ASYNC_JS(int, file_read, (double position, char* destination, int length), {
    const slice = Module.pelkSlice(position, position + length);
    await slice.ready;
    if (!slice.bytes)
        return -1;
    HEAPU8.set(slice.bytes, destination);
    Module.pelkNoteRead(position, slice.bytes.length);
    return slice.bytes.length;
});
// Starts reading [position, end) of the File in one slice, for file_read_held.
EM_JS(void, start_reading_ahead, (double position, double end), {
    Module.pelkAhead = Module.pelkSlice(position, end);
});
// Waits for the slice read ahead when it holds [position, end), or else
// reads that in one slice, for file_read_held.
EM_ASYNC_JS(void, read_slice, (double position, double end), {
    const ahead = Module.pelkAhead;
    if (!ahead || position < ahead.position || end > ahead.end)
        Module.pelkAhead = Module.pelkSlice(position, end);
    await Module.pelkAhead.ready;
});
// What became of the slice read ahead: READ_AHEAD_NONE, _PENDING, _READ or
// _FAILED.
EM_JS(int, read_ahead_state, (), {
    const ahead = Module.pelkAhead;
    return !ahead ? 0 : !ahead.settled ? 1 : ahead.bytes ? 2 : 3;
});
EM_JS(void, forget_read_ahead, (), { Module.pelkAhead = null; });
// The cache's budget of pages for the next file: PAGE_BUDGET, or the one a
// test set in Module.pelkPageBudget, small enough that a screen and the next
// one do not fit, which PAGE_BUDGET always holds.
EM_JS(uint32_t, page_budget, (uint32_t standard), { return Module.pelkPageBudget || standard; });
EM_JS(double, file_length, (), { return Module.pelkFile.size; });
EM_JS(int, another_file_waits, (), { return Module.pelkNext ? 1 : 0; });
// Waits for the browser's next frame; when idle (nothing shown, nothing to
// show), first for the page to call Module.pelkWake (a key, another file) or
// for a slice read ahead to come, so that an idle viewer takes no turns at
// all. Module.pelkFramePresented, if the page sets it, hears of each frame
// shown.
EM_ASYNC_JS(void, wait_for_frame, (int presented, int idle), {
    if (presented && Module.pelkFramePresented)
        Module.pelkFramePresented();
    // A slice read ahead that came meanwhile, or is taken in partly, goes on
    // being taken in at the next frame.
    if (idle && !(Module.pelkAhead && Module.pelkAhead.settled))
        await new Promise(resolve => { Module.pelkWake = resolve; });
    Module.pelkWake = null;
    await new Promise(requestAnimationFrame);
});

// The page's pad repeats a key held down as a keyboard's key repeats here
// (Emscripten's SDL leaves that to the browser's own repeat).
EM_JS(void, tell_key_repeat, (int delay, int interval), { Module.pelkKeyRepeat = {delay, interval}; });

// Emscripten's SDL gives a key down its character only from the keypress
// that follows it; a viewer that takes the key down before that keypress (a
// frame between the two, as browsers now and then put) gets the key's symbol
// instead: '=' for '+', ',' for '<', nothing for '-'. The key down's own key
// holds the character already: this sets it, before SDL sees the event, where
// SDL reads it (keypressCharCode, as both Debian 12's and Debian 13's
// Emscripten do), fixed, so the keypress changes nothing. Keys without one
// printable ASCII character, and shortcuts (Ctrl or Meta, but not AltGr,
// which is Ctrl+Alt on Windows), get U+FFFF, no character: the viewer takes
// them by their symbol (the arrows, the keypad) or not at all.
EM_JS(void, take_characters_from_key_downs, (), {
    addEventListener("keydown", event => {
        const code = event.key.length === 1 ? event.key.charCodeAt(0) : 0;
        const shortcut = (event.ctrlKey && !event.altKey) || event.metaKey;
        const character = code >= 0x20 && code <= 0x7E && !shortcut ? code : 0xFFFF;
        Object.defineProperty(event, "keypressCharCode", {get: () => character, set: () => {}});
    }, true);
});

// The stream over the File: its position, moved by seek and read.
off_t file_position;

ssize_t stream_read(void*, char* destination, size_t length)
{
    int got = file_read_held(double(file_position), destination, int(length));
    if (got < 0)
        got = file_read(double(file_position), destination, int(length));
    if (got > 0)
        file_position += got;
    return got;
}

int stream_seek(void*, off_t* offset, int whence)
{
    const off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file_position : off_t(file_length());
    if (base + *offset < 0)
        return -1;
    file_position = *offset = base + *offset;
    return 0;
}

FILE* open_file_stream()
{
    file_position = 0;
    FILE* file = fopencookie(nullptr, "rb", {stream_read, nullptr, stream_seek, nullptr});
    // Unbuffered: each page is one read of the File, of just its bytes.
    if (file)
        std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

// The first and the last page with bytes of the file in the span that the
// cache does not hold; 0 when it holds them all.
int missing_pages(ByteSpan span, uint32_t* first, uint32_t* last)
{
    const uint64_t end = std::min<uint64_t>(span.end, file_size);
    *first = NO_PAGE_WANTED;
    for (uint32_t page = uint32_t(span.begin >> 16); uint64_t(page) * PAGE_SIZE < end; ++page)
        if (!page_resident(page)) {
            *first = std::min(*first, page);
            *last = page;
        }
    return *first != NO_PAGE_WANTED;
}

double page_position(uint32_t page) { return double(uint64_t(page) * PAGE_SIZE); }
double end_of_page(uint32_t page) { return double(std::min<uint64_t>(uint64_t(page + 1) * PAGE_SIZE, file_size)); }

// Reads the pages of the frame about to be drawn that the cache does not
// hold, from the first to the last of them, in one slice of the File, or
// waits for the slice read ahead that holds them: a Page Down over new
// pages at the widest width needs 184 of them.
void read_frame_pages(const ViewerState& viewer)
{
    uint32_t first, last;
    if (missing_pages(view_span(viewer.offset), &first, &last))
        read_slice(page_position(first), end_of_page(last));
}

// What the next Page Down shows, or the next Page Up after a move back;
// empty where the view would not move.
ByteSpan next_screen(const ViewerState& viewer, bool back)
{
    ViewerState next = viewer;
    viewer_apply_key(&next, back ? KEY_PAGE_UP : KEY_PAGE_DOWN);
    return next.offset == viewer.offset ? ByteSpan{0, 0} : view_span(next.offset);
}

uint32_t pages_in(ByteSpan span)
{
    return span.end > span.begin ? uint32_t(((span.end - 1) >> 16) - (span.begin >> 16) + 1) : 0;
}

// While the user looks at a screen: starts reading the next screen's missing
// pages in one slice, where the budget holds them beside the shown screen's,
// and once the slice is there takes them into the cache without letting go
// of the shown screen's pages, PAGES_TAKEN_A_TURN a turn. Once per frame
// shown (tried); the viewer waits for a key meanwhile, and the slice wakes
// it. 1 when a page's memory could not be had (cache_failed).
int look_ahead(const ViewerState& viewer, bool back, bool* tried)
{
    const ByteSpan shown = view_span(viewer.offset), next = next_screen(viewer, back);
    uint32_t first, last;
    const int state = read_ahead_state();
    if (state == READ_AHEAD_NONE && !*tried) {
        *tried = true;
        const bool room = pages_in(shown) + pages_in(next) <= std::max(cache_page_budget, 2u);
        if (room && missing_pages(next, &first, &last))
            start_reading_ahead(page_position(first), end_of_page(last));
        return 0;
    }
    if (state == READ_AHEAD_PENDING)
        return 0;
    if (state == READ_AHEAD_READ) {
        cache_hold(shown.begin, shown.end);
        cache_hold(next.begin, next.end);
        uint32_t taken = 0;
        if (missing_pages(next, &first, &last))
            for (uint32_t page = first; page <= last && taken < PAGES_TAKEN_A_TURN; ++page)
                if (!page_resident(page)) {
                    if (cache_ensure_page(page))
                        return 1;
                    ++taken;
                }
        // The rest in the next turns, which a key may come before.
        if (missing_pages(next, &first, &last))
            return 0;
    }
    forget_read_ahead();
    return 0;
}

// A view's address, as the page's links carry it after their "#": the first
// byte in hex as the address column shows it, the format by the short name of
// this table, and the width in pixels, such as 012000,genesis4,256.
struct AddressName {
    ViewMode mode;
    uint32_t key; // the format's key in its table
    const char* name;
};

// mode, key, name
constexpr AddressName address_names[] = {
    {MODE_RAW, 1, "raw1"},   {MODE_RAW, 2, "raw2"},   {MODE_RAW, 3, "raw2lo"},  {MODE_RAW, 4, "raw4"},
    {MODE_RAW, 5, "raw4lo"}, {MODE_RAW, 6, "raw8"},   {MODE_TILE, 1, "tile1"},  {MODE_TILE, 2, "snes2"},
    {MODE_TILE, 3, "nes2"},  {MODE_TILE, 4, "snes4"}, {MODE_TILE, 5, "genesis4"}, {MODE_TILE, 6, "tile8"},
    {MODE_TILE, 7, "snes8"},
};
static_assert(std::size(address_names) == RAW_FORMAT_COUNT + TILE_FORMAT_COUNT, "each format has an address name");

uint32_t format_key(ViewMode of, uint32_t format)
{
    return of == MODE_TILE ? tile_formats[format].key : raw_formats[format].key;
}

const char* address_name(ViewMode of, uint32_t key)
{
    for (const AddressName& entry : address_names)
        if (entry.mode == of && entry.key == key)
            return entry.name;
    return "";
}

// The number at *text in base up to the next ',' or the end, clamped to
// UINT32_MAX; 0 where it has no digits or anything else (a sign, a space).
int read_number(const char** text, int base, uint32_t* value)
{
    if (!(base == 16 ? std::isxdigit(uint8_t(**text)) : std::isdigit(uint8_t(**text))))
        return 0;
    char* end = nullptr;
    const unsigned long long number = std::strtoull(*text, &end, base);
    if (*end && *end != ',')
        return 0;
    *value = uint32_t(std::min<unsigned long long>(number, UINT32_MAX));
    *text = *end ? end + 1 : end;
    return 1;
}

// Goes to the view of an address (OFFSET,FORMAT,WIDTH, the format's name in
// any case); 0, with the view unchanged, where the text is not one.
int go_to_address(ViewerState* viewer, const char* text)
{
    uint32_t offset, width;
    if (!read_number(&text, 16, &offset))
        return 0;
    const char* comma = std::strchr(text, ',');
    if (!comma)
        return 0;
    const std::string_view name(text, size_t(comma - text));
    text = comma + 1;
    if (!read_number(&text, 10, &width) || *text)
        return 0;
    for (const AddressName& entry : address_names) {
        const bool tile = entry.mode == MODE_TILE;
        const uint32_t count = tile ? TILE_FORMAT_COUNT : RAW_FORMAT_COUNT;
        if (name.size() != std::strlen(entry.name) || strncasecmp(name.data(), entry.name, name.size()))
            continue;
        for (uint32_t format = 0; format < count; ++format)
            if (format_key(entry.mode, format) == entry.key) {
                viewer_go_to(viewer, entry.mode, format, width, offset);
                return 1;
            }
    }
    return 0;
}

// The address of a view the page wants shown (Module.pelkGoTo: a link's, or
// one the page kept for the file), taken once, into address; 0 when none.
EM_JS(int, take_wanted_address, (char* address, int size), {
    const wanted = Module.pelkGoTo;
    Module.pelkGoTo = null;
    if (!wanted)
        return 0;
    stringToUTF8(wanted, address, size);
    return 1;
});

// Tells the page, through Module.pelkViewShown if it sets it, the view's
// first byte, its format's name and its width, as the address column and the
// status line show them, so that it can give them as text, and the format's
// name in an address.
EM_JS(void, tell_view, (uint32_t offset, const char* name, uint32_t width, const char* address_name), {
    if (Module.pelkViewShown)
        Module.pelkViewShown(offset >>> 0, UTF8ToString(name), width >>> 0, UTF8ToString(address_name));
});

// What the page was told last.
struct ViewTold {
    uint32_t offset;
    const char* name; // one of the format tables' names
    uint32_t width;
};

// After a frame: tells the page of the view when it changed since told.
void tell_view_when_changed(const ViewerState& viewer, ViewTold* told)
{
    const CurrentFormat current = current_format();
    const ViewTold now = {viewer.offset, current.name, *current.width};
    if (told->name == now.name && told->offset == now.offset && told->width == now.width)
        return;
    *told = now;
    tell_view(now.offset, now.name, now.width, address_name(mode, current.tile ? current.tile->key : current.raw->key));
}

// The desktop's loop, but a turn takes every key that came since the last
// turn and then draws, so that none waits for later frames, and draws only
// after keys: the same pictures, without redrawing an unchanged screen every
// frame. 0, or 1 as the desktop's when the cache failed.
int run_viewer()
{
    // Keys pressed while no file was shown were not meant for this one.
    while (input_get_key() != KEY_NONE) {
    }
    ViewerState viewer;
    viewer_start(&viewer);
    ViewTold told = {0, nullptr, 0};
    // Whether the view last moved back, and whether the screen shown has
    // been looked ahead of.
    bool back = false, looked_ahead = false;
    char address[64];
    for (bool stale = true;; stale = false) {
        if (take_wanted_address(address, sizeof address) && go_to_address(&viewer, address))
            stale = true;
        const uint32_t shown = viewer.offset;
        for (KeyCode key = input_get_key(); key != KEY_NONE; key = input_get_key()) {
            if (key == KEY_QUIT)
                return 0;
            viewer_apply_key(&viewer, key);
            stale = true;
        }
        if (viewer.offset != shown)
            back = viewer.offset < shown;
        if (another_file_waits())
            return 0;
        if (stale) {
            read_frame_pages(viewer);
            viewer_draw_frame(&viewer);
            // Shown before the turn waits for the browser, not at the next
            // turn's key query, so that nothing comes between drawing and showing.
            video_present();
            forget_read_ahead();
            looked_ahead = false;
            tell_view_when_changed(viewer, &told);
        }
        if (cache_failed || look_ahead(viewer, back, &looked_ahead))
            return 1;
        wait_for_frame(stale, !stale);
    }
}

} // namespace

// Shows Module.pelkFile under the given name until the viewer ends; 0, or 1
// with the reason on standard error.
extern "C" EMSCRIPTEN_KEEPALIVE int pelk_view(const char* name)
{
    start_reads();
    cache_page_budget = page_budget(PAGE_BUDGET);
    cache_file = open_file_stream();
    if (!cache_file) {
        std::perror(name);
        return 1;
    }
    if (cache_open())
        return 1;
    if (video_open(name)) {
        cache_close();
        return 1;
    }
    formats_restart();
    draw_fixed_chrome(name);
    const int status = run_viewer();

    video_present();
    cache_close();
    if (status)
        return 1;
    std::fputs("\n", stderr);
    print_banner();
    return 0;
}

int main()
{
    spread_init();
    define_file_reads();
    tell_key_repeat(KEY_REPEAT_DELAY, KEY_REPEAT_INTERVAL);
    take_characters_from_key_downs();
    return platform_init();
}
