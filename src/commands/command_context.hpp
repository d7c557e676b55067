// What a command's body is given: the services of the process, the application handle (shell,
// runtime, managed states) and the call itself (name, headers, raw body).
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "app/app_handle.hpp"
#include "auth/auth_services.hpp"
#include "auth/vault.hpp"
#include "lib/error.hpp"
#include "lib/switches_in_save_order.hpp"
#include "net/endpoints.hpp"
#include "net/http_client.hpp"
#include "platform/start_with_system.hpp"
#include "shell/command_call.hpp"
#include "net/dns_settings.hpp"

namespace daredove {

// What the command bodies need beyond the application handle. Lives as long as the process.
struct CommandServices {
    StartWithSystem& start_with_system;
    const PackageIdentity& package_identity;
    // The packaged app's startup tasks; none on Linux.
    StartupTasks* startup_tasks = nullptr;
    // Orders the application of the settings switches by the order the settings were stored.
    SwitchesInSaveOrder& settings_turns;
    std::function<std::chrono::system_clock::time_point()> now = [] {
        return std::chrono::system_clock::now();
    };
    // The catalogue's body; an empty one leaves `get_catalogue` unregistered.
    std::function<Result<std::string>()> get_catalogue;
    // Every outside address, key and id; tests point them at loopback fakes.
    Endpoints endpoints = {};
    // The HTTP client that network bodies share (safe across threads); none in tests that
    // reach no service.
    HttpClient* http = nullptr;
    // The credential vault of the accounts; none leaves the account commands unregistered.
    Vault* vault = nullptr;
    // The sign-in's deadline, its redirect read and its request bounds.
    AuthTimings auth_timings = {};
    // The server status's name servers; tests point them at a loopback fake.
    DnsSettings dns = {};
};

// A body that answers later, from wherever its work ends, holds the call's answerer here.
using LaterAnswer = std::shared_ptr<CallAnswerer>;

struct CommandContext {
    const CommandServices& services;
    const AppHandle& app;
    const CommandCall& call;

    // The managed states. The dispatcher has checked those the command's row takes.
    LiveStore& state() const { return app.states().live_store_expect(); }
    Console& console() const { return app.states().console_state_expect(); }
    CurrentSession& current() const { return app.states().current(); }
    Presence& presence() const { return app.states().presence(); }
    PendingUpdate& pending() const { return app.states().pending(); }

    const Endpoints& endpoints() const { return services.endpoints; }
    HttpClient& http() const {
        if (services.http == nullptr) {
            std::fputs("aucun client HTTP pour les commandes\n", stderr);
            std::abort();
        }
        return *services.http;
    }
    AsyncRuntime& runtime() const { return app.runtime(); }

    // What is left of a bound counted from the call (none once it has passed).
    std::chrono::milliseconds left_of(std::chrono::milliseconds bound) const {
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - call.received);
        return spent >= bound ? std::chrono::milliseconds(0) : bound - spent;
    }
};

}  // namespace daredove
