/*
 * Answers the two update commands, and turns each failure into an "[update] " line plus the same
 * text for the caller. A check stores its result in the shared pending slot; a later install
 * copies the release from there, downloads it, records the attempt and starts the installer.
 * Install never searches by itself, so it is refused until a check has stored a release.
 */
#include "update/self_update.hpp"

#include <cstdio>

#include "json/record.hpp"
#include "update/install_attempt.hpp"

namespace daredove {

namespace {

struct UpdateInfo {
    std::string version;
    std::optional<bool> tried_before;
};

constexpr auto json_record(json::Of<UpdateInfo>) {
    return json::record(
        "UpdateInfo", json::required("version", &UpdateInfo::version),
        json::optional("triedBefore", &UpdateInfo::tried_before).omitted_when_none());
}

void print_line(std::string_view text) {
    // The precision bounds the print, since a string_view need not end with a null character.
    std::fprintf(stderr, "[update] %.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
}

// The failure, printed then answered.
std::unexpected<std::string> reported(std::string text) {
    print_line(text);
    return std::unexpected(std::move(text));
}

}  // namespace

CommandAnswer check_update_answer(const CheckUpdateContext& context) {
    // Answers before the lock, so the pending slot keeps whatever it held.
    if (context.packaged) return "null";
    auto updater = Updater::build(context.settings);
    if (!updater) {
        return reported("Impossible de vérifier les mises à jour du launcher : " + updater.error());
    }
    auto found = updater->check();
    if (!found) {
        return reported("Impossible de vérifier les mises à jour du launcher : " + found.error());
    }
    // Copied out first: the release is moved into the slot below, and the answer is built after
    // the lock is released.
    std::optional<std::string> version;
    if (*found) version = (*found)->version;
    {
        std::lock_guard lock(context.pending.mutex);
        // Finding nothing is stored too and clears an older release; a failed check has returned
        // above and leaves it installable.
        context.pending.update = std::move(*found);
    }
    if (!version) return std::string("null");
    UpdateInfo info{*version, std::nullopt};
    if (installer_left_version_unchanged(context.cache_root, context.settings.current_version,
                                         *version)) {
        info.tried_before = true;
    }
    return json::write_compact(info);
}

CommandAnswer install_update_answer(const InstallUpdateContext& context) {
    if (context.game_running) {
        return std::unexpected(std::string("Ferme Minecraft avant de mettre à jour le launcher."));
    }
    if (context.packaged) return reported("Les mises à jour passent par le Microsoft Store.");
    std::optional<UpdateRelease> release;
    {
        std::lock_guard lock(context.pending.mutex);
        release = context.pending.update;  // stays pending, whatever happens next
    }
    if (!release) return reported("Aucune mise à jour à installer.");

    auto installer = download_installer(*release, [&](const UpdateProgress& progress) {
        // Calling an empty std::function throws, so a caller without a progress listener is
        // skipped.
        if (context.emit_progress) context.emit_progress(json::write_compact(progress));
    });
    if (!installer) {
        return reported("Téléchargement de la mise à jour impossible : " + installer.error());
    }
    // Written before the start: once started, the installer may end this process at any time.
    record_install_attempt(context.cache_root,
                           {release->settings.current_version, release->version});
    auto installed = install_installer(std::move(*installer), *release, context.cache_root,
                                       context.starter, context.exiter);
    if (!installed) {
        forget_install_attempt(context.cache_root);
        return reported("Installation de la mise à jour impossible : " + installed.error());
    }
    return "null";
}

}  // namespace daredove
