/*
 * Puts a single worker thread between the callers and a secret store that may block. A caller
 * queues a job and waits for it until a deadline; the worker takes the jobs in turn, runs them
 * with the mutex released and reports back through the one condition variable. The queue, the
 * flags and the deadline are shared under that mutex. An operation is bracketed by
 * `begin_operation` and `end_operation`, and the calls between them draw on one deadline.
 */
#include "auth/bounded_secret_store.hpp"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <fmt/format.h>

namespace daredove {

// Owned jointly by the store object and its worker thread, so a detached worker still finds its
// mutex, queue and inner store after the object is gone.
struct BoundedSecretStore::Shared {
    struct Job {
        std::function<void(SecretStore&)> run;
        // Set by a caller that gave up. It spares a job still queued from being run; one already
        // running goes on to its end and its result is dropped.
        bool abandoned = false;
        bool done = false;
    };

    std::unique_ptr<SecretStore> inner;
    std::chrono::milliseconds bound;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Job>> jobs;
    bool stopping = false;
    // True while the worker is inside the inner store, `prepare` included; the destructor chooses
    // between join and detach by it.
    bool busy = false;
    // When the operation under way must have ended.
    std::optional<std::chrono::steady_clock::time_point> operation_deadline;
    std::thread worker;

    void serve() {
        std::unique_lock lock(mutex);
        // The store readies itself first, while the program starts; a call made meanwhile
        // waits for it within its bound.
        busy = true;
        lock.unlock();
        inner->prepare();
        lock.lock();
        busy = false;
        for (;;) {
            changed.wait(lock, [&] { return stopping || !jobs.empty(); });
            if (stopping) return;
            std::shared_ptr<Job> job = std::move(jobs.front());
            jobs.pop_front();
            if (job->abandoned) continue;
            busy = true;
            // The mutex is free during the call, so that callers can still queue jobs, time out,
            // or destroy the store.
            lock.unlock();
            job->run(*inner);
            lock.lock();
            busy = false;
            job->done = true;
            // Callers and worker wait on the same condition variable, so waking a single waiter
            // could pick the wrong one.
            changed.notify_all();
        }
    }

    template <typename T>
    std::expected<T, VaultFailure> call(
        std::function<std::expected<T, VaultFailure>(SecretStore&)> work) {
        // The job shares ownership of the result slot: a call that ends after its caller has left
        // writes there, not into a dead stack frame.
        auto result = std::make_shared<std::optional<std::expected<T, VaultFailure>>>();
        auto job = std::make_shared<Job>();
        job->run = [result, work = std::move(work)](SecretStore& store) {
            *result = work(store);
        };
        std::unique_lock lock(mutex);
        // With a 15 s bound, a first call that takes 12 s leaves the operation's next call 3 s.
        // Outside an operation the bound starts afresh here.
        const auto until = operation_deadline.value_or(std::chrono::steady_clock::now() + bound);
        const auto late = [&] {
            return std::unexpected(VaultFailure{fmt::format(
                "le trousseau de clés n'a pas répondu en {} s : il est sans doute verrouillé ou "
                "attend son mot de passe. Déverrouille-le, puis réessaie.",
                std::chrono::ceil<std::chrono::seconds>(bound).count())});
        };
        // An operation past its bound makes no further call.
        if (std::chrono::steady_clock::now() >= until) return late();
        jobs.push_back(job);
        changed.notify_all();
        // The predicate is tested once more at the deadline, so a job finished by then still
        // counts as answered.
        if (!changed.wait_until(lock, until, [&] { return job->done; })) {
            job->abandoned = true;
            return late();
        }
        // The slot is filled by now, because `done` is set after `run` has returned.
        return std::move(**result);
    }
};

BoundedSecretStore::BoundedSecretStore(std::unique_ptr<SecretStore> inner,
                                       std::chrono::milliseconds bound)
    : shared_(std::make_shared<Shared>()) {
    shared_->inner = std::move(inner);
    shared_->bound = bound;
    shared_->worker = std::thread([shared = shared_] { shared->serve(); });
}

BoundedSecretStore::~BoundedSecretStore() {
    std::unique_lock lock(shared_->mutex);
    shared_->stopping = true;
    shared_->changed.notify_all();
    // Read under the same lock that sets `stopping`, so the worker cannot take up another job in
    // between.
    const bool busy = shared_->busy;
    lock.unlock();
    // A call that never answers must not keep the program from ending: its thread is left to it.
    if (busy) {
        shared_->worker.detach();
    } else {
        shared_->worker.join();
    }
}

// A property of the inner store, fixed when it is made: read without its thread.
bool BoundedSecretStore::takes_whole_secrets() const { return shared_->inner->takes_whole_secrets(); }

// Must be paired with `end_operation`: a deadline left in place would make later calls fail at
// once when it has passed.
void BoundedSecretStore::begin_operation() {
    std::lock_guard lock(shared_->mutex);
    shared_->operation_deadline = std::chrono::steady_clock::now() + shared_->bound;
}

void BoundedSecretStore::end_operation() {
    std::lock_guard lock(shared_->mutex);
    shared_->operation_deadline.reset();
}

std::expected<void, VaultFailure> BoundedSecretStore::set_secret(std::string_view name,
                                                                 std::string_view bytes) {
    return shared_->call<void>(
        [name = std::string(name), bytes = std::string(bytes)](SecretStore& store) {
            return store.set_secret(name, bytes);
        });
}

std::expected<std::string, VaultFailure> BoundedSecretStore::get_secret(std::string_view name) {
    return shared_->call<std::string>(
        [name = std::string(name)](SecretStore& store) { return store.get_secret(name); });
}

std::expected<std::string, VaultFailure> BoundedSecretStore::get_password(std::string_view name) {
    return shared_->call<std::string>(
        [name = std::string(name)](SecretStore& store) { return store.get_password(name); });
}

std::expected<void, VaultFailure> BoundedSecretStore::delete_entry(std::string_view name) {
    return shared_->call<void>(
        [name = std::string(name)](SecretStore& store) { return store.delete_entry(name); });
}

}  // namespace daredove
