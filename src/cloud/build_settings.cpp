// The catalogue client's build-time settings, kept in one small file so that a test build of
// the program can compile it with a loopback address and a test authority of its own.
#include "cloud/client.hpp"

#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>

// Trusted roots in place of the system's store: set only by test builds; the program uses the
// system's store.
#ifndef PV_CLOUD_CA_FILE
#define PV_CLOUD_CA_FILE ""
#endif

namespace pv::cloud {

namespace {

// A test build names an environment variable (PV_CLOUD_PORT_VARIABLE) that holds the port of its
// local catalogue, so that every test run can serve it on a port of its own; the port goes after
// the host of the build's address. The program names none and keeps its address as built.
std::string base_url() {
    std::string url = PV_CLOUD_BASE_URL;
#ifdef PV_CLOUD_PORT_VARIABLE
    const char* text = std::getenv(PV_CLOUD_PORT_VARIABLE);
    const std::string_view port = text != nullptr ? text : "";
    unsigned number = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    const std::size_t host = url.find("://");
    const std::size_t path = host == std::string::npos ? host : url.find('/', host + 3);
    if (!port.empty() && error == std::errc() && end == port.data() + port.size() && number >= 1 &&
        number <= 65535 && path != std::string::npos) {
        url.insert(path, port);
        url.insert(path, 1, ':');
    }
#endif
    return url;
}

} // namespace

ClientOptions default_client_options() { return {base_url(), PV_CLOUD_CA_FILE}; }

} // namespace pv::cloud
