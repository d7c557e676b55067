/*
 * Turns launch progress and exit codes into event payloads, and wraps an emitter into the
 * callbacks that report installation and mod download progress.
 */
#include "game/launch/launch_events.hpp"

#include "json/record.hpp"

namespace daredove {

constexpr auto json_record(json::Of<InstallProgress>) {
    return json::record("InstallProgress", json::required("phase", &InstallProgress::phase),
                        json::required("done", &InstallProgress::done),
                        json::required("total", &InstallProgress::total));
}

std::string install_progress_json(const InstallProgress& progress) {
    return json::write_compact(progress);
}

void emit_install_progress(const EmitEvent& emit, const InstallProgress& progress) {
    // The payload is a temporary string passed as a view, so a listener that keeps it past the
    // call must copy it.
    emit(install_progress_event, install_progress_json(progress));
}

InstallReporter play_install_progress(EmitEvent emit) {
    // The callback owns its emitter, so it stays usable after this function returns.
    return [emit = std::move(emit)](const InstallProgress& progress) {
        emit_install_progress(emit, progress);
    };
}

DownloadProgress play_mods_progress(EmitEvent emit) {
    return [emit = std::move(emit)](std::uint64_t done, std::uint64_t total) {
        emit_install_progress(emit, InstallProgress{"mods", done, total});
    };
}

std::string game_exited_json(std::optional<int> code) {
    return code ? std::to_string(*code) : "null";
}

}  // namespace daredove
