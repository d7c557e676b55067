// The program's wiring: the dispatcher with the platform services its bodies use (start with
// the system as an XDG autostart entry; packaged inside a Flatpak or Snap sandbox), the
// program's own service addresses and one HTTP client that every network body shares.
#pragma once

#include <memory>

#include "app/app_handle.hpp"
#include "auth/bounded_secret_store.hpp"
#include "auth/secret_service_store.hpp"
#include "auth/vault.hpp"
#include "commands/invoke_handler.hpp"
#include "lib/switches_in_save_order.hpp"
#include "net/dns_settings.hpp"
#include "net/endpoints.hpp"
#include "platform/sandbox.hpp"
#include "platform/start_with_system.hpp"

namespace daredove {

class ProgramWiring {
  public:
    // `program` is the launcher's own executable, started with "--minimized" at log-in. The
    // shipped program keeps the service addresses it was built with and the system's name
    // servers; `dns` is where the HTTP client and the server status look names up.
    explicit ProgramWiring(const std::filesystem::path& program,
                           Endpoints endpoints = production_endpoints(), DnsSettings dns = {});
    ProgramWiring(const ProgramWiring&) = delete;
    ProgramWiring& operator=(const ProgramWiring&) = delete;

    CommandServices& services() { return services_; }
    // Valid as long as this object lives.
    InvokeHandler invoke_handler() const { return make_invoke_handler(services_); }

  private:
    XdgAutostart autostart_;
    SandboxPackageIdentity identity_;
    SwitchesInSaveOrder settings_turns_;
    Endpoints endpoints_;
    HttpClient http_;
    // The accounts' secrets live in the desktop's Secret Service, nowhere else; each of its
    // calls answers within its bound.
    BoundedSecretStore secrets_{std::make_unique<SecretServiceStore>(), kSecretStoreCallBound};
    Vault vault_{secrets_};
    CommandServices services_;
};

}  // namespace daredove
