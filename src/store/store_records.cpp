/*
 * Updates the recent servers and the accounts of a Stored in memory and leaves saving to the
 * caller.
 */
#include "store/store_records.hpp"

#include <algorithm>

namespace daredove {

bool push_recent_server(Stored& stored, const RecentServer& server) {
    auto& list = stored.recent_servers;
    // The name counts too: the first address under a new name goes on and replaces its old entry.
    if (!list.empty() && list.front() == server) return false;
    std::erase_if(list, [&](const RecentServer& entry) { return entry.address == server.address; });
    list.insert(list.begin(), server);
    if (list.size() > kMaxRecentServers) list.resize(kMaxRecentServers);
    return true;
}

void upsert_account(Stored& stored, const AccountRef& account) {
    auto known = std::find_if(stored.accounts.begin(), stored.accounts.end(),
                              [&](const AccountRef& entry) { return entry.uuid == account.uuid; });
    if (known != stored.accounts.end()) {
        *known = account;
        return;
    }
    // A known account has returned above, so updating one leaves the active account alone.
    if (!stored.active_account) stored.active_account = account.uuid;
    stored.accounts.push_back(account);
}

}  // namespace daredove
