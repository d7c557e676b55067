// The page's files served from a folder at daredove://localhost/, as the launcher serves its
// own page: a secure, CORS-enabled scheme answered from the window's main loop, the whole file at
// once; and the window they show their view in. Shared by the benchmarks' WebKitGTK programs.
#ifndef DAREDOVE_BENCH_FOLDER_SCHEME_H
#define DAREDOVE_BENCH_FOLDER_SCHEME_H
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

// A web context whose daredove: scheme serves `folder`.
static WebKitWebContext* folder_scheme_context(const char* folder) {
    WebKitWebContext* context = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(context, "daredove", serve, (gpointer)folder, NULL);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "daredove");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "daredove");
    return context;
}

// Shows `view` in a window of the launcher's size, drawing on the CPU as the launcher's view
// does, loads `address` and runs the main loop until the window closes.
static void run_in_window(GtkWidget* view, const char* address) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1100, 680);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address);
    gtk_widget_show_all(window);
    gtk_main();
}

#endif
