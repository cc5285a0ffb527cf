// pv_win_test_target: a stand-in for a game on Windows, for the process-access tests.
//
// Start-up: allocates its regions, plants the values below and prints one JSON line on stdout:
//   {"pid":N,"page_size":4096,"image":{"base":A,"size":S},
//    "regions":{NAME:{"base":A,"size":S},...},"slots":{NAME:A,...},"values":{SLOT:V,...}}
// Addresses and sizes are decimal JSON numbers. Regions, each an allocation of its own:
//   rw         256 KiB read-write; byte i is (i * 7 + 3) mod 256 except at slot int64, which
//              lies across the end of the first 64 KiB
//   ro         one page read-only, holds ro_int32
//   rx         one page execute-read, holds the bytes C3 CC CC CC at slot code
//   writecopy  one page, a copy-on-write view of a section
//   guard      one page read-write with the guard modifier
//   noaccess   one page with no access
//   reserved   64 KiB reserved, nothing committed
//   split      two pages: "split_ro" (read-only) directly followed by "split_rx" (execute-read)
//   high       64 KiB read-write at a fixed address above 4 GiB; the 64 KiB after it are free,
//              so a read running past its end really fails (wine reads no-access pages)
//   resident   8 MiB read-write, every page touched, so the working set holds at least 8 MiB
// Slot values: int64 0x1122334455667788, ro_int32 195948557.
//
// Commands, one per line on stdin, each answered with one line on stdout ("error ..." when
// it cannot be done). Numbers are decimal.
//   peek ADDRESS COUNT  -> COUNT bytes as lower-case hex pairs, read by the target itself
//   protect ADDRESS     -> the protection word of the page at ADDRESS, as the target sees it
//   exit                -> ok, then the program ends with status 0 (end of input too)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kib = 1024;
constexpr std::uint64_t high_address = 0x4200000000;

struct Region {
    std::uintptr_t base = 0;
    std::size_t size = 0;
};

std::map<std::string, Region> regions;
std::map<std::string, std::uintptr_t> slots;
std::map<std::string, std::string> values;
std::size_t page_size = 4096;

[[noreturn]] void die(const char* what) {
    std::fprintf(stderr, "pv_win_test_target: %s failed (error %lu)\n", what, ::GetLastError());
    std::exit(2);
}

std::uint8_t* allocate(std::size_t size, DWORD protect, void* at = nullptr, DWORD type = MEM_RESERVE | MEM_COMMIT) {
    void* p = ::VirtualAlloc(at, size, type, protect);
    if (p == nullptr) die("VirtualAlloc");
    return static_cast<std::uint8_t*>(p);
}

void protect(void* address, std::size_t size, DWORD protection) {
    DWORD old = 0;
    if (!::VirtualProtect(address, size, protection, &old)) die("VirtualProtect");
}

