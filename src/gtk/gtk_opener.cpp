/*
 * Hands a URI to GIO's default handler and turns a refusal into a failed ShellResult; an address
 * must pass opener_url_allowed first, while a folder is first turned into a file URI.
 */
#include "gtk/gtk_opener.hpp"

#include <gio/gio.h>

#include <string>

namespace daredove {
namespace {

ShellResult<void> launch_uri(const char* uri) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) {
        std::string text = error ? error->message : "échec de l'ouverture";
        if (error) g_error_free(error);
        return shell_fail(text);
    }
    return {};
}

}  // namespace

ShellResult<void> GtkOpener::open_url(std::string_view url) {
    if (!opener_url_allowed(url)) return shell_fail("Not allowed to open url " + std::string(url));
    return launch_uri(std::string(url).c_str());
}

ShellResult<void> GtkOpener::open_path(const std::filesystem::path& folder) {
    GFile* file = g_file_new_for_path(folder.c_str());
    char* uri = g_file_get_uri(file);
    auto result = launch_uri(uri);
    g_free(uri);
    g_object_unref(file);
    return result;
}

}  // namespace daredove
