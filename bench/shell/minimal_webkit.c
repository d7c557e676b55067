// The least WebKitGTK program that shows a page in a window: the floor under the launcher's
// first screen. Draws on the CPU, as the launcher's web view does.
//   minimal_webkit <address> [folder]
// With a folder, its files are served at daredove://localhost/ as the launcher serves its own
// page (a secure, CORS-enabled scheme answered from the window's main loop, the whole file at
// once), so that the two can be compared over the same way in.
#include <gtk/gtk.h>
#include <string.h>
#include <webkit2/webkit2.h>

static const char* content_type(const char* path) {
    static const char* const types[][2] = {
        {".html", "text/html"}, {".js", "text/javascript"}, {".css", "text/css"},
        {".woff2", "font/woff2"}, {".webp", "image/webp"}, {".svg", "image/svg+xml"},
        {".png", "image/png"},
    };
    for (size_t i = 0; i < G_N_ELEMENTS(types); ++i) {
        if (g_str_has_suffix(path, types[i][0])) return types[i][1];
    }
    return "application/octet-stream";
}

static void serve(WebKitURISchemeRequest* request, gpointer folder) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    if (!path || !strcmp(path, "/")) path = "/index.html";
    gchar* file = g_build_filename(folder, path, NULL);
    gchar* data = NULL;
    gsize size = 0;
    if (strstr(path, "..") || !g_file_get_contents(file, &data, &size, NULL)) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, path);
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        g_free(file);
        return;
    }
    GBytes* bytes = g_bytes_new_take(data, size);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, (gint64)size);
    webkit_uri_scheme_response_set_content_type(response, content_type(path));
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
    g_free(file);
}

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) return 2;
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1100, 680);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    GtkWidget* view;
    if (argc == 3) {
        WebKitWebContext* context = webkit_web_context_new();
        webkit_web_context_register_uri_scheme(context, "daredove", serve, argv[2], NULL);
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
        webkit_security_manager_register_uri_scheme_as_secure(security, "daredove");
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "daredove");
        view = webkit_web_view_new_with_context(context);
    } else {
        view = webkit_web_view_new();
    }
    WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
