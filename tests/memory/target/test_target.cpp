// pv_test_target: a stand-in for a game that tests read, write, scan and freeze.
//
// Start-up: maps its regions, plants the values below and prints one JSON line on stdout:
//   {"pid":N,"page_size":4096,
//    "regions":{NAME:{"base":A,"size":S},...},
//    "slots":{NAME:A,...},
//    "values":{SLOT:V,...},
//    "code":"48 8B ..."}
// Addresses and sizes are decimal JSON numbers. Regions (each page-aligned, pages touched):
//   rw         64 KiB read-write, holds the slots int32, float, double, int64, byte
//   ro         one page read-only (private), holds ro_int32
//   rx         one page read-execute, holds the byte sequence "code" at slot code
//   shared_ro  one page read-only shared anonymous memory (/dev/zero (deleted)), holds shared_int32
//   split      64 KiB read-write directly followed by the 64 KiB hole "unmapped": a read of
//              100,000 bytes at split.base reads its first piece only
//   unmapped   64 KiB that is not mapped (fenced on both sides, so nothing lands there)
//   edge       one read-write page directly followed by "noaccess"
//   noaccess   one page with no access, directly followed by "after"
//   after      one read-write page
//   file       only with --map-file PATH: that file mapped read-only (private)
//   resident   only with --resident-mb N: N MiB read-write, the first byte of every page 1,
//              directly followed by one unmapped page
//   many       only with --mappings N: N pages, each its own mapping, read-write (even pages)
//              and read-only (odd pages) by turns, so /proc/PID/maps grows by N lines
//   untouched  only with --untouched-gib N: N GiB read-write reserved without backing
//              (MAP_NORESERVE), placed below the program where the address is free, of which
//              only two pages are written: slot untouched_int32 (1 MiB + 0x10) holds 1592660532
//              and slot untouched_tail (the last 4 bytes of the page at 2 MiB, the page after
//              it untouched) holds 1863207457, so an 8-byte value there reads as the same number.
//              With --untouched-backing B the region is instead (written no more than above, so
//              each page that is not written stays a hole of the file behind it):
//                shared        shared anonymous memory
//                memfd         a memfd of N GiB mapped shared; the same memfd is also mapped
//                              read-execute as region untouched_code (as a JIT maps its code),
//                              and the code bytes are written through the first mapping at
//                              2 MiB + 2 pages, which is slot untouched_code
//                file PATH     the file PATH (of any size), mapped shared
//                private PATH  the file PATH mapped private: the written pages are the
//                              process's own copies, the file keeps its holes
//   fixed      only with --fixed-page: one read-write page at the fixed address 0x3f0000000000
//              (so a new image of the program has it at the same place), slot fixed_int32 at
//              offset 0x40 holds 333
// Slot values at start: int32 786431921, float 3141.5927, double 2718.281828459045,
// int64 1234605616436508552 (0x1122334455667788), byte 167 (0xA7), ro_int32 195948557,
// shared_int32 464367618. The code bytes are built at run time, so they occur once in the process (twice with
// --untouched-backing memfd).
//
// Commands, one per line on stdin; each gets exactly one answer line on stdout ("error ..."
// when it cannot be done). Numbers may be decimal or 0x-hex.
//   ping                       -> ok
//   get SLOT                   -> the slot's value as text (floats with round-trip precision)
//   set SLOT VALUE             -> ok (writes through read-only protection too)
//   read ADDRESS COUNT         -> COUNT bytes as lower-case hex pairs without blanks
//   write ADDRESS HEX          -> ok (hex pairs, blanks allowed, through read-only protection)
//   tick SLOT MS               -> ok; from now on adds 1 to SLOT every MS milliseconds
//   tick stop                  -> ok; stops ticking
//   exec                       -> the program runs itself anew with the same arguments (the same
//                                 pid, a new image); the answer is the new image's start-up line
//   remap REGION shared        -> ok; a new read-write shared anonymous mapping (zeros) takes
//                                 the region's place
//   remap REGION file PATH     -> ok; a read-write shared mapping of the file PATH (from its
//                                 start) takes the region's place
//   grow REGION                -> ok; one read-write private page is mapped right after the
//                                 region, which the kernel merges into the region's mapping
//   churn REGION               -> ok once the region is unmapped and a first new mapping is in
//                                 its place; from then on a thread keeps mapping a new read-write
//                                 shared anonymous mapping there, holding it 1 ms, checking that
//                                 it still holds only zeros and unmapping it
//   churn stop                 -> "CHANGED MADE": how many of the new mappings were found
//                                 changed by someone else, and how many were made
//   exit                       -> ok, then the program ends with status 0 (end of input too)
// Options: --map-file PATH, --resident-mb N, --mappings N, --untouched-gib N, --fixed-page.
// argv[0] is free: a process list names the process after it.
#include <sys/mman.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kib = 1024;

