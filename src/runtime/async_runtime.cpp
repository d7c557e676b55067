#include "runtime/async_runtime.hpp"

#include <algorithm>
#include <thread>

namespace daredove {
namespace {

std::size_t worker_count(std::size_t asked) {
    if (asked > 0) return asked;
    return std::max<std::size_t>(2, std::thread::hardware_concurrency());
}

}  // namespace

AsyncRuntime::AsyncRuntime(std::size_t workers, std::size_t blocking_threads)
    : workers_(worker_count(workers)), blocking_(std::max<std::size_t>(1, blocking_threads)) {}

// The network pool joins its threads as it goes.
AsyncRuntime::~AsyncRuntime() {
    workers_.join();
    blocking_.join();
}

void AsyncRuntime::stop() {
    workers_.stop();
    blocking_.stop();
    network_.stop();
}

}  // namespace daredove
