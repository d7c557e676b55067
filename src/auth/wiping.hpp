// Secrets that the login chain only passes on (the Microsoft access token, Xbox Live's user
// token, the XSTS token, the answers and requests that carry them) are overwritten with zeros
// once used, so that a memory image of the launcher, or memory it gives back, keeps no copy.
// The zeros are written through libsodium, which the compiler cannot leave out.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace daredove {

// Zeros the text's whole buffer, its spare capacity too, and empties it.
void wipe(std::string& text) noexcept;
// Zeros every string value inside the document (its keys are field names), keeping its shape.
void zero_strings(nlohmann::json& document) noexcept;
// The same, then empties it.
void wipe(nlohmann::json& document) noexcept;

// Wipes what it was given when the scope ends, whichever way it ends.
template <typename Secret>
class WipeAtExit {
  public:
    explicit WipeAtExit(Secret& secret) : secret_(secret) {}
    ~WipeAtExit() { wipe(secret_); }
    WipeAtExit(const WipeAtExit&) = delete;
    WipeAtExit& operator=(const WipeAtExit&) = delete;

  private:
    Secret& secret_;
};

}  // namespace daredove
