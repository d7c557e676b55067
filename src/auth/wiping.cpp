#include "auth/wiping.hpp"

#include <sodium.h>

namespace daredove {

void wipe(std::string& text) noexcept {
    // A short text sits inside the string object itself; its capacity covers that space too.
    sodium_memzero(text.data(), text.capacity());
    text.clear();
}

void zero_strings(nlohmann::json& document) noexcept {
    if (document.is_string()) {
        std::string& text = document.get_ref<std::string&>();
        sodium_memzero(text.data(), text.capacity());
    } else if (document.is_structured()) {
        // An object's members are walked as its values; its keys are the services' field names.
        for (nlohmann::json& value : document) zero_strings(value);
    } else if (document.is_binary()) {
        auto& bytes = document.get_binary();
        sodium_memzero(bytes.data(), bytes.size());
    }
}

void wipe(nlohmann::json& document) noexcept {
    zero_strings(document);
    document = nullptr;
}

}  // namespace daredove
