// Bringing a window back under Wayland, where a program can neither take its window out of the
// task bar nor learn that it is there, and, without xdg-activation, cannot raise it either.
#pragma once

#include <gtk/gtk.h>

namespace daredove {

// Under Wayland, a shown window that does not have the focus (minimised, or under others) is
// mapped anew, which the compositor shows as it shows a new window; elsewhere nothing.
void map_again_to_come_back(GtkWindow* window);

}  // namespace daredove
