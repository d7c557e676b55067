// The least WebKitGTK program that shows a page in a window: the floor under the launcher's
// first screen. Draws on the CPU, as the launcher's web view does.
//   minimal_webkit <address> [folder]
// With a folder, its files are served at daredove://localhost/ as the launcher serves its own
// page (a secure, CORS-enabled scheme answered from the window's main loop, the whole file at
// once), so that the two can be compared over the same way in.
#include "folder_scheme.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) return 2;
    gtk_init(&argc, &argv);
    GtkWidget* view = argc == 3 ? webkit_web_view_new_with_context(folder_scheme_context(argv[2]))
                                : webkit_web_view_new();
    run_in_window(view, argv[1]);
    return 0;
}