enum class Kind { i32, f32, f64, i64, u8 };

struct Slot {
    Kind kind;
    std::uintptr_t address;
};

struct Region {
    std::uintptr_t base = 0;
    std::size_t size = 0;
};

std::map<std::string, Slot> slots;
std::map<std::string, Region> regions;
std::string code_hex;
std::size_t page_size = 4096;

[[noreturn]] void die(const char* what) {
    std::fprintf(stderr, "pv_test_target: %s: %s\n", what, std::strerror(errno));
    std::exit(2);
}

std::uint8_t* map_pages(std::size_t size, int prot, int flags = MAP_PRIVATE | MAP_ANONYMOUS,
                        void* hint = nullptr) {
    void* p = mmap(hint, size, prot, flags, -1, 0);
    if (p == MAP_FAILED) die("mmap");
    return static_cast<std::uint8_t*>(p);
}

void protect(void* address, std::size_t size, int prot) {
    if (mprotect(address, size, prot) != 0) die("mprotect");
}

Region region_of(const void* base, std::size_t size) {
    return {reinterpret_cast<std::uintptr_t>(base), size};
}

// Writes through /proc/self/mem: like a debugger's write, it passes read-only protection and
// answers an error instead of a crash on a bad address.
bool write_self(std::uintptr_t address, const void* bytes, std::size_t size) {
    int fd = open("/proc/self/mem", O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t n = pwrite(fd, bytes, size, static_cast<off_t>(address));
    close(fd);
    return n == static_cast<ssize_t>(size);
}

bool read_self(std::uintptr_t address, void* bytes, std::size_t size) {
    int fd = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t n = pread(fd, bytes, size, static_cast<off_t>(address));
    close(fd);
    return n == static_cast<ssize_t>(size);
}

template <typename T>
void plant(const std::string& name, Kind kind, std::uintptr_t address, T value) {
    if (!write_self(address, &value, sizeof value)) die("plant");
    slots[name] = {kind, address};
}

std::size_t kind_size(Kind kind) {
    switch (kind) {
    case Kind::i32: return 4;
    case Kind::f32: return 4;
    case Kind::f64: return 8;
    case Kind::i64: return 8;
    case Kind::u8: return 1;
    }
    return 0;
}

std::string slot_text(const Slot& slot) {
    char text[64];
    std::uint8_t raw[8] = {};
    if (!read_self(slot.address, raw, kind_size(slot.kind))) return "error unreadable";
    switch (slot.kind) {
    case Kind::i32: {
        std::int32_t v;
        std::memcpy(&v, raw, 4);
        std::snprintf(text, sizeof text, "%" PRId32, v);
        break;
    }
    case Kind::f32: {
        float v;
        std::memcpy(&v, raw, 4);
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
        break;
    }
    case Kind::f64: {
        double v;
        std::memcpy(&v, raw, 8);
        std::snprintf(text, sizeof text, "%.17g", v);
        break;
    }
    case Kind::i64: {
        std::int64_t v;
        std::memcpy(&v, raw, 8);
        std::snprintf(text, sizeof text, "%" PRId64, v);
        break;
    }
    case Kind::u8: std::snprintf(text, sizeof text, "%u", unsigned{raw[0]}); break;
    }
    return text;
}

bool parse_u64(const std::string& text, std::uint64_t& out) {
    if (text.empty() || text[0] == '-') return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtoull(text.c_str(), &end, 0);
    return errno == 0 && *end == '\0';
}

bool set_slot(const Slot& slot, const std::string& text) {
    char* end = nullptr;
    errno = 0;
    std::uint8_t raw[8] = {};
    switch (slot.kind) {
    case Kind::i32: {
        long long v = std::strtoll(text.c_str(), &end, 0);
        if (v < INT32_MIN || v > UINT32_MAX) return false;
        auto w = static_cast<std::uint32_t>(v);
        std::memcpy(raw, &w, 4);
        break;
    }
    case Kind::f32: {
        float v = std::strtof(text.c_str(), &end);
        std::memcpy(raw, &v, 4);
        break;
    }
    case Kind::f64: {
        double v = std::strtod(text.c_str(), &end);
        std::memcpy(raw, &v, 8);
        break;
    }
    case Kind::i64: {
        long long v = std::strtoll(text.c_str(), &end, 0);
        std::memcpy(raw, &v, 8);
        break;
    }
    case Kind::u8: {
        unsigned long v = std::strtoul(text.c_str(), &end, 0);
        if (v > 255) return false;
        raw[0] = static_cast<std::uint8_t>(v);
        break;
    }
    }
    if (errno != 0 || end == text.c_str() || *end != '\0') return false;
    return write_self(slot.address, raw, kind_size(slot.kind));
}

// Adds one to the slot in place, as a game's own code would.
void bump(const Slot& slot) {
    void* p = reinterpret_cast<void*>(slot.address);
    switch (slot.kind) {
    case Kind::i32: {
        auto* v = static_cast<volatile std::int32_t*>(p);
        *v = static_cast<std::int32_t>(static_cast<std::uint32_t>(*v) + 1u);
        break;
    }
    case Kind::f32: {
        auto* v = static_cast<volatile float*>(p);
        *v = *v + 1.0f;
        break;
    }
    case Kind::f64: {
        auto* v = static_cast<volatile double*>(p);
        *v = *v + 1.0;
        break;
    }
    case Kind::i64: {
        auto* v = static_cast<volatile std::int64_t*>(p);
        *v = static_cast<std::int64_t>(static_cast<std::uint64_t>(*v) + 1u);
        break;
    }
    case Kind::u8: {
        auto* v = static_cast<volatile std::uint8_t*>(p);
        *v = static_cast<std::uint8_t>(*v + 1u);
        break;
    }
    }
}

class Ticker {
public:
    ~Ticker() { stop(); }

    void start(Slot slot, unsigned ms) {
        stop();
        running_ = true;
        thread_ = std::thread([this, slot, ms] {
            while (running_.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                // Only writable slots tick: the ticker writes directly, like the game would.
                bump(slot);
            }
        });
    }

    void stop() {
        running_ = false;
        if (thread_.joinable()) thread_.join();
    }

private:
    std::atomic<bool> running_{false};
    std::thread thread_;
};

// Keeps putting new mappings in the place of one region (see the churn command).
class Churner {
public:
    ~Churner() { stop(); }

    // Answers once the region's own mapping is gone and the first new one is in place; false
    // when the address cannot be mapped.
    bool start(Region region) {
        stop();
        if (munmap(reinterpret_cast<void*>(region.base), region.size) != 0) return false;
        running_ = true;
        std::promise<bool> first;
        std::future<bool> mapped = first.get_future();
        thread_ = std::thread([this, region, first = std::move(first)]() mutable {
            bool told = false;
            while (running_.load()) {
                void* p = mmap(reinterpret_cast<void*>(region.base), region.size, PROT_READ | PROT_WRITE,
                               MAP_SHARED | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
                if (p == MAP_FAILED) {
                    if (!told) first.set_value(false);
                    return;
                }
                ++made_;
                if (!told) first.set_value(true);
                told = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                const auto* bytes = static_cast<const volatile std::uint8_t*>(p);
                for (std::size_t i = 0; i < region.size; ++i)
                    if (bytes[i] != 0) {
                        ++changed_;
                        break;
                    }
                munmap(p, region.size);
            }
        });
        return mapped.get();
    }

    // "CHANGED MADE" of the churn so far.
    std::string stop() {
        running_ = false;
        if (thread_.joinable()) thread_.join();
        return std::to_string(changed_.load()) + " " + std::to_string(made_.load());
    }

private:
    std::atomic<bool> running_{false};
    std::atomic<std::uint64_t> changed_{0};
    std::atomic<std::uint64_t> made_{0};
    std::thread thread_;
};

// The region's place taken by a new read-write shared mapping: anonymous with no path, else of
// the file at `path`.
bool remap(const Region& region, const char* path) {
    int fd = -1;
    int flags = MAP_SHARED | MAP_FIXED | MAP_ANONYMOUS;
    if (path != nullptr) {
        fd = open(path, O_RDWR | O_CLOEXEC);
        if (fd < 0) return false;
        flags &= ~MAP_ANONYMOUS;
    }
    void* p = mmap(reinterpret_cast<void*>(region.base), region.size, PROT_READ | PROT_WRITE, flags, fd, 0);
    if (fd >= 0) close(fd);
    return p != MAP_FAILED;
}

bool grow(const Region& region) {
    void* p = mmap(reinterpret_cast<void*>(region.base + region.size), page_size, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    return p != MAP_FAILED;
}

std::vector<std::uint8_t> code_bytes() {
    // A function-like sequence (48 89 5C 24 08 57 48 83 EC 20 48 8B 05 11 B4 03 00 83 80 3C 01
    // 00 00 FF 8B 80 3C 01 00 00 48 83 C4 20 5F C3: save, load a pointer, decrement a field,
    // reload it, return), kept masked in the binary so the real bytes exist only in the rx region.
    static const std::uint8_t masked[] = {
        0x12, 0xd3, 0x06, 0x7e, 0x52, 0x0d, 0x12, 0xd9, 0xb6, 0x7a, 0x12, 0xd1,
        0x5f, 0x4b, 0xee, 0x59, 0x5a, 0xd9, 0xda, 0x66, 0x5b, 0x5a, 0x5a, 0xa5,
        0xd1, 0xda, 0x66, 0x5b, 0x5a, 0x5a, 0x12, 0xd9, 0x9e, 0x7a, 0x05, 0x99};
    std::vector<std::uint8_t> bytes;
    for (std::uint8_t b : masked) bytes.push_back(static_cast<std::uint8_t>(b ^ 0x5a));
    return bytes;
}

std::string hex(const std::uint8_t* bytes, std::size_t size, bool spaced) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        if (spaced && i != 0) out += ' ';
        out += spaced ? static_cast<char>(std::toupper(digits[bytes[i] >> 4])) : digits[bytes[i] >> 4];
        out += spaced ? static_cast<char>(std::toupper(digits[bytes[i] & 15])) : digits[bytes[i] & 15];
    }
    return out;
}

bool parse_hex(const std::string& text, std::vector<std::uint8_t>& out) {
    std::string digits;
    for (char c : text)
        if (c != ' ') digits += c;
    if (digits.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        char pair[3] = {digits[i], digits[i + 1], 0};
        char* end = nullptr;
        unsigned long v = std::strtoul(pair, &end, 16);
        if (*end != '\0' || !std::isxdigit(static_cast<unsigned char>(pair[0]))) return false;
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return true;
}

struct Untouched {
    unsigned long gib = 0;
    std::string backing = "anonymous";
    const char* path = nullptr;
};

std::size_t file_size(int fd) {
    const off_t size = lseek(fd, 0, SEEK_END);
    if (size <= 0) die("the --untouched-backing file is empty");
    return static_cast<std::size_t>(size);
}

// Maps the untouched region as `untouched` asks; `size` becomes its size.
std::uint8_t* map_untouched(const Untouched& untouched, std::size_t& size) {
    // Low in the address space, so that it comes first among the writable regions.
    void* const low = reinterpret_cast<void*>(std::uintptr_t{1} << 32);
    const auto map_low = [&](int prot, int flags, int fd) {
        void* p = mmap(low, size, prot, flags | MAP_FIXED_NOREPLACE, fd, 0);
        if (p == MAP_FAILED) p = mmap(nullptr, size, prot, flags, fd, 0);
        if (p == MAP_FAILED) die("mmap --untouched-gib");
        return static_cast<std::uint8_t*>(p);
    };
    const int rw = PROT_READ | PROT_WRITE;
    if (untouched.backing == "anonymous") return map_low(rw, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1);
    if (untouched.backing == "shared") return map_low(rw, MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1);
    if (untouched.backing == "memfd") {
        const int fd = memfd_create("pv-jit", MFD_CLOEXEC);
        if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) die("memfd");
        std::uint8_t* data = map_low(rw, MAP_SHARED, fd);
        void* code = mmap(nullptr, size, PROT_READ | PROT_EXEC, MAP_SHARED, fd, 0);
        if (code == MAP_FAILED) die("mmap the memfd's code");
        close(fd);
        const std::size_t offset = 2 * kib * kib + 2 * page_size;
        const auto bytes = code_bytes();
        std::memcpy(data + offset, bytes.data(), bytes.size());
        regions["untouched_code"] = region_of(code, size);
        slots["untouched_code"] = {Kind::u8, reinterpret_cast<std::uintptr_t>(code) + offset};
        return data;
    }
    if ((untouched.backing == "file" || untouched.backing == "private") && untouched.path != nullptr) {
        const int fd = open(untouched.path, O_RDWR | O_CLOEXEC);
        if (fd < 0) die("open the --untouched-backing file");
        size = file_size(fd);
        std::uint8_t* p = map_low(rw, untouched.backing == "file" ? MAP_SHARED : MAP_PRIVATE, fd);
        close(fd);
        return p;
    }
    errno = EINVAL;
    die("--untouched-backing");
}

void set_up(const char* map_file, unsigned long resident_mb, unsigned long mappings, const Untouched& reserved,
            bool fixed_page) {
    page_size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));

    std::uint8_t* rw = map_pages(64 * kib, PROT_READ | PROT_WRITE);
    std::memset(rw, 0, 64 * kib);
    regions["rw"] = region_of(rw, 64 * kib);
    auto at = [](const std::uint8_t* base, std::size_t offset) {
        return reinterpret_cast<std::uintptr_t>(base) + offset;
    };
    plant("int32", Kind::i32, at(rw, 0x100), std::int32_t{786431921});
    plant("float", Kind::f32, at(rw, 0x200), 3141.5927f);
    plant("double", Kind::f64, at(rw, 0x300), 2718.281828459045);
    plant("int64", Kind::i64, at(rw, 0x400), std::int64_t{0x1122334455667788});
    plant("byte", Kind::u8, at(rw, 0x500), std::uint8_t{0xA7});

    std::uint8_t* ro = map_pages(page_size, PROT_READ | PROT_WRITE);
    std::memset(ro, 0, page_size);
    protect(ro, page_size, PROT_READ);
    regions["ro"] = region_of(ro, page_size);
    plant("ro_int32", Kind::i32, at(ro, 0x40), std::int32_t{195948557});

    std::uint8_t* rx = map_pages(page_size, PROT_READ | PROT_WRITE);
    std::memset(rx, 0xCC, page_size);
    const auto code = code_bytes();
    std::memcpy(rx + 0x80, code.data(), code.size());
    protect(rx, page_size, PROT_READ | PROT_EXEC);
    regions["rx"] = region_of(rx, page_size);
    slots["code"] = {Kind::u8, at(rx, 0x80)};
    code_hex = hex(code.data(), code.size(), true);

    std::uint8_t* shared = map_pages(page_size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS);
    std::int32_t shared_value = 464367618;
    std::memcpy(shared + 0x40, &shared_value, sizeof shared_value);
    protect(shared, page_size, PROT_READ);
    regions["shared_ro"] = region_of(shared, page_size);
    slots["shared_int32"] = {Kind::i32, at(shared, 0x40)};

    if (map_file != nullptr) {
        int fd = open(map_file, O_RDONLY | O_CLOEXEC);
        if (fd < 0) die("open --map-file");
        off_t size = lseek(fd, 0, SEEK_END);
        if (size <= 0) die("--map-file is empty");
        void* p = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) die("mmap --map-file");
        close(fd);
        regions["file"] = region_of(p, static_cast<std::size_t>(size));
    }

    if (resident_mb != 0) {
        // [resident][one unmapped page][fence]
        const std::size_t size = resident_mb * kib * kib;
        std::uint8_t* big = map_pages(size + 2 * page_size, PROT_NONE);
        protect(big, size, PROT_READ | PROT_WRITE);
        if (munmap(big + size, page_size) != 0) die("munmap");
        for (std::size_t i = 0; i < size; i += page_size) big[i] = 1;
        regions["resident"] = region_of(big, size);
    }

    if (mappings != 0) {
        // Neighbours with different protections never merge into one mapping.
        std::uint8_t* many = map_pages(mappings * page_size, PROT_READ | PROT_WRITE);
        for (std::size_t i = 0; i < mappings; ++i) many[i * page_size] = 1;
        for (std::size_t i = 1; i < mappings; i += 2) protect(many + i * page_size, page_size, PROT_READ);
        regions["many"] = region_of(many, mappings * page_size);
    }
    if (reserved.gib != 0) {
        std::size_t size = reserved.gib * kib * kib * kib;
        std::uint8_t* untouched = map_untouched(reserved, size);
        regions["untouched"] = region_of(untouched, size);
        plant("untouched_int32", Kind::i32, at(untouched, kib * kib + 0x10), std::int32_t{1592660532});
        plant("untouched_tail", Kind::i32, at(untouched, 2 * kib * kib + page_size - 4), std::int32_t{1863207457});
    }

    if (fixed_page) {
        void* p = mmap(reinterpret_cast<void*>(std::uintptr_t{0x3f0000000000}), page_size, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (p == MAP_FAILED) die("mmap --fixed-page");
        auto* fixed = static_cast<std::uint8_t*>(p);
        regions["fixed"] = region_of(fixed, page_size);
        plant("fixed_int32", Kind::i32, at(fixed, 0x40), std::int32_t{333});
    }

    // One reservation, fenced: [fence][split 64K][hole 64K][edge][noaccess][after][fence].
    // The fences, and mapping this last, keep the kernel from placing later mappings into the hole.
    const std::size_t fence = page_size;
    const std::size_t total = fence + 64 * kib + 64 * kib + 3 * page_size + fence;
    std::uint8_t* block = map_pages(total, PROT_NONE);
    std::uint8_t* split = block + fence;
    std::uint8_t* hole = split + 64 * kib;
    std::uint8_t* edge = hole + 64 * kib;
    std::uint8_t* noaccess = edge + page_size;
    std::uint8_t* after = noaccess + page_size;
    protect(split, 64 * kib, PROT_READ | PROT_WRITE);
    for (std::size_t i = 0; i < 64 * kib; ++i) split[i] = static_cast<std::uint8_t>(i * 7 + 3);
    if (munmap(hole, 64 * kib) != 0) die("munmap");
    protect(edge, page_size, PROT_READ | PROT_WRITE);
    std::memset(edge, 0x5E, page_size);
    protect(after, page_size, PROT_READ | PROT_WRITE);
    std::memset(after, 0xAF, page_size);
    regions["split"] = region_of(split, 64 * kib);
    regions["unmapped"] = region_of(hole, 64 * kib);
    regions["edge"] = region_of(edge, page_size);
    regions["noaccess"] = region_of(noaccess, page_size);
    regions["after"] = region_of(after, page_size);

}

