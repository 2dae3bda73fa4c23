// The page cache against a plain model of what it promises: the address of a
// fetched range of up to a page and none for a longer one, the file's bytes as
// they were when each page was last read and zeros from file_size on, pages
// read in the order touched and let go least recently fetched first past a
// budget of a few pages, which the spare page behind the file takes no slot
// of, no page of a range or of a frame's held span read twice while the
// budget has room for them, no byte taken from past file_size, even while
// the file shrinks or grows under the open cache.
// Built twice, against the buffer cache and against the page store, so page
// memory is seen only through cache_fetch and cache_page_memory.
#include "core/cache/cache.h"
#include "fuzz/check.h"
#include "fuzz/memory_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t MAX_PAGES = 4;
constexpr size_t MAX_OPERATIONS = 64;

// The input a byte at a time; zeros once it runs out.
struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool empty() const { return at >= size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    uint32_t u16() { return byte() | uint32_t(byte()) << 8; }
    uint32_t u32() { return u16() | u16() << 16; }
    // A page boundary give or take a little, where the edge cases live.
    uint32_t near_page(uint32_t pages) { return (byte() % (pages + 1)) * PAGE_SIZE + uint32_t(int16_t(u16())); }
};

struct Model {
    uint32_t size;
    uint32_t pages;
    uint32_t budget;
    std::vector<uint8_t> bytes;     // the cache's pages wherever known
    std::vector<bool> known;        // read, let go, or one of the two pages zeroed at open
    std::vector<bool> resident;     // the page's bit
    std::vector<uint64_t> used;     // when each page was last fetched or read
    uint64_t clock = 0;
    uint32_t held = 0;
    std::vector<uint32_t> file_reads; // pages read from the file, in order

    Model(uint32_t measured, uint32_t asked_budget)
        : size(measured),
          pages(((measured + PAGE_SIZE - 1) >> 16) + 1),
          budget(std::min(std::max(asked_budget, 2u), pages - 1)),
          bytes(size_t(pages) * PAGE_SIZE, 0),
          known(pages, false),
          resident(pages, false),
          used(pages, 0)
    {
        for (uint32_t p = pages < 2 ? 0 : pages - 2; p < pages; ++p)
            known[p] = true;
    }

    bool spare(uint32_t page) const { return page + 1 == pages; }

    // A page let go reads as zero wherever the cache still has its memory.
    void let_go_of_oldest()
    {
        uint32_t oldest = pages;
        for (uint32_t p = 0; p + 1 < pages; ++p)
            if (resident[p] && (oldest == pages || used[p] < used[oldest]))
                oldest = p;
        resident[oldest] = false;
        std::memset(bytes.data() + size_t(oldest) * PAGE_SIZE, 0, PAGE_SIZE);
        --held;
    }

    void touch(uint32_t page, const MemoryFile& file)
    {
        if (page >= pages || resident[page])
            return;
        if (!spare(page)) {
            if (held == budget)
                let_go_of_oldest();
            ++held;
        }
        used[page] = ++clock;
        resident[page] = known[page] = true;
        const size_t start = size_t(page) * PAGE_SIZE;
        const size_t limit = size < file.bytes.size() ? size : file.bytes.size();
        const size_t copied = limit > start ? std::min<size_t>(limit - start, PAGE_SIZE) : 0;
        if (copied)
            std::memcpy(bytes.data() + start, file.bytes.data() + start, copied);
        std::memset(bytes.data() + start + copied, 0, PAGE_SIZE - copied);
        if (uint64_t(page) * PAGE_SIZE < size)
            file_reads.push_back(page);
    }

    void hold(uint64_t begin, uint64_t end)
    {
        for (uint64_t page = begin >> 16; page < pages && page << 16 < end; ++page)
            if (resident[page])
                used[page] = ++clock;
    }

    // The end of the range cache_fetch must find, or 0 for none: a range of
    // 1 to PAGE_SIZE bytes that begins inside the file.
    uint64_t fetch(uint32_t offset, uint32_t length, const MemoryFile& file)
    {
        if (offset >= size || length == 0 || length > PAGE_SIZE)
            return 0;
        const uint64_t end = uint64_t(offset) + length;
        hold(offset, end);
        for (uint32_t page = offset >> 16; page < (end + PAGE_SIZE - 1) >> 16; ++page)
            touch(page, file);
        return end;
    }
};

// The cache's pages equal the model wherever the model knows them and the
// cache has memory for them, over [from, to).
void check_bytes(const Model& model, uint64_t from, uint64_t to)
{
    to = std::min<uint64_t>(to, model.bytes.size());
    while (from < to) {
        const uint64_t page_end = std::min<uint64_t>((from | (PAGE_SIZE - 1)) + 1, to);
        const uint8_t* page = cache_page_memory(uint32_t(from >> 16));
        if (model.known[from >> 16] && page)
            require(std::memcmp(page + (from & (PAGE_SIZE - 1)), model.bytes.data() + from, page_end - from) == 0,
                    "the pages hold the file's bytes as first read, then zeros");
        from = page_end;
    }
}

void check_reads(const Model& model, const MemoryFile& file)
{
    std::vector<uint32_t> pages;
    for (const MemoryRead& read : file.reads) {
        // The stream asks for a whole buffer, but only from where the cache
        // wants bytes of the file.
        require(read.position < model.size, "the stream reads only from inside the measured size");
        // A read that starts a page; the stream goes on reading the rest of a
        // page cut short.
        if (read.position % PAGE_SIZE == 0)
            pages.push_back(uint32_t(read.position >> 16));
    }
    require(pages == model.file_reads, "pages are read in the order touched, again only once let go");
    for (uint32_t p = 0; p < ((model.pages + 7) & ~7u); ++p)
        require(page_resident(p) == (p < model.pages && model.resident[p]),
                "page_bitmap marks exactly the pages touched");
}

