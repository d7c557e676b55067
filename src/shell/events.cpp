/*
 * Delivers named events to native callbacks and, as generated scripts, to the page. Both kinds of
 * subscription sit in lists guarded by one mutex and draw their ids from one counter. An emit
 * checks the payload, copies the matching callbacks and builds the page's scripts under the lock,
 * then runs them once it is released.
 */
#include "shell/events.hpp"

#include <cstdio>

#include "shell/json_text.hpp"

namespace daredove {

void EventBus::set_page_sink(PageSink sink) {
    std::lock_guard lock(mutex_);
    page_sink_ = std::move(sink);
}

std::uint64_t EventBus::listen(std::string event, Listener listener) {
    std::lock_guard lock(mutex_);
    std::uint64_t id = next_id_++;
    native_.push_back({id, std::move(event), std::move(listener)});
    return id;
}

void EventBus::unlisten(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    // An unknown id removes nothing, so a repeated call has no effect.
    std::erase_if(native_, [id](const NativeListener& l) { return l.id == id; });
}

std::uint64_t EventBus::listen_page(std::string event, std::uint64_t handler) {
    std::lock_guard lock(mutex_);
    std::uint64_t id = next_id_++;
    page_.push_back({id, std::move(event), handler});
    return id;
}

bool EventBus::unlisten_page(std::string_view event, std::uint64_t id) {
    std::lock_guard lock(mutex_);
    return std::erase_if(page_, [&](const PageListener& l) {
               // Both must match: a known id given with another event's name removes nothing and
               // yields false.
               return l.id == id && l.event == event;
           }) > 0;
}

void EventBus::emit(std::string_view event, std::string_view payload_json) {
    if (!is_json(payload_json)) {
        std::fprintf(stderr, "[shell] événement %.*s ignoré : charge JSON invalide\n",
                     static_cast<int>(event.size()), event.data());
        return;
    }
    // These copies outlive the lock, so a listener that another thread removes after the copy may
    // still get this event.
    std::vector<Listener> native;
    std::vector<std::string> scripts;
    PageSink sink;
    {
        std::lock_guard lock(mutex_);
        for (const auto& l : native_) {
            if (l.event == event) native.push_back(l.listener);
        }
        sink = page_sink_;
        // Without a sink the page's share of the event is dropped, not kept for a later sink.
        if (sink) {
            for (const auto& l : page_) {
                if (l.event == event) {
                    scripts.push_back(page_delivery_script(l.handler, event, l.id, payload_json));
                }
            }
        }
    }
    // Listeners run outside the lock so they may listen, unlisten or emit themselves.
    for (const auto& listener : native) listener(payload_json);
    for (auto& script : scripts) sink(std::move(script));
}

std::string EventBus::page_delivery_script(std::uint64_t handler, std::string_view event,
                                           std::uint64_t id, std::string_view payload_json) {
    std::string script = "window.__DAREDOVE_BRIDGE__&&window.__DAREDOVE_BRIDGE__.deliver(";
    script += std::to_string(handler);
    script += ",{\"event\":";
    script += json_string(event);
    script += ",\"id\":";
    script += std::to_string(id);
    script += ",\"payload\":";
    // Spliced in as a JavaScript value without quoting, so it must already be valid JSON; emit
    // checks that first. With handler 7, id 3 and payload true the script ends in
    // "id":3,"payload":true});
    script += payload_json;
    script += "});";
    return script;
}

bool is_valid_event_name(std::string_view name) {
    if (name.empty()) return false;
    // Only ASCII can pass: the bytes of an accented letter fall outside these ranges.
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '/' || c == ':' || c == '_';
        if (!ok) return false;
    }
    return true;
}

}  // namespace daredove
