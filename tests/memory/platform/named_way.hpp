// A way of writing into a process, named, as the parameter of tests that run once for each way.
#pragma once

#include <ostream>
#include <string>

namespace pv::memory::testing {

template <typename Way>
struct NamedWay {
    const char* name;
    Way write;
};

template <typename Way>
void PrintTo(const NamedWay<Way>& way, std::ostream* os) {
    *os << way.name;
}

// Names each test instance after its way.
struct WayName {
    template <typename Info>
    std::string operator()(const Info& test) const {
        return test.param.name;
    }
};

} // namespace pv::memory::testing
