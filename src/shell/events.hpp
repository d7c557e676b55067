// Named events from the back end: native listeners, and the page's listeners that the page
// subscribes through the bridge. `emit` may be called from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace daredove {

class EventBus {
public:
    // A native listener receives the payload's JSON text on the emitting thread.
    using Listener = std::function<void(std::string_view payload_json)>;
    // Runs a script in the page; the shell carries it to the main thread.
    using PageSink = std::function<void(std::string script)>;

    void set_page_sink(PageSink sink);

    std::uint64_t listen(std::string event, Listener listener);
    void unlisten(std::uint64_t id);

    // A subscription of the page: `handler` is the page's callback id. Returns the event id.
    std::uint64_t listen_page(std::string event, std::uint64_t handler);
    // Forgets one subscription of the page; false when there was none.
    bool unlisten_page(std::string_view event, std::uint64_t id);

    // Sends the event to every listener. The payload must be one JSON value; anything else is
    // dropped with a diagnostic.
    void emit(std::string_view event, std::string_view payload_json);

    // The script that hands one event to the page's callback.
    static std::string page_delivery_script(std::uint64_t handler, std::string_view event,
                                            std::uint64_t id, std::string_view payload_json);

private:
    struct NativeListener {
        std::uint64_t id;
        std::string event;
        Listener listener;
    };
    struct PageListener {
        std::uint64_t id;
        std::string event;
        std::uint64_t handler;
    };

    std::mutex mutex_;
    std::uint64_t next_id_ = 1;
    std::vector<NativeListener> native_;
    std::vector<PageListener> page_;
    PageSink page_sink_;
};

// Event names the page may subscribe to: letters, digits, '-', '/', ':' and '_'.
bool is_valid_event_name(std::string_view name);

}  // namespace daredove
