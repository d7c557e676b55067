#include "app/startup.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "app/main_window.hpp"
#include "lib/paths.hpp"
#include "net/endpoints.hpp"
#include "platform/undumpable.hpp"
#include "presence/unix_discord_pipes.hpp"
#include "runtime/async_runtime.hpp"

namespace daredove {
namespace {

constexpr std::size_t context_stack_size = 8 * 1024 * 1024;

[[noreturn]] void stop(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

struct ContextJob {
    const EmbeddedData* embedded;
    std::optional<AppContext> context;
};

void* build_context_thread(void* data) {
    auto* job = static_cast<ContextJob*>(data);
    job->context = build_app_context(*job->embedded);
    return nullptr;
}

std::string working_folder() {
    std::error_code error;
    auto folder = std::filesystem::current_path(error);
    return error ? std::string() : folder.string();
}

}  // namespace

void on_second_instance(const AppHandle& app, const std::vector<std::string>&,
                        const std::string&) {
    show_main_window(app);
}

AppContext build_app_context_on_own_thread(const EmbeddedData& embedded) {
    ContextJob job{&embedded, std::nullopt};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, context_stack_size);
    pthread_t thread;
    int error = pthread_create(&thread, &attributes, build_context_thread, &job);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        stop(std::string("unable to create thread with 8MiB stack: ") + std::strerror(error));
    }
    pthread_setname_np(thread, "app-context");
    pthread_join(thread, nullptr);
    if (!job.context) stop("[shell] le contexte de l'application n'a pas pu être construit");
    return std::move(*job.context);
}

int run(const std::vector<std::string>& arguments, ShellPlatform& platform,
        const EmbeddedData& embedded, InvokeHandler invoke_handler, SetupHook setup) {
    // Before any secret exists: the accounts' tokens stay out of core dumps.
    if (!make_process_undumpable()) {
        std::fprintf(stderr, "[shell] le processus n'a pas pu être exclu des vidages mémoire\n");
    }
    // Managed states exist before anything can reach them.
    auto states = std::make_unique<ManagedStates>(
        PresenceIdentity::of_process(production_endpoints()),
        std::make_unique<UnixDiscordPipes>());

    AppContext context = build_app_context_on_own_thread(embedded);

    // The single-instance check runs first of all, before any window exists.
    HandOver this_launch{working_folder(), arguments};
    auto folder = single_instance_folder();
    if (!folder) stop("[shell] l'application ne peut pas démarrer : " + folder.error().message());
    // The data folder's own lock keeps a launch from another session off the same accounts.
    auto paths = daredove_paths();
    if (!paths) stop("[shell] l'application ne peut pas démarrer : " + paths.error().message());
    auto guard = SingleInstance::acquire(*folder, context.identifier, this_launch, {}, paths->root);
    if (!guard) stop("[shell] l'application ne peut pas démarrer : " + guard.error().message());
    if (guard->role() == SingleInstance::Role::HandedOver) {
        if (guard->handed_over_in_part()) {
            std::fprintf(stderr,
                         "[shell] les arguments de ce lancement dépassent %zu Kio : %s, déjà "
                         "ouvert, n'en a reçu qu'une partie.\n",
                         hand_over_limit / 1024, context.product_name.c_str());
        }
        return 0;
    }
    if (guard->role() == SingleInstance::Role::Unresponsive) {
        stop("[shell] " + context.product_name +
             " est déjà ouvert mais ne répond pas : ce lancement s'arrête.");
    }
    if (guard->role() == SingleInstance::Role::OtherSession) {
        stop("[shell] " + context.product_name +
             " est déjà ouvert dans une autre session sur ce dossier de données : ce lancement "
             "s'arrête.");
    }
    if (guard->role() == SingleInstance::Role::Unreachable) {
        stop("[shell] " + context.product_name +
             " est déjà ouvert mais ne peut pas être joint : ce lancement s'arrête.");
    }

    auto app = platform.build(context);
    if (!app) stop("[shell] l'application ne peut pas démarrer : " + app.error());

    AsyncRuntime runtime;
    AppHandle handle((*app)->shell(), runtime, *states, context, arguments);
    (*app)->set_dispatch([handle, invoke_handler](CommandCall& call) {
        return invoke_handler ? invoke_handler(handle, call) : false;
    });
    // Later launches are read on the guard's own thread, so that no peer can hold up the
    // window; what they hand over is taken on the main thread.
    guard->serve_hand_overs([handle](HandOver hand_over) {
        handle.shell().run_on_main([handle, hand_over = std::move(hand_over)] {
            on_second_instance(handle, hand_over.arguments, hand_over.working_folder);
        });
    });

    int code = (*app)->run([&]() -> ShellResult<void> {
        if (!setup) return {};
        auto result = setup(handle);
        if (!result) stop("[shell] échec de la préparation du launcher : " + result.error());
        return result;
    });
    // The exit's clean-up: the guard is released at once, so that the next launch (the
    // installer's relaunch after an update among them) becomes the running instance.
    { SingleInstance released = std::move(*guard); }
    // Tasks still running end with the process, unanswered.
    runtime.stop();
    std::fflush(nullptr);
    std::_Exit(code);
}

}  // namespace daredove
