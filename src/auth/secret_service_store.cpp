#include "auth/secret_service_store.hpp"

#include <libsecret/secret.h>

#include <memory>
#include <string>

#include "auth/auth_services.hpp"
#include "lib/utf8.hpp"

namespace daredove {

namespace {

const SecretSchema* vault_schema() {
    static const SecretSchema schema = {
        "zo.dedidozoded.azoderar.Vault",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};

VaultFailure failure_of(GError* raw) {
    std::unique_ptr<GError, ErrorFree> error(raw);
    return keyring_failure(error.get());
}

bool keyring_is_absent(const GError& error) {
    if (error.domain == G_DBUS_ERROR) {
        return error.code == G_DBUS_ERROR_SERVICE_UNKNOWN ||
               error.code == G_DBUS_ERROR_NAME_HAS_NO_OWNER ||
               error.code == G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND ||
               error.code == G_DBUS_ERROR_FILE_NOT_FOUND;
    }
    // No session bus to reach the service through.
    return error.domain == G_IO_ERROR &&
           (error.code == G_IO_ERROR_NOT_FOUND || error.code == G_IO_ERROR_CONNECTION_REFUSED);
}

bool keyring_went_away(const GError& error) {
    if (error.domain == G_DBUS_ERROR) {
        return error.code == G_DBUS_ERROR_NO_REPLY || error.code == G_DBUS_ERROR_DISCONNECTED ||
               error.code == G_DBUS_ERROR_SPAWN_CHILD_EXITED;
    }
    return error.domain == G_IO_ERROR && error.code == G_IO_ERROR_CLOSED;
}

bool keyring_is_locked(const GError& error) {
    return (error.domain == SECRET_ERROR && error.code == SECRET_ERROR_IS_LOCKED) ||
           (error.domain == G_IO_ERROR && error.code == G_IO_ERROR_CANCELLED);
}

// Whether the error says that the daemon libsecret's connection was made with has gone (a
// keyring ended or replaced): its unique bus name has no owner any more, the bus itself went,
// or the new daemon, which libsecret's proxy follows, knows nothing of the old one's session.
// A call made again on another error does no harm: each call replaces, looks up or clears.
bool service_gone(const GError* error) {
    if (!error) return false;
    if (error->domain == G_DBUS_ERROR) {
        return error->code == G_DBUS_ERROR_SERVICE_UNKNOWN ||
               error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER ||
               error->code == G_DBUS_ERROR_DISCONNECTED || error->code == G_DBUS_ERROR_NO_REPLY;
    }
    // libsecret hands the daemon's own errors over as this code, their D-Bus name stripped:
    // the new daemon's "no such session" is one.
    return error->domain == G_IO_ERROR &&
           (error->code == G_IO_ERROR_CLOSED || error->code == G_IO_ERROR_DBUS_ERROR);
}

// Runs a libsecret call; when the Secret Service it was connected to has gone, the cached
// connection is dropped and the call made once more, over a new one to whoever owns the name
// now. `call` takes the error to fill and answers the result.
template <typename Call>
auto reconnecting(Call call) {
    GError* error = nullptr;
    auto result = call(&error);
    if (service_gone(error)) {
        g_error_free(error);
        error = nullptr;
        secret_service_disconnect();
        result = call(&error);
    }
    return std::pair(std::move(result), error);
}

// The service attribute: the identifier is a literal, so its view ends with a NUL.
const char* service_attribute() { return kVaultService.data(); }

}  // namespace

VaultFailure keyring_failure(const GError* error) {
    const std::string own = error && error->message ? error->message : "?";
    write_diagnostic_line("[auth] trousseau : " + own);
    if (error && keyring_is_absent(*error)) {
        return VaultFailure{
            "aucun trousseau de clés (Secret Service) ne répond sur cette session. Installe ou "
            "démarre GNOME Keyring ou KWallet, puis relance le launcher."};
    }
    if (error && keyring_went_away(*error)) {
        return VaultFailure{
            "le trousseau de clés s'est arrêté pendant l'opération. Réessaie ; s'il s'arrête "
            "encore, redémarre ta session."};
    }
    if (error && keyring_is_locked(*error)) {
        return VaultFailure{
            "le trousseau de clés est verrouillé. Déverrouille-le avec son mot de passe, puis "
            "réessaie."};
    }
    return VaultFailure{
        "le trousseau de clés a refusé l'opération. Réessaie ; si ça continue, redémarre ta "
        "session."};
}

void SecretServiceStore::prepare() {
    // A search for an entry that no name gives: it finds nothing, so it neither unlocks nor
    // prompts, but it has the bus start the keyring when it was not running and makes
    // libsecret's connection, which the first real call would otherwise wait for (some 20 ms
    // on a fresh session). Its failure is the first real call's to meet.
    (void)get_secret("");
}

std::expected<void, VaultFailure> SecretServiceStore::set_secret(std::string_view name,
                                                                 std::string_view bytes) {
    const std::string user(name);
    const std::string label = user + "." + std::string(kVaultService);
    std::unique_ptr<SecretValue, ValueUnref> value(secret_value_new(
        bytes.data(), static_cast<gssize>(bytes.size()), "application/octet-stream"));
    auto [stored, error] = reconnecting([&](GError** failed) {
        return secret_password_store_binary_sync(
            vault_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(), nullptr, failed,
            "service", service_attribute(), "user", user.c_str(), nullptr);
    });
    if (!stored) return std::unexpected(failure_of(error));
    return {};
}

std::expected<std::string, VaultFailure> SecretServiceStore::get_secret(std::string_view name) {
    const std::string user(name);
    auto [found, error] = reconnecting([&](GError** failed) {
        return std::unique_ptr<SecretValue, ValueUnref>(secret_password_lookup_binary_sync(
            vault_schema(), nullptr, failed, "service", service_attribute(), "user", user.c_str(),
            nullptr));
    });
    const std::unique_ptr<SecretValue, ValueUnref> value = std::move(found);
    if (error) return std::unexpected(failure_of(error));
    if (!value) return std::unexpected(VaultFailure::not_found());
    gsize length = 0;
    const gchar* data = secret_value_get(value.get(), &length);
    return std::string(data, length);
}

std::expected<std::string, VaultFailure> SecretServiceStore::get_password(std::string_view name) {
    auto bytes = get_secret(name);
    if (bytes && !is_valid_utf8(*bytes)) {
        return std::unexpected(VaultFailure{
            "une entrée du trousseau de clés n'est pas un texte valable : retire ce compte, puis "
            "reconnecte-toi."});
    }
    return bytes;
}

std::expected<void, VaultFailure> SecretServiceStore::delete_entry(std::string_view name) {
    const std::string user(name);
    auto [removed, error] = reconnecting([&](GError** failed) {
        return secret_password_clear_sync(vault_schema(), nullptr, failed, "service",
                                          service_attribute(), "user", user.c_str(), nullptr);
    });
    if (error) return std::unexpected(failure_of(error));
    if (!removed) return std::unexpected(VaultFailure::not_found());
    return {};
}

}  // namespace daredove
