// Runs work on the GTK main thread from any thread.
#pragma once

#include <functional>

namespace daredove {

void post_to_main(std::function<void()> task);

}  // namespace daredove