std::string start_line() {
    std::ostringstream out;
    out << "{\"pid\":" << getpid() << ",\"page_size\":" << page_size << ",\"regions\":{";
    bool first = true;
    for (const auto& [name, region] : regions) {
        out << (first ? "" : ",") << '"' << name << "\":{\"base\":" << region.base
            << ",\"size\":" << region.size << '}';
        first = false;
    }
    out << "},\"slots\":{";
    first = true;
    for (const auto& [name, slot] : slots) {
        out << (first ? "" : ",") << '"' << name << "\":" << slot.address;
        first = false;
    }
    out << "},\"values\":{";
    first = true;
    for (const auto& [name, slot] : slots) {
        if (name == "code") continue;
        out << (first ? "" : ",") << '"' << name << "\":" << slot_text(slot);
        first = false;
    }
    out << "},\"code\":\"" << code_hex << "\"}";
    return out.str();
}

char** program_args = nullptr;

std::string run(const std::string& line, Ticker& ticker, Churner& churner, bool& done) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    std::vector<std::string> args;
    for (std::string word; in >> word;) args.push_back(word);
    auto find_slot = [](const std::string& name) -> const Slot* {
        auto it = slots.find(name);
        return it == slots.end() || name == "code" ? nullptr : &it->second;
    };

    if (verb == "ping" && args.empty()) return "ok";
    if (verb == "exit") {
        done = true;
        return "ok";
    }
    if (verb == "get" && args.size() == 1) {
        const Slot* slot = find_slot(args[0]);
        return slot ? slot_text(*slot) : "error unknown slot";
    }
    if (verb == "set" && args.size() == 2) {
        const Slot* slot = find_slot(args[0]);
        if (slot == nullptr) return "error unknown slot";
        return set_slot(*slot, args[1]) ? "ok" : "error bad value";
    }
    if (verb == "read" && args.size() == 2) {
        std::uint64_t address = 0;
        std::uint64_t count = 0;
        if (!parse_u64(args[0], address) || !parse_u64(args[1], count) || count > 16 * kib * kib)
            return "error bad arguments";
        std::vector<std::uint8_t> bytes(count);
        if (!read_self(address, bytes.data(), bytes.size())) return "error unreadable";
        return hex(bytes.data(), bytes.size(), false);
    }
    if (verb == "write" && args.size() >= 2) {
        std::uint64_t address = 0;
        std::string joined;
        for (std::size_t i = 1; i < args.size(); ++i) joined += args[i];
        std::vector<std::uint8_t> bytes;
        if (!parse_u64(args[0], address) || !parse_hex(joined, bytes)) return "error bad arguments";
        return write_self(address, bytes.data(), bytes.size()) ? "ok" : "error unwritable";
    }
    auto find_region = [](const std::string& name) -> const Region* {
        auto it = regions.find(name);
        return it == regions.end() ? nullptr : &it->second;
    };
    if (verb == "exec" && args.empty()) {
        std::cout.flush();
        execv("/proc/self/exe", program_args);
        return "error cannot exec";
    }
    if (verb == "remap" && (args.size() == 2 || args.size() == 3)) {
        const Region* region = find_region(args[0]);
        const bool shared = args.size() == 2 && args[1] == "shared";
        const bool file = args.size() == 3 && args[1] == "file";
        if (region == nullptr || (!shared && !file)) return "error bad arguments";
        return remap(*region, file ? args[2].c_str() : nullptr) ? "ok" : "error cannot map";
    }
    if (verb == "grow" && args.size() == 1) {
        const Region* region = find_region(args[0]);
        if (region == nullptr) return "error unknown region";
        return grow(*region) ? "ok" : "error cannot map";
    }
    if (verb == "churn" && args.size() == 1 && args[0] == "stop") return churner.stop();
    if (verb == "churn" && args.size() == 1) {
        const Region* region = find_region(args[0]);
        if (region == nullptr) return "error unknown region";
        return churner.start(*region) ? "ok" : "error cannot map";
    }
    if (verb == "tick" && args.size() == 1 && args[0] == "stop") {
        ticker.stop();
        return "ok";
    }
    if (verb == "tick" && args.size() == 2) {
        const Slot* slot = find_slot(args[0]);
        std::uint64_t ms = 0;
        if (slot == nullptr || (args[0] != "int32" && args[0] != "float" && args[0] != "double" &&
                                args[0] != "int64" && args[0] != "byte"))
            return "error slot does not tick";
        if (!parse_u64(args[1], ms) || ms == 0 || ms > 60000) return "error bad period";
        ticker.start(*slot, static_cast<unsigned>(ms));
        return "ok";
    }
    return "error unknown command";
}

} // namespace