std::uintptr_t address_of(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

void set_up() {
    SYSTEM_INFO system{};
    ::GetSystemInfo(&system);
    page_size = system.dwPageSize;

    std::uint8_t* rw = allocate(256 * kib, PAGE_READWRITE);
    for (std::size_t i = 0; i < 256 * kib; ++i) rw[i] = static_cast<std::uint8_t>(i * 7 + 3);
    const std::uint64_t int64 = 0x1122334455667788;
    std::memcpy(rw + 64 * kib - 4, &int64, sizeof int64);
    regions["rw"] = {address_of(rw), 256 * kib};
    slots["int64"] = address_of(rw + 64 * kib - 4);
    values["int64"] = std::to_string(int64);

    std::uint8_t* ro = allocate(page_size, PAGE_READWRITE);
    const std::int32_t ro_int32 = 195948557;
    std::memcpy(ro + 0x40, &ro_int32, sizeof ro_int32);
    protect(ro, page_size, PAGE_READONLY);
    regions["ro"] = {address_of(ro), page_size};
    slots["ro_int32"] = address_of(ro + 0x40);
    values["ro_int32"] = std::to_string(ro_int32);

    std::uint8_t* rx = allocate(page_size, PAGE_READWRITE);
    std::memset(rx, 0xCC, page_size);
    rx[0x80] = 0xC3;
    protect(rx, page_size, PAGE_EXECUTE_READ);
    regions["rx"] = {address_of(rx), page_size};
    slots["code"] = address_of(rx + 0x80);

    HANDLE section = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                          static_cast<DWORD>(page_size), nullptr);
    if (section == nullptr) die("CreateFileMappingW");
    void* view = ::MapViewOfFile(section, FILE_MAP_COPY, 0, 0, page_size);
    if (view == nullptr) die("MapViewOfFile");
    regions["writecopy"] = {address_of(view), page_size};

    std::uint8_t* guard = allocate(page_size, PAGE_READWRITE | PAGE_GUARD);
    regions["guard"] = {address_of(guard), page_size};

    std::uint8_t* noaccess = allocate(page_size, PAGE_NOACCESS);
    regions["noaccess"] = {address_of(noaccess), page_size};

    std::uint8_t* reserved = allocate(64 * kib, PAGE_NOACCESS, nullptr, MEM_RESERVE);
    regions["reserved"] = {address_of(reserved), 64 * kib};

    std::uint8_t* split = allocate(2 * page_size, PAGE_READWRITE);
    std::memset(split, 0x5E, 2 * page_size);
    protect(split, page_size, PAGE_READONLY);
    protect(split + page_size, page_size, PAGE_EXECUTE_READ);
    regions["split"] = {address_of(split), 2 * page_size};
    regions["split_ro"] = {address_of(split), page_size};
    regions["split_rx"] = {address_of(split + page_size), page_size};

    std::uint8_t* high = allocate(64 * kib, PAGE_READWRITE, reinterpret_cast<void*>(high_address));
    for (std::size_t i = 0; i < 64 * kib; ++i) high[i] = static_cast<std::uint8_t>(i * 7 + 3);
    MEMORY_BASIC_INFORMATION after{};
    if (::VirtualQuery(high + 64 * kib, &after, sizeof after) == 0 || after.State != MEM_FREE ||
        after.RegionSize < 64 * kib)
        die("free memory after the high buffer");
    regions["high"] = {address_of(high), 64 * kib};

    const std::size_t resident_size = 8 * kib * kib;
    std::uint8_t* resident = allocate(resident_size, PAGE_READWRITE);
    for (std::size_t i = 0; i < resident_size; i += page_size) resident[i] = 1;
    regions["resident"] = {address_of(resident), resident_size};
}

std::string start_line() {
    MODULEINFO image{};
    if (!::GetModuleInformation(::GetCurrentProcess(), ::GetModuleHandleW(nullptr), &image, sizeof image))
        die("GetModuleInformation");
    std::ostringstream out;
    out << "{\"pid\":" << ::GetCurrentProcessId() << ",\"page_size\":" << page_size
        << ",\"image\":{\"base\":" << address_of(image.lpBaseOfDll) << ",\"size\":" << image.SizeOfImage
        << "},\"regions\":{";
    const char* comma = "";
    for (const auto& [name, region] : regions) {
        out << comma << '"' << name << "\":{\"base\":" << region.base << ",\"size\":" << region.size << '}';
        comma = ",";
    }
    out << "},\"slots\":{";
    comma = "";
    for (const auto& [name, address] : slots) {
        out << comma << '"' << name << "\":" << address;
        comma = ",";
    }
    out << "},\"values\":{";
    comma = "";
    for (const auto& [name, value] : values) {
        out << comma << '"' << name << "\":" << value;
        comma = ",";
    }
    out << "}}";
    return out.str();
}

bool parse_u64(const std::string& text, std::uint64_t& out) {
    if (text.empty() || text[0] == '-') return false;
    char* end = nullptr;
    out = std::strtoull(text.c_str(), &end, 10);
    return *end == '\0';
}

std::string answer(const std::string& line) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "peek") {
        std::string address_text;
        std::string count_text;
        in >> address_text >> count_text;
        std::uint64_t address = 0;
        std::uint64_t count = 0;
        if (!parse_u64(address_text, address) || !parse_u64(count_text, count)) return "error bad numbers";
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
        SIZE_T copied = 0;
        // Through the process's own handle, so a bad address answers an error instead of a crash.
        if (!::ReadProcessMemory(::GetCurrentProcess(), reinterpret_cast<const void*>(address), bytes.data(),
                                 bytes.size(), &copied) ||
            copied != bytes.size())
            return "error unreadable";
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        for (std::uint8_t b : bytes) {
            hex += digits[b >> 4];
            hex += digits[b & 15];
        }
        return hex;
    }
    if (command == "protect") {
        std::string address_text;
        in >> address_text;
        std::uint64_t address = 0;
        if (!parse_u64(address_text, address)) return "error bad number";
        MEMORY_BASIC_INFORMATION info{};
        if (::VirtualQuery(reinterpret_cast<const void*>(address), &info, sizeof info) == 0) return "error query";
        return std::to_string(info.Protect);
    }
    return "error unknown command";
}

} // namespace

int main() {
    set_up();
    std::cout << start_line() << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "exit") {
            std::cout << "ok" << std::endl;
            return 0;
        }
        std::cout << answer(line) << std::endl;
    }
    return 0;
}
