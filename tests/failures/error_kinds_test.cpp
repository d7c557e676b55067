// No kind of failure the back end answers ends in a component's English: every kind of the
// launcher's errors, of the accounts' and of the self-update's, made from what its components hand
// it, reads in French, while the components' own texts would be caught.
#include <curl/curl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cerrno>
#include <string>
#include <vector>

#include "auth/auth_error.hpp"
#include "auth/login_chain.hpp"
#include "auth/secret_service_store.hpp"
#include "auth/sign_in.hpp"
#include "failures/component_english.hpp"
#include "net/failure_text.hpp"
#include "store/store_file_io.hpp"
#include "update/update_texts.hpp"

namespace daredove {
namespace {

using testing::component_english_in;

TEST(ErrorKinds, TheCheckFindsTheComponentsEnglish) {
    for (const char* english : {
             "error decoding response body: expected value at line 1 column 1",
             "réponse illisible : expected value at line 1 column 1",
             "Could not fetch a valid release JSON from the remote",
             "`Download request failed with status: 500 Internal Server Error`",
             "The update is larger than the 536870912 bytes allowed",
             "invalid updater binary format",
             "The update download address `http://h/i` must use the `https` protocol.",
             "The name org.freedesktop.secrets was not provided by any .service files",
             "Message recipient disconnected from message bus without replying",
             "AADSTS70000: The provided value for the 'refresh_token' is not valid.",
             "Address already in use (os error 98)",
             "impossible d'ouvrir le navigateur (Operation not supported)",
             "Input/output error (os error 5)",
         }) {
        EXPECT_NE(component_english_in(english), "") << english;
    }
}

// The network's texts: every failure libcurl reports, with and without a host, and every status.
std::vector<std::string> network_texts() {
    std::vector<std::string> texts;
    // Starts at 1 because 0 is CURLE_OK, and stops before CURL_LAST, which marks the end of the
    // enumeration. New codes of a later libcurl are thus covered without a change here.
    for (int code = 1; code < CURL_LAST; ++code) {
        for (const char* host : {"api.modrinth.com", ""}) {
            // 0 stands for a failure without a system error number. With two hosts and three
            // numbers, each libcurl code gives six texts.
            for (long os_errno : {0, ECONNREFUSED, ENETUNREACH}) {
                const ExchangeFailure failure{static_cast<CURLcode>(code), os_errno, 503, host};
                texts.push_back(DaredoveError::network({network_failure_text(failure)}).message());
            }
        }
    }
    // 400 to 599, whether or not a status has a registered name: 200 texts.
    for (long status = 400; status < 600; ++status) {
        texts.push_back(status_failure_text("api.modrinth.com", status));
    }
    texts.push_back(unexpected_answer_text("api.modrinth.com"));
    texts.push_back(unexpected_answer_text(""));
    return texts;
}

// Every error number of the system, as a disk failure, a settings save and a start of Java.
std::vector<std::string> system_texts() {
    std::vector<std::string> texts;
    // Numbers 1 to 133, each read three ways, give 399 texts.
    for (int number = 1; number < 134; ++number) {
        const IoFailure failure = IoFailure::from_errno(number);
        texts.push_back(DaredoveError::io(failure).message());
        texts.push_back(DaredoveError::spawn(failure).message());
        ::testing::internal::CaptureStderr();
        // Stderr is captured around this call so that what it writes there stays out of the test's
        // output. The leading `::` is needed: inside this namespace a plain `testing` would find
        // daredove::testing, not GoogleTest.
        texts.push_back(store_save_error_text(DaredoveError::io(failure)));
        ::testing::internal::GetCapturedStderr();
    }
    return texts;
}

// The accounts' kinds, each with what its component gives it.
std::vector<std::string> account_texts() {
    std::vector<std::string> texts;
    // The refused refresh token is read both with an account name and with an empty one, as the
    // sentence has to hold without the name.
    for (AuthError error :
         {AuthError::cancelled(), AuthError::timed_out(), AuthError::invalid_response(),
          AuthError::microsoft_refused(spent_refresh_token_text("Brisel")),
          AuthError::microsoft_refused(spent_refresh_token_text("")),
          AuthError::microsoft_refused(std::string(kUnreadableAnswer)), AuthError::not_allowed(),
          AuthError::no_minecraft(), AuthError::rate_limited(),
          AuthError::http_status("Xbox Live", 500),
          AuthError::network({status_failure_text("login.live.com", 503)}),
          AuthError::internal(IoFailure::custom(std::string(kNoBrowserText)))}) {
        texts.push_back(error.message());
    }
    // A stored token that could add headers of its own.
    auto broken = with_bearer_token(HttpRequest{}, "token\r\nX-Other: 1");
    texts.push_back(broken ? std::string("(accepté)") : broken.error().message());
    // The codes pass 2147483647, the largest signed 32-bit value, hence the 64-bit type and the
    // ull suffixes.
    for (std::uint64_t xerr : {0ull, 2148916227ull, 2148916229ull, 2148916233ull, 2148916234ull,
                               2148916235ull, 2148916236ull, 2148916237ull, 2148916238ull}) {
        texts.push_back(AuthError::xsts(xsts_error_text(xerr, "xbox.com")).message());
    }
    // A GError code has a meaning only within its domain, so the two travel together.
    struct Fault {
        GQuark domain;
        int code;
    };
    // The domains are quarks obtained by a call at run time, so this table cannot be a
    // compile-time constant.
    const Fault faults[] = {
        {G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN}, {G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY},
        {G_DBUS_ERROR, G_DBUS_ERROR_DISCONNECTED},    {G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED},
        {G_IO_ERROR, G_IO_ERROR_NOT_FOUND},           {G_IO_ERROR, G_IO_ERROR_CANCELLED},
        {SECRET_ERROR, SECRET_ERROR_IS_LOCKED},       {SECRET_ERROR, SECRET_ERROR_PROTOCOL},
    };
    for (const Fault& fault : faults) {
        // The message is English on purpose: "The" is among the words searched for, so a
        // keyring_failure() that passed it on would fail the test.
        GError* error = g_error_new_literal(fault.domain, fault.code, "The keyring's own words");
        ::testing::internal::CaptureStderr();
        texts.push_back(AuthError::vault(keyring_failure(error)).message());
        ::testing::internal::GetCapturedStderr();
        // The player's text is built and stored by now; the error belongs to this loop and is
        // freed once per round.
        g_error_free(error);
    }
    return texts;
}

// The self-update's own texts after the command's sentence.
std::vector<std::string> update_texts() {
    // These openings are written out here, so the check reads whole sentences as the player would
    // see them.
    const std::string check = "Impossible de vérifier les mises à jour du launcher : ";
    const std::string download = "Téléchargement de la mise à jour impossible : ";
    // The size limit given below is 512 × 1024 × 1024 = 536870912 bytes, the figure in the English
    // sample of the first test.
    return {
        check + update_address_refused_text("http://h/latest.json"),
        check + std::string(kNoUpdateManifest),
        check + update_missing_for_system_text("linux-x86_64"),
        check + std::string(kUpdateEntryIncomplete),
        download + update_download_status_text("https://h/setup", 500),
        download + update_too_large_text(512ull * 1024 * 1024),
        "Installation de la mise à jour impossible : " + std::string(kUpdateNotAnInstaller),
        "Installation de la mise à jour impossible : " + std::string(kInstallerDidNotStart),
    };
}

TEST(ErrorKinds, NoKindOfFailureEndsInAComponentsEnglish) {
    std::size_t read = 0;
    // All four lists are built before the first text is checked.
    for (const auto& texts : {network_texts(), system_texts(), account_texts(), update_texts()}) {
        for (const std::string& text : texts) {
            EXPECT_EQ(component_english_in(text), "") << text;
            ++read;
        }
    }
    // Guards against lists that come out empty and pass unread. System, account, update and status
    // texts make 639 (399 + 30 + 8 + 202), so the libcurl codes must add at least 362: 61 codes at
    // six texts each.
    EXPECT_GT(read, 1000u);
}

}  // namespace
}  // namespace daredove