int main(int argc, char** argv) {
    const char* map_file = nullptr;
    unsigned long resident_mb = 0;
    unsigned long mappings = 0;
    Untouched untouched;
    bool fixed_page = false;
    program_args = argv;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--map-file" && i + 1 < argc) {
            map_file = argv[++i];
        } else if (arg == "--resident-mb" && i + 1 < argc) {
            resident_mb = std::strtoul(argv[++i], nullptr, 10);
        } else if (arg == "--mappings" && i + 1 < argc) {
            mappings = std::strtoul(argv[++i], nullptr, 10);
        } else if (arg == "--untouched-gib" && i + 1 < argc) {
            untouched.gib = std::strtoul(argv[++i], nullptr, 10);
        } else if (arg == "--untouched-backing" && i + 1 < argc) {
            untouched.backing = argv[++i];
            if ((untouched.backing == "file" || untouched.backing == "private") && i + 1 < argc)
                untouched.path = argv[++i];
        } else if (arg == "--fixed-page") {
            fixed_page = true;
        } else {
            std::fprintf(stderr, "pv_test_target: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    set_up(map_file, resident_mb, mappings, untouched, fixed_page);
    std::cout << start_line() << std::endl;

    Ticker ticker;
    Churner churner;
    bool done = false;
    for (std::string line; !done && std::getline(std::cin, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::cout << run(line, ticker, churner, done) << std::endl;
    }
    ticker.stop();
    churner.stop();
    return 0;
}
