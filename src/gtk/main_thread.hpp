// Runs work on the GTK main thread from any thread.
#pragma once

#include <functional>
#include <memory>

namespace daredove {

void post_to_main(std::function<void()> task);

// Shares one reference to a GTK or WebKit object with any thread. Those objects may only be
// released on the main thread, so whichever thread drops the last copy, the release runs there.
template <typename T, typename Release>
std::shared_ptr<T> released_on_main(T* object, Release release) {
    return std::shared_ptr<T>(object, [release](T* held) {
        post_to_main([held, release] { release(held); });
    });
}

}  // namespace daredove
