#include "cloud/client.hpp"
#include "cloud/runtime.hpp"

namespace pv::cloud {

ClientOptions default_client_options() { return {PV_CLOUD_BASE_URL, {}}; }

void fetch_cloud_index(const ClientOptions&, Completion<records::CloudIndexResponse> done) {
    post_task([done = std::move(done)] { done(Error{"Failed to send request: not available"}); });
}

void fetch_cloud_trainer(const ClientOptions&, std::string, Completion<records::TrainerManifest> done) {
    post_task([done = std::move(done)] { done(Error{"Failed to send request: not available"}); });
}

void submit_cloud_cheat(const ClientOptions&, records::TrainerManifest, Completion<std::string> done) {
    post_task([done = std::move(done)] { done(Error{"Failed to send request: not available"}); });
}

} // namespace pv::cloud
