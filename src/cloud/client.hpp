// The catalogue client: the trainer catalogue's three HTTPS exchanges.
#pragma once

#include "records/records.hpp"
#include "records/result.hpp"

#include <functional>
#include <string>

namespace pv::cloud {

// Where and how the client connects. The program uses the defaults; tests point the client at
// a local server and its own certificate authority.
struct ClientOptions {
    std::string base_url;  // defaults to the build's catalogue address
    std::string ca_file;   // extra trusted roots (PEM); empty: the system's store only
};

ClientOptions default_client_options();

template <typename T>
using Completion = std::function<void(Result<T>)>;

// Each exchange runs on the catalogue run time and calls `done` there, exactly once, with the
// answer or the error text.
void fetch_cloud_index(const ClientOptions& options, Completion<records::CloudIndexResponse> done);
void fetch_cloud_trainer(const ClientOptions& options, std::string game_id,
                         Completion<records::TrainerManifest> done);
void submit_cloud_cheat(const ClientOptions& options, records::TrainerManifest manifest,
                        Completion<std::string> done);

} // namespace pv::cloud
