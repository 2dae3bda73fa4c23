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
#include <cstdio>
#include <sys/types.h>

namespace {

constexpr uint32_t NO_PAGE_WANTED = UINT32_MAX;

// Reads up to length bytes of the page's File at position; the bytes read,
// or -1. The File is read a slice at a time, so a file of any size opens at
// once and only what is shown is ever read.
EM_ASYNC_JS(int, file_read, (double position, char* destination, int length), {
    try {
        const bytes = await Module.pelkFile.slice(position, position + length).arrayBuffer();
        HEAPU8.set(new Uint8Array(bytes), destination);
        Module.pelkReads.push([position, bytes.byteLength]);
        return bytes.byteLength;
    } catch (error) {
        return -1;
    }
});
// Reads [position, position + length) of the File in one slice and holds it
// for file_read_held until forget_read_ahead: every read of the File waits
// for the browser a while, far longer than copying its bytes.
EM_ASYNC_JS(void, file_read_ahead, (double position, double length), {
    try {
        const bytes = await Module.pelkFile.slice(position, position + length).arrayBuffer();
        Module.pelkAhead = {position, bytes: new Uint8Array(bytes)};
    } catch (error) {
        Module.pelkAhead = null;
    }
});
// As file_read, from the slice read ahead; -1 where it does not begin there.
EM_JS(int, file_read_held, (double position, char* destination, int length), {
    const ahead = Module.pelkAhead;
    const from = ahead ? position - ahead.position : -1;
    if (from < 0 || from >= ahead.bytes.length)
        return -1;
    const bytes = ahead.bytes.subarray(from, from + length);
    HEAPU8.set(bytes, destination);
    Module.pelkReads.push([position, bytes.length]);
    return bytes.length;
});
EM_JS(void, forget_read_ahead, (), { Module.pelkAhead = null; });
EM_JS(double, file_length, (), { return Module.pelkFile.size; });
EM_JS(int, another_file_waits, (), { return Module.pelkNext ? 1 : 0; });
// Waits for the browser's next frame; when idle (nothing shown, nothing to
// show), first for the page to call Module.pelkWake (a key, another file), so
// that an idle viewer takes no turns at all. Module.pelkFramePresented, if the
// page sets it, hears of each frame shown.
EM_ASYNC_JS(void, wait_for_frame, (int presented, int idle), {
    if (presented && Module.pelkFramePresented)
        Module.pelkFramePresented();
    if (idle)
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

// Reads the pages of the frame about to be drawn that the cache does not
// hold, from the first to the last of them, in one slice of the File: a Page
// Down over new pages at the widest width needs 184 of them.
void read_frame_ahead(const ViewerState& viewer)
{
    const ByteSpan span = view_span(viewer.offset);
    const uint64_t end = std::min<uint64_t>(span.end, file_size);
    uint32_t first = NO_PAGE_WANTED, last = 0;
    for (uint32_t page = uint32_t(span.begin >> 16); uint64_t(page) * PAGE_SIZE < end; ++page)
        if (!page_resident(page)) {
            first = std::min(first, page);
            last = page;
        }
    if (first == NO_PAGE_WANTED)
        return;
    const uint64_t from = uint64_t(first) * PAGE_SIZE;
    file_read_ahead(double(from), double(std::min<uint64_t>(uint64_t(last + 1) * PAGE_SIZE, file_size) - from));
}

// Tells the page, through Module.pelkViewShown if it sets it, the view's
// first byte, its format's name and its width, as the address column and the
// status line show them, so that it can give them as text.
EM_JS(void, tell_view, (uint32_t offset, const char* name, uint32_t width), {
    if (Module.pelkViewShown)
        Module.pelkViewShown(offset >>> 0, UTF8ToString(name), width >>> 0);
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
    const bool tile = mode == MODE_TILE;
    const ViewTold now = {viewer.offset, tile ? tile_formats[current_tile_format].name : raw_formats[current_raw_format].name,
                          tile ? tile_formats[current_tile_format].width : raw_formats[current_raw_format].width};
    if (told->name == now.name && told->offset == now.offset && told->width == now.width)
        return;
    *told = now;
    tell_view(now.offset, now.name, now.width);
}

// The desktop's loop, but a turn takes every key that came since the last
// frame, so that none waits for later frames, and draws only after keys: the
// same pictures, without redrawing an unchanged screen every frame. 0, or 1
// as the desktop's when the cache failed.
int run_viewer()
{
    // Keys pressed while no file was shown were not meant for this one.
    while (input_get_key() != KEY_NONE) {
    }
    ViewerState viewer;
    viewer_start(&viewer);
    ViewTold told = {0, nullptr, 0};
    for (bool stale = true;;) {
        const bool presented = stale;
        if (presented) {
            read_frame_ahead(viewer);
            viewer_draw_frame(&viewer);
            forget_read_ahead();
            tell_view_when_changed(viewer, &told);
        }
        if (cache_failed)
            return 1;
        stale = false;
        for (KeyCode key = input_get_key(); key != KEY_NONE; key = input_get_key()) {
            if (key == KEY_QUIT)
                return 0;
            viewer_apply_key(&viewer, key);
            stale = true;
        }
        if (another_file_waits())
            return 0;
        wait_for_frame(presented, !presented && !stale);
    }
}

} // namespace

// Shows Module.pelkFile under the given name until the viewer ends; 0, or 1
// with the reason on standard error.
extern "C" EMSCRIPTEN_KEEPALIVE int pelk_view(const char* name)
{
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
    tell_key_repeat(KEY_REPEAT_DELAY, KEY_REPEAT_INTERVAL);
    take_characters_from_key_downs();
    return platform_init();
}
