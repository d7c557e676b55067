/*
 * Returns two updater values fixed at compile time: a macro defined by the build wins, otherwise
 * the fallback here serves.
 */
#include "app/build_settings.hpp"

#ifndef DAREDOVE_UPDATER_ENDPOINT
#define DAREDOVE_UPDATER_ENDPOINT "https://content.brisel.example/daredove/prod/latest.json"
#endif
#ifndef DAREDOVE_UPDATER_PUBKEY
#define DAREDOVE_UPDATER_PUBKEY ""
#endif

namespace daredove {

std::string_view updater_endpoint() { return DAREDOVE_UPDATER_ENDPOINT; }
std::string_view updater_pubkey() { return DAREDOVE_UPDATER_PUBKEY; }

}  // namespace daredove
