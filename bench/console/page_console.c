// The console page benchmark's window: a WebKitGTK view of the launcher's size, drawing on the
// CPU as the launcher's does, showing `address` (the page over the fake bridge, served from
// `folder` at daredove://localhost/, or a blank page for the peer) with `driver` run at the
// document's start. The driver posts its figures to the "bench" channel; each is printed as a
// line, and "done" ends the program.
//   page_console <address> <folder> <driver.js>
#include "../shell/folder_scheme.h"

#include <stdio.h>

static void on_message(WebKitUserContentManager* manager, WebKitJavascriptResult* result, gpointer data) {
    (void)manager;
    (void)data;
    gchar* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    printf("%s\n", text);
    fflush(stdout);
    if (!strcmp(text, "done")) gtk_main_quit();
    g_free(text);
}

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    gtk_init(&argc, &argv);
    gchar* driver = NULL;
    if (!g_file_get_contents(argv[3], &driver, NULL, NULL)) return 2;
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-received::bench", G_CALLBACK(on_message), NULL);
    webkit_user_content_manager_register_script_message_handler(content, "bench");
    WebKitUserScript* script = webkit_user_script_new(driver, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", folder_scheme_context(argv[2]),
                                              "user-content-manager", content, NULL));
    run_in_window(view, argv[1]);
    g_free(driver);
    return 0;
}