void fill(MemoryFile* file, size_t from, uint32_t seed)
{
    uint32_t state = seed | 1;
    for (size_t i = from; i < file->bytes.size(); ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        file->bytes[i] = uint8_t(state);
    }
}

// Fetches the range from the cache and from the model: the same address or
// none, and the file's bytes as the model holds them.
void fetch_and_check(Model* model, const MemoryFile& file, uint32_t offset, uint32_t length)
{
    const uint8_t* got = cache_fetch(offset, length);
    const uint64_t end = model->fetch(offset, length, file);
    require(end == 0 ? got == nullptr : got == cache_page_memory(offset >> 16) + (offset & (PAGE_SIZE - 1)),
            "cache_fetch returns the range's address or none");
    if (!got)
        return;
    check_bytes(*model, offset, uint64_t(offset) + PAGE_SIZE);
    // The whole range is one run of the file's bytes and zeros; a read past
    // the page memory faults (a heap block's end, or the guard behind the
    // desktop's reservation).
    require(std::memcmp(got, model->bytes.data() + offset, end - offset) == 0, "a fetched range is contiguous");
}

uint32_t pick_length(Input* input, const Model& model)
{
    switch (input->byte() % 9) {
    case 0: return 0;
    case 1: return 1;
    case 2: return input->byte();
    case 3: return input->u16();
    case 4: return PAGE_SIZE - 1;
    case 5: return PAGE_SIZE;
    case 6: return PAGE_SIZE + 1;
    case 7: return model.size;
    default: return input->u32();
    }
}

} // namespace

// Input: the file's size near a page boundary, a seed for its bytes and the
// budget of pages, then operations: fetch near a page boundary, fetch
// anywhere, make a page resident, let another writer resize the file, or
// draw a frame of a few rows.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input input{data, size};
    MemoryFile file;
    const uint32_t initial = input.near_page(MAX_PAGES);
    file.bytes.resize(initial > MAX_PAGES * PAGE_SIZE ? 0 : initial);
    fill(&file, 0, input.byte());
    // 2 to 6 pages: the smallest budget, some between, and all of the file.
    cache_page_budget = 2 + input.byte() % 5;

    cache_file = memory_file_open(&file);
    require(cache_file && cache_open() == 0, "the cache opens");
    Model model(uint32_t(file.bytes.size()), cache_page_budget);
    require(file_size == model.size && page_count == model.pages && file.reads.empty(),
            "the cache measures the file and reads nothing at open");
    // The pages not zeroed at open may hold anything; make that visible, so
    // that a read that fails to fill a page cannot pass by luck.
    for (uint32_t p = 0; p + 2 < page_count; ++p)
        if (cache_page_memory(p))
            std::memset(cache_page_memory(p), 0xEE, PAGE_SIZE);

    for (size_t n = 0; n < MAX_OPERATIONS && !input.empty(); ++n) {
        const size_t reads_before = file.reads.size();
        const std::vector<bool> held_before = model.resident;
        const uint8_t operation = input.byte() % 5;
        // Whether this operation may read a page twice: only a frame whose
        // span holds more pages than the budget.
        bool may_read_again = false;
        if (operation == 0 || operation == 1) {
            const uint32_t offset = operation == 0 ? input.near_page(model.pages) : input.u32();
            fetch_and_check(&model, file, offset, pick_length(&input, model));
        } else if (operation == 2) {
            const uint32_t page = input.byte() % (model.pages + 2);
            cache_ensure_page(page);
            model.touch(page, file);
        } else if (operation == 3) {
            const size_t before = file.bytes.size();
            file.bytes.resize(input.near_page(MAX_PAGES) % (MAX_PAGES * PAGE_SIZE));
            if (file.bytes.size() > before)
                fill(&file, before, input.byte());
        } else {
            // A frame: rows of a stride, those that begin inside the file,
            // their span held before the first is fetched.
            const uint32_t offset = input.near_page(model.pages);
            const uint32_t stride = 1 + input.u16() % PAGE_SIZE;
            const uint32_t rows = 1 + input.byte() % 8;
            const uint32_t inside = offset < model.size ? std::min(rows, (model.size - 1 - offset) / stride + 1) : 0;
            const uint64_t end = offset + uint64_t(inside) * stride;
            cache_hold(offset, end);
            model.hold(offset, end);
            for (uint32_t row = 0; row < inside; ++row)
                fetch_and_check(&model, file, offset + row * stride, stride);
            const uint64_t last_page = std::min<uint64_t>((end + PAGE_SIZE - 1) >> 16, model.pages) - 1;
            const uint64_t span_pages = inside ? last_page - (offset >> 16) + 1 - model.spare(uint32_t(last_page)) : 0;
            may_read_again = span_pages > model.budget;
        }
        check_reads(model, file);
        if (!may_read_again) {
            std::vector<uint32_t> read;
            for (size_t i = reads_before; i < file.reads.size(); ++i)
                if (file.reads[i].position % PAGE_SIZE == 0) {
                    read.push_back(uint32_t(file.reads[i].position >> 16));
                    require(!held_before[read.back()], "neither a range nor a frame within the budget reads a page it holds");
                }
            std::sort(read.begin(), read.end());
            require(std::adjacent_find(read.begin(), read.end()) == read.end(),
                    "neither a range nor a frame within the budget reads a page twice");
        }
    }
    check_bytes(model, 0, model.bytes.size());
    cache_close();
    return 0;
}
