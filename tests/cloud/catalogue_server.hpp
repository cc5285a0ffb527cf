// Starts tests/cloud/catalogue_server.py as a child and reads what it saw.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

namespace pv::cloud::testing {

// A local stand-in for the catalogue service serving one reply plan (see the script for its
// keys). Construction waits until the server listens; a server that cannot start fails the test.
class CatalogueServer {
public:
    explicit CatalogueServer(const nlohmann::json& plan);
    ~CatalogueServer();

    CatalogueServer(const CatalogueServer&) = delete;
    CatalogueServer& operator=(const CatalogueServer&) = delete;

    // The port of a listener: "https", "wrong_host" or "http".
    int port(const std::string& listener) const;
    // "https://127.0.0.1:{port}/api/v1" for a TLS listener.
    std::string base_url(const std::string& listener = "https") const;
    // The PEM file of the authority that issued both certificates.
    std::string ca_file() const;

    // The requests received so far, waiting up to `wait` for at least `at_least` of them.
    std::vector<nlohmann::json> requests(std::size_t at_least = 0,
                                         std::chrono::milliseconds wait = std::chrono::seconds(5));

private:
    bool read_line(std::string& line, std::chrono::steady_clock::time_point deadline);

    int pid_ = -1;
    int to_child_ = -1;    // the server's standard input; closing it stops the server
    int from_child_ = -1;  // its standard output
    std::string pending_;
    nlohmann::json ready_;
    std::vector<nlohmann::json> requests_;
};

} // namespace pv::cloud::testing
