#include "game/launch/launch_events.hpp"

#include "json/writer.hpp"

namespace daredove {

std::string install_progress_json(const InstallProgress& progress) {
    json::Writer writer(json::Style::Compact);
    writer.begin_object();
    writer.key("phase");
    writer.string(progress.phase);
    writer.key("done");
    writer.unsigned_integer(progress.done);
    writer.key("total");
    writer.unsigned_integer(progress.total);
    writer.end_object();
    return writer.take();
}

void emit_install_progress(const EmitEvent& emit, const InstallProgress& progress) {
    emit(install_progress_event, install_progress_json(progress));
}

InstallReporter play_install_progress(EmitEvent emit) {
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
