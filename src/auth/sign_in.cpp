/*
 * Signs a player in through the browser with an authorization code and PKCE, then records the
 * account. `login` leads to `sign_in_once`, which has `interactive_login` open the authorize
 * address and wait on a loopback listener, where `judge_request` sorts stray requests from the
 * real redirect. A code is exchanged for a session while the browser still waits, so the page it
 * gets tells the final result. The account turn is taken only once a code has come, and stays held
 * until the store and the current session have been updated.
 */
#include "auth/sign_in.hpp"

#include <fmt/format.h>
#include <sodium.h>

#include <array>
#include <cstdlib>

#include <fmt/format.h>

#include "auth/login_chain.hpp"
#include "auth/redirect_listener.hpp"
#include "auth/wiping.hpp"
#include "crypto/base64.hpp"
#include "crypto/digest.hpp"
#include "lib/form.hpp"
#include "lib/propagate.hpp"
#include "lib/utf8.hpp"
#include "store/store_file_io.hpp"

namespace daredove {

namespace {

// A request head longer than this is refused whole: a cut one would carry a cut code.
constexpr std::size_t kRequestHeadLimit = 8192;

// N counts random bytes, not characters: 32 bytes give 43 characters, the shortest verifier PKCE
// allows, and 16 give 22. The base64url alphabet needs no escaping in an address.
template <std::size_t N>
std::string random_base64url() {
    // `sodium_init` may be called again and again: it answers 1 when the library is ready already,
    // so only a negative result is a failure.
    if (sodium_init() < 0) std::abort();  // no random source: nothing can run safely
    std::array<std::uint8_t, N> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    return base64url_encode_unpadded(bytes);
}

// The request target of the first line, when it is an address on this host.
std::optional<std::string> request_target(std::string_view request) {
    // "GET /?code=a&state=b HTTP/1.1" gives "/?code=a&state=b". Without a newline the whole text
    // counts as the first line.
    std::string_view line = request.substr(0, request.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    constexpr std::string_view blanks = " \t\r\f\v";
    const auto method_end = line.find_first_of(blanks);
    if (method_end == std::string_view::npos) return std::nullopt;
    const auto target_start = line.find_first_not_of(blanks, method_end);
    if (target_start == std::string_view::npos) return std::nullopt;
    std::string_view target = line.substr(target_start);
    target = target.substr(0, target.find_first_of(blanks));
    // "http://localhost" + the target must be an address of this host: a path or a query.
    if (target.front() != '/' && target.front() != '?') return std::nullopt;
    // Copied because `target` is a view into the caller's text, which may be a temporary.
    return std::string(target);
}

// Ignored keeps the listener waiting, Code goes on to the token exchange, and Failed ends the
// sign-in with the `error` of the redirect.
enum class RedirectKind { Ignored, Code, Failed };

struct Redirect {
    RedirectKind kind = RedirectKind::Ignored;
    std::string code;
    std::optional<AuthError> error;
    bool answered = false;  // the reply was written already
};

// What a redirect's error says: the first line of its description, else its code, else the
// text of an unreadable answer.
std::string redirect_refusal_text(const std::optional<std::string>& description,
                                  const std::string& code) {
    std::string text = first_line(description.value_or(""));
    if (text.empty()) text = first_line(code);
    return text.empty() ? std::string(kUnreadableAnswer) : text;
}

// Judges one request to the listener and answers it unless it is a code to exchange.
Redirect judge_request(RedirectConnection& connection, const std::string& target,
                       const std::string& state, SteadyTime until) {
    // The target is only a path or query; the host in front makes it a whole address for
    // `query_param`.
    const std::string url = "http://localhost" + target;
    const auto given_state = query_param(url, "state");
    const bool state_matches = given_state && *given_state == state;
    Redirect redirect;
    // Looked at before the code, so a request that carries both counts as a refusal.
    if (auto error = query_param(url, "error")) {
        connection.write_all(redirect_reply(false), until);
        redirect.answered = true;
        // The state shows that the redirect belongs to this attempt. With another one, such as
        // from a tab left over from an earlier try, the browser gets the failure page but the wait
        // goes on.
        if (!state_matches) return redirect;
        redirect.kind = RedirectKind::Failed;
        if (*error == "access_denied") {
            redirect.error = AuthError::cancelled();
        } else {
            redirect.error = AuthError::microsoft_refused(
                redirect_refusal_text(query_param(url, "error_description"), *error));
        }
        return redirect;
    }
    auto code = query_param(url, "code");
    // Neither an error nor a code: a browser asking for its favicon, for example. This comes
    // before the state check so that such requests get a plain "not found" instead of the failure
    // page.
    if (!code) {
        connection.write_all(kNotFoundReply, until);
        redirect.answered = true;
        return redirect;
    }
    if (!state_matches) {
        connection.write_all(redirect_reply(false), until);
        redirect.answered = true;
        return redirect;
    }
    // The state matches, so this is the awaited redirect, but it holds nothing to exchange;
    // waiting longer would not help.
    if (code->empty()) {
        connection.write_all(redirect_reply(false), until);
        redirect.answered = true;
        redirect.kind = RedirectKind::Failed;
        redirect.error = AuthError::invalid_response();
        return redirect;
    }
    // No reply is written here: `interactive_login` sends it once it knows whether the exchange
    // worked.
    redirect.kind = RedirectKind::Code;
    redirect.code = std::move(*code);
    return redirect;
}

}  // namespace

std::string redirect_reply(bool success) {
    const std::string page =
        std::string("<!doctype html><html lang=\"fr\"><meta charset=\"utf-8\"><title>Brisel "
                    "Daredove</title><body style=\"font-family:system-ui;background:#0b1410;"
                    "color:#e6efe9;display:grid;place-items:center;height:100vh;margin:0\"><p>") +
        (success ? "Connexion réussie. Tu peux fermer cet onglet et revenir sur le Brisel "
                   "Daredove."
                 : "La connexion a échoué. Reviens sur le Brisel Daredove pour réessayer.") +
        "</p></body></html>";
    // Content-Length counts bytes, as `page.size()` does: an "é" takes two in UTF-8. The status is
    // 200 for a failure too; only the page's text tells them apart.
    return fmt::format(
        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
        "{}\r\nConnection: close\r\n\r\n{}",
        page.size(), page);
}

// The challenge travels in the browser's address, while the verifier is sent only with the code.
// Microsoft hashes the verifier and compares, so both must come from the same attempt.
std::string pkce_challenge(std::string_view verifier) {
    return base64url_encode_unpadded(digest(DigestAlgorithm::Sha256, verifier));
}

std::string authorize_url(const Endpoints& endpoints, std::string_view redirect_uri,
                          std::string_view code_challenge, std::string_view state) {
    // `redirect_uri` and the scope must match what the token exchange sends later.
    // "select_account" has Microsoft offer the choice of account even when the browser is signed
    // in already.
    const FormPairs pairs = {
        {"client_id", endpoints.microsoft_client_id},
        {"response_type", "code"},
        {"redirect_uri", std::string(redirect_uri)},
        {"scope", std::string(kMicrosoftScope)},
        {"code_challenge", std::string(code_challenge)},
        {"code_challenge_method", "S256"},
        {"state", std::string(state)},
        {"prompt", "select_account"},
    };
    return endpoints.microsoft_login + "/consumers/oauth2/v2.0/authorize?" + form_encode(pairs);
}

// `turn` must come in unlocked: it is locked here once a code has arrived, so a player lingering
// in the browser does not hold up other account work. It is still locked on return after an
// exchange, successful or not, and the caller's scope releases it.
AuthResult<Session> interactive_login(const AuthServices& services, Opener& opener,
                                      std::unique_lock<AccountTurn>& turn) {
    const std::string verifier = random_base64url<32>();
    const std::string challenge = pkce_challenge(verifier);
    const std::string state = random_base64url<16>();

    // Bound before the browser opens, because the redirect address needs the port and the answer
    // needs someone listening.
    auto listener = DAREDOVE_TRY(RedirectListener::bind_loopback());
    const std::string redirect_uri = fmt::format("http://localhost:{}", listener.port());

    if (auto opened = opener.open_url(authorize_url(services.endpoints, redirect_uri, challenge,
                                                    state));
        !opened) {
        services.diagnostic("[auth] navigateur : " + opened.error());
        return fail(AuthError::internal(IoFailure::custom(std::string(kNoBrowserText))));
    }
    // One deadline for the whole wait: ignored requests do not extend it.
    const SteadyTime deadline =
        std::chrono::steady_clock::now() + services.timings.sign_in_deadline;

    for (;;) {
        auto received = DAREDOVE_TRY(listener.next_request(
            kRequestHeadLimit, services.timings.redirect_read, deadline, redirect_reply(false)));
        // An empty result means the deadline passed; a listener failure has already returned
        // through the macro above.
        if (!received) return fail(AuthError::timed_out());
        RedirectConnection& connection = received->connection;
        auto target = request_target(utf8_lossy(received->bytes));
        if (!target) continue;

        Redirect redirect = judge_request(connection, *target, state, deadline);
        if (redirect.kind == RedirectKind::Ignored) continue;
        if (redirect.kind == RedirectKind::Failed) return fail(*redirect.error);

        // The browser waits on this connection while the code becomes a session.
        turn.lock();
        // A lambda, so that a failed `DAREDOVE_TRY` leaves only the exchange and the browser still
        // gets its failure page below.
        auto session = [&]() -> AuthResult<Session> {
            auto tokens = DAREDOVE_TRY(exchange_microsoft_token(
                services, {{"client_id", services.endpoints.microsoft_client_id},
                           {"grant_type", "authorization_code"},
                           {"code", redirect.code},
                           {"redirect_uri", redirect_uri},
                           {"code_verifier", verifier},
                           {"scope", std::string(kMicrosoftScope)}}));
            // Neither token outlives the chain here: the vault has its own copy of the refresh
            // token once the chain has ended.
            const WipeAtExit wipe_access_token(tokens.access_token);
            const WipeAtExit wipe_refresh_token(tokens.refresh_token);
            return complete_minecraft_login(services, tokens);
        }();
        // The exchange may have used up the deadline, so the reply gets at least `redirect_read`
        // from now: with 1 s left and a `redirect_read` of 5 s, it has 5 s.
        const SteadyTime reply_until = std::max(
            deadline, std::chrono::steady_clock::now() + services.timings.redirect_read);
        connection.write_all(redirect_reply(session.has_value()), reply_until);
        return session;
    }
}

namespace {

std::expected<std::string, std::string> sign_in_once(const AuthServices& services, Opener& opener,
                                                     LiveStore& state, CurrentSession& current) {
    // Declared here, not in `interactive_login`, so that the turn also covers the store and
    // `current` updates below.
    std::unique_lock turn(current.account_turn(), std::defer_lock);
    auto session = interactive_login(services, opener, turn);
    if (!session) {
        services.diagnostic("[auth] échec de la connexion : " + session.error().message());
        return std::unexpected(session.error().message());
    }
    services.diagnostic(
        fmt::format("[auth] connecté : {} ({})", session->profile.name, session->profile.uuid));

    // Copied out under the store's lock, which the block releases before `current` is touched.
    std::optional<std::string> active;
    {
        auto stored = state.lock();
        upsert_account(*stored, account_ref_of(session->profile));
        active = stored->active_account;
        // A failed save returns from here, so `current` keeps its session.
        DAREDOVE_TRY_OR(stored.save(), store_save_error_text);
    }
    // The live session changes only when the store's active account is the one just signed in;
    // with no active account the comparison is false.
    if (active == session->profile.uuid) current.replace(*session);
    // The profile is moved from last, after the uses of `session` above.
    return profile_to_json(std::move(session->profile));
}

}  // namespace

std::expected<std::string, std::string> login(const AuthServices& services, Opener& opener,
                                              LiveStore& state, CurrentSession& current) {
    return current.sign_in_flight().run(
        [&] { return sign_in_once(services, opener, state, current); });
}

}  // namespace daredove
