// A transfer whose body cannot get the memory it needs ends with an error, and the process and
// the run time go on. This test program replaces the global allocation functions so that large
// allocations can be made to fail.
#include "cloud/catalogue_server.hpp"
#include "cloud/client.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <new>
#include <string>

namespace {

// Allocations of at least this many bytes fail; 0: none fails.
std::atomic<std::size_t> fail_from{0};

void* allocate(std::size_t size) {
    const std::size_t limit = fail_from.load(std::memory_order_relaxed);
    if (limit != 0 && size >= limit) throw std::bad_alloc();
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace pv::cloud {
namespace {

using namespace std::chrono_literals;

const std::string minimal_index =
    R"({"version":"1.0","updated_at":"today","games_count":0,"trainers":[]})";
const std::string trainer_json =
    R"({"id":"small","title":"Game","executable":"game.exe","version":"1","author":"Ada","cheats":[]})";

std::string index_answer(const ClientOptions& options) {
    auto promise = std::make_shared<std::promise<std::string>>();
    fetch_cloud_index(options, [promise](Result<records::CloudIndexResponse> result) {
        promise->set_value(result ? "ok" : "error: " + result.error());
    });
    auto future = promise->get_future();
    if (future.wait_for(20s) != std::future_status::ready) return "no answer";
    return future.get();
}

TEST(TransferMemory, ABodyThatCannotGrowEndsItsTransferWithTheBodyMessage) {
    testing::CatalogueServer server(nlohmann::json{
        {"/api/v1/trainers/index.json", {{"body", minimal_index}, {"repeat", {" ", 20 << 20}}}},
        {"/api/v1/trainers/small.json", {{"body", trainer_json}}}});
    const ClientOptions options{server.base_url(), server.ca_file()};

    fail_from = std::size_t{8} << 20;
    const std::string starved = index_answer(options);
    fail_from = 0;
    EXPECT_EQ(starved, "error: Failed to parse index JSON: failed to read the response body");

    // The run time is still there for the next command.
    auto trainer = std::make_shared<std::promise<bool>>();
    fetch_cloud_trainer(options, "small", [trainer](Result<records::TrainerManifest> result) {
        trainer->set_value(result.ok());
    });
    auto next = trainer->get_future();
    ASSERT_EQ(next.wait_for(20s), std::future_status::ready);
    EXPECT_TRUE(next.get());
}

} // namespace
} // namespace pv::cloud
