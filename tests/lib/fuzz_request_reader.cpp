// libFuzzer target: a bridge message read the short way (plain text, arguments parsed when looked
// up) and through a tree of the whole text decodes to the same outcome for every argument kind:
// the same values bit for bit, the same error texts.
#include "lib/request_outcome.hpp"
#include "shell/ipc.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using pv::lib::testing::request_outcome;

void require_same(std::string_view text) {
    const std::string fast = request_outcome(text, pv::shell::parse_invoke_message);
    const std::string full = request_outcome(text, pv::shell::parse_invoke_message_tree);
    if (fast != full) {
        std::fprintf(stderr, "readers differ\n--- short way:\n%s\n--- tree:\n%s\n", fast.c_str(), full.c_str());
        std::abort();
    }
}

// A next scan of 10,000 candidates as the front end writes it: too long for a corpus entry.
std::string large_next_scan() {
    std::string text = R"({"cmd":"next_scan_cmd","args":{"pid":4242,"currentMatches":[)";
    for (int i = 0; i < 10000; ++i) {
        if (i != 0) text += ',';
        text += R"({"address":)" + std::to_string(140737488355328ULL + 4ULL * static_cast<unsigned>(i));
        text += R"(,"prev_value":)" + std::to_string(i % 997) + ".25";
        text += R"(,"current_value":)" + std::to_string(i % 991) + R"(,"data_type":"Float"})";
    }
    return text + R"(],"conditionType":"Increased","val1":null,"val2":null}})";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    require_same(large_next_scan());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    require_same(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
