// A raw-body call of the page, read from its scheme request's body stream on the main loop and
// handed to the bridge whole (the gather and its bound: shell/bridge_wire.hpp).
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "shell/bridge.hpp"

namespace daredove {

// Reads the body of the request, a call of `command`, and hands it to `bridge`; the request is
// answered once the command answers, or at once when the body is refused or cannot be read.
void read_raw_call(WebKitURISchemeRequest* request, std::string command, Bridge& bridge,
                   CallOrigin origin);

}  // namespace daredove
