/*
 * Runs the whole Microsoft sign-in against fake web services and a fake browser, and checks what
 * the player is told, what is logged and what is kept. login() opens the browser, waits on a
 * localhost listener for the redirect, trades its code through the token, Xbox, XSTS, Minecraft
 * login and profile steps, then fills the vault, the store and the current session. Tests bend a
 * link of that path through the fakes' reply slots or the browser's alter_redirect and before,
 * which must be set before login() starts. Once it has returned, browser.finish() hands over the
 * pages the listener sent.
 */
#include "auth/sign_in.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "auth_fixture.hpp"
#include "lib/form.hpp"

namespace daredove {
namespace {

using testing::FakeReply;

const std::string kSuccessSentence =
    "Connexion réussie. Tu peux fermer cet onglet et revenir sur le Brisel Daredove.";
const std::string kFailureSentence =
    "La connexion a échoué. Reviens sur le Brisel Daredove pour réessayer.";

// Both pages are sent with status 200, so only the sentence in the body tells success from
// failure.
bool shows(const testing::ListenerAnswer& answer, const std::string& sentence) {
    return answer.status() == 200 && answer.body().find(sentence) != std::string::npos;
}

class SignIn : public testing::AuthFixture {
  protected:
    std::expected<std::string, std::string> run() {
        return login(services(), browser, state, current);
    }
    // Covers the four places where a sign-in can leave a trace: the keyring, the account list in
    // memory, the store file and the current session. The file must not even have been created, so
    // this only suits a test that saved nothing beforehand.
    void expect_nothing_kept() {
        EXPECT_TRUE(secrets.entries().empty());
        EXPECT_TRUE(stored_snapshot(state).accounts.empty());
        EXPECT_FALSE(std::filesystem::exists(dir / "daredove.json"));
        EXPECT_FALSE(current.snapshot());
    }
};

TEST(RedirectReply, HasTheExactLengths) {
    EXPECT_NE(redirect_reply(true).find("Content-Length: 307\r\n"), std::string::npos);
    EXPECT_NE(redirect_reply(false).find("Content-Length: 299\r\n"), std::string::npos);
    const std::string reply = redirect_reply(true);
    // Checks the header against the body itself: the body starts 4 characters after the position
    // of the blank-line separator, and size() counts bytes, as Content-Length does, so an accented
    // letter in UTF-8 counts for two.
    EXPECT_EQ(reply.size() - reply.find("\r\n\r\n") - 4, 307u);
}

TEST(Pkce, ChallengeIsTheS256OfTheVerifier) {
    // RFC 7636, appendix B.
    EXPECT_EQ(pkce_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST_F(SignIn, AFullSignInKeepsTheAccountTheSessionAndTheRefreshToken) {
    auto answer = run();
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer,
              std::string(R"({"uuid":")") + testing::kFakeProfileUuid +
                  R"(","name":"Brisel","skin":{"url":"https://textures.test/texture/abc",)"
                  R"("model":"classic"},"capes":[]})");

    auto answers = browser.finish();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(shows(answers[0], kSuccessSentence)) << answers[0].raw;

    const std::string opened = browser.opened().at(0);
    const std::string redirect = "http://localhost:" + std::to_string(browser.listener_port());
    EXPECT_EQ(query_param(opened, "client_id"), endpoints.microsoft_client_id);
    // query_param gives the decoded value, so the redirect address is compared in plain form here.
    // The raw search further down pins its percent-encoding and the order of the first pairs, and
    // stops before the port, which is known only at run time.
    EXPECT_EQ(query_param(opened, "redirect_uri"), redirect);
    EXPECT_EQ(query_param(opened, "scope"), "XboxLive.signin offline_access");
    EXPECT_EQ(query_param(opened, "code_challenge_method"), "S256");
    // A SHA-256 digest has 32 bytes, and 256 bits at 6 per base64url character take 43 characters
    // without padding.
    EXPECT_EQ(query_param(opened, "code_challenge")->size(), 43u);
    EXPECT_EQ(query_param(opened, "state")->size(), 22u);
    EXPECT_NE(opened.find("?client_id=11111111-2222-3333-4444-555555555555&response_type=code&"
                          "redirect_uri=http%3A%2F%2Flocalhost%3A"),
              std::string::npos);
    EXPECT_NE(opened.find("&prompt=select_account"), std::string::npos);

    const Stored stored = stored_snapshot(state);
    ASSERT_EQ(stored.accounts.size(), 1u);
    EXPECT_EQ(stored.active_account, testing::kFakeProfileUuid);
    EXPECT_NE(store_file_text().find(testing::kFakeProfileUuid), std::string::npos);
    EXPECT_EQ(store_file_text().find("mc-access-token"), std::string::npos);

    const std::string uuid = testing::kFakeProfileUuid;
    auto session = vault.read_vault_secret("session:" + uuid);
    ASSERT_TRUE(session && *session);
    EXPECT_EQ(deserialize_session(**session)->minecraft_token, "mc-access-token");
    // The expiry is kept as a point in time, the fixture's clock plus 86400, so it can still be
    // compared with the clock after a restart.
    EXPECT_EQ(deserialize_session(**session)->expires_at, now + 86400);
    EXPECT_EQ(vault.read_vault_secret("refresh:" + uuid).value(), "ms-refresh-1");
    ASSERT_TRUE(current.snapshot());
    EXPECT_EQ(current.snapshot()->minecraft_token, "mc-access-token");
    EXPECT_EQ(lines, std::vector<std::string>{"[auth] connecté : Brisel (" + uuid + ")"});

    // The bodies the chain sent, in the services' own forms.
    for (const auto& request : fakes.server.requests()) {
        if (request.path == "/consumers/oauth2/v2.0/token") {
            EXPECT_EQ(request.body.find("client_id="), 0u);
            EXPECT_NE(request.body.find("&grant_type=authorization_code&code=M.code-1&redirect_uri="),
                      std::string::npos);
            EXPECT_NE(request.body.find("&scope=XboxLive.signin+offline_access"), std::string::npos);
        } else if (request.path == "/user/authenticate") {
            // The bodies are compared as whole text, so key order and the absence of spaces count.
            // They also show the chain: the Microsoft token goes in here behind "d=", and the Xbox
            // answer's token goes into the XSTS request below.
            EXPECT_EQ(request.body,
                      R"({"Properties":{"AuthMethod":"RPS","RpsTicket":"d=ms-access-1",)"
                      R"("SiteName":"user.auth.xboxlive.com"},)"
                      R"("RelyingParty":"http://auth.xboxlive.com",)"
                      R"("TokenType":"JWT"})");
        } else if (request.path == "/xsts/authorize") {
            EXPECT_EQ(request.body,
                      R"({"Properties":{"SandboxId":"RETAIL","UserTokens":["xbl-token"]},)"
                      R"("RelyingParty":"rp://api.minecraftservices.com/","TokenType":"JWT"})");
        }
    }
}

TEST_F(SignIn, AFurtherAccountIsKeptWithoutSwitchingToIt) {
    {
        // The inner block ends the lock before run(), because the sign-in has to take the state
        // itself to add its account.
        auto stored = state.lock();
        upsert_account(*stored, AccountRef{"first", "First", std::nullopt});
        ASSERT_TRUE(stored.save());
    }
    ASSERT_TRUE(run());
    const Stored stored = stored_snapshot(state);
    EXPECT_EQ(stored.accounts.size(), 2u);
    EXPECT_EQ(stored.active_account, "first");
    EXPECT_FALSE(current.snapshot());
}

struct FaultCase {
    const char* name;
    std::function<void(testing::FakeAuthServices&, testing::FakeBrowser&)> arrange;
    // Compared as a prefix of the answer, which lets a case leave the end of the sentence open, as
    // the stalled Xbox one does.
    std::string error;
    bool success_page = false;  // the browser had been told the sign-in worked
    // The one bound the case waits for, made short; the others stay out of a loaded machine's
    // reach.
    void (*bound)(AuthTimings&) = nullptr;
    // The service's own words that the player's sentence leaves out, logged before it.
    const char* service_line = nullptr;
};

// Where a hostile redirect sends the sign-in's requests.
constexpr const char* kElsewhere = "/elsewhere";

// xerr is pasted in as raw JSON, so the caller decides its type: 2148916233 is read as a code,
// while the same digits in quotes are not and come out as unknown code 0.
std::string xerr_body(const std::string& xerr) { return R"({"Identity":"0","XErr":)" + xerr + "}"; }

// The fake's profile with `count` capes: 5,000 make some 850 KB, within the answers' bound.
nlohmann::json profile_with_capes(const testing::FakeMinecraftServices& minecraft, int count) {
    nlohmann::json profile = minecraft.profile();
    for (int i = 0; i < count; ++i) {
        // Starting at 100000 keeps the number at six digits for 5,000 capes (up to 104999), so the
        // capes are of equal length: the texture name, for one, is 58 + 6 = 64 characters.
        const std::string number = std::to_string(100000 + i);
        profile["capes"].push_back(
            {{"id", "cape-" + number + "-0000-0000-0000-000000000000"},
             {"state", "INACTIVE"},
             {"url", "http://textures.minecraft.net/texture/" + std::string(58, 'c') + number},
             {"alias", "Cape " + number}});
    }
    return profile;
}

std::vector<FaultCase> fault_cases() {
    auto xsts_refusal = [](std::string xerr) {
        // The code is captured by value because the returned function is stored in a case and
        // called after xsts_refusal has returned.
        return [xerr](testing::FakeAuthServices& f, testing::FakeBrowser&) {
            f.xsts.reply.set(FakeReply{401, xerr_body(xerr)});
        };
    };
    std::vector<FaultCase> cases = {
        {"cancelled", [](auto& f, auto&) { f.microsoft.authorize_error = "access_denied"; },
         "Connexion annulée."},
        {"refused at authorize",
         [](auto& f, auto&) {
             f.microsoft.authorize_error = "server_error";
             f.microsoft.authorize_error_description = "Le service est en panne";
         },
         "Microsoft a refusé la connexion : Le service est en panne"},
        {"empty code",
         [](auto&, auto& b) {
             b.alter_redirect = [](std::string target) {
                 // Skips the 5 characters of "code=" and removes 8, the length of the fake's code
                 // "M.code-1", so the redirect still has a code pair but with nothing in it.
                 return target.replace(target.find("code=") + 5, 8, "");
             };
         },
         "Réponse de connexion invalide."},
        {"token refused",
         [](auto&, auto& b) {
             b.alter_redirect = [](std::string target) {
                 // Only the first letter changes, "M.code-1" to "X.code-1": the listener accepts
                 // the redirect and the refusal comes from the token endpoint.
                 return target.replace(target.find("code=") + 5, 1, "X");
             };
         },
         "Microsoft a refusé la connexion : AADSTS70000: The provided grant is invalid."},
        {"token error page",
         [](auto& f, auto&) {
             f.microsoft.token_reply.set(FakeReply{500, "<html>oops</html>", "text/html"});
         },
         "Erreur réseau : 127.0.0.1 a répondu 500 (problème du serveur), réessaie plus tard", false,
         nullptr, "[auth] point de jeton Microsoft : HTTP 500 : réponse illisible"},
        {"token answer without refresh token",
         [](auto& f, auto&) {
             f.microsoft.token_reply.set(FakeReply{200, R"({"access_token":"a"})"});
         },
         "Erreur réseau : réponse inattendue de 127.0.0.1 : un portail Wi-Fi demande peut-être une "
         "connexion"},
        {"xbox without claims",
         [](auto& f, auto&) { f.xbox.reply.set(FakeReply{200, R"({"Token":"t"})"}); },
         "Échec à l'étape Xbox Live (HTTP 200)."},
        {"xbox 500", [](auto& f, auto&) { f.xbox.reply.set(FakeReply{500, ""}); },
         "Échec à l'étape Xbox Live (HTTP 500)."},
        {"xbox stalls",
         [](auto& f, auto&) {
             // The reply is held back 6 seconds while the case bounds a request at 3, so the
             // request gives up well before the answer arrives.
             f.xbox.reply.set(FakeReply{200, "{}", "application/json", std::chrono::seconds(6)});
         },
         "Erreur réseau : ", false,
         [](AuthTimings& t) { t.requests.total = std::chrono::seconds(3); }},
        {"xsts 429", [](auto& f, auto&) { f.xsts.reply.set(FakeReply{429, ""}); },
         "Trop de connexions à Minecraft en peu de temps, réessaie dans quelques minutes."},
        {"xsts without code", xsts_refusal("\"2148916233\""), "Erreur XSTS inconnue (XErr : 0)."},
        {"xsts unknown code", xsts_refusal("2148916228"),
         "Erreur XSTS inconnue (XErr : 2148916228)."},
        {"login 403",
         [](auto& f, auto&) { f.minecraft.login_reply.set(FakeReply{403, R"({"error":"x"})"}); },
         "Le launcher n'est pas autorisé par Mojang (login_with_xbox \u2192 403)."},
        {"login 429", [](auto& f, auto&) { f.minecraft.login_reply.set(FakeReply{429, ""}); },
         "Trop de connexions à Minecraft en peu de temps, réessaie dans quelques minutes."},
        {"login malformed",
         [](auto& f, auto&) { f.minecraft.login_reply.set(FakeReply{200, "{\"access_token\":"}); },
         "Erreur réseau : réponse inattendue de 127.0.0.1 : un portail Wi-Fi demande peut-être une "
         "connexion"},
        {"no game licence",
         [](auto& f, auto&) { f.minecraft.profile_reply.set(FakeReply{404, ""}); },
         "Ce compte Microsoft ne possède pas Minecraft: Java Edition."},
        {"profile 500",
         [](auto& f, auto&) { f.minecraft.profile_reply.set(FakeReply{500, ""}); },
         "Échec à l'étape profil Minecraft (HTTP 500)."},
        {"profile without id",
         [](auto& f, auto&) { f.minecraft.profile_reply.set(FakeReply{200, R"({"id":7,"name":"n"})"}); },
         "Échec à l'étape profil Minecraft (HTTP 200)."},
        {"profile past what the vault keeps",
         [](auto& f, auto&) { f.minecraft.set_profile(profile_with_capes(f.minecraft, 5000)); },
         "Échec à l'étape profil Minecraft (HTTP 200)."},
        {"only a wrong state",
         [](auto&, auto& b) {
             b.alter_redirect = [](std::string target) {
                 // A foreign state does not end the sign-in, so the only way out is the deadline,
                 // cut to one second below. The browser still gets the failure page.
                 return target.replace(target.find("state=") + 6, 1, "~");
             };
         },
         "La connexion a expiré, réessaie.", false,
         [](AuthTimings& t) { t.sign_in_deadline = std::chrono::milliseconds(1000); }},
    };
    const std::pair<const char*, const char*> xbox_codes[] = {
        {"2148916227", "Le compte Xbox est banni."},
        {"2148916229", "Le compte Xbox ne peut pas jouer dans ce pays."},
        {"2148916233",
         "Aucun compte Xbox associé à ce compte Microsoft. Le compte doit être configuré sur "
         "xbox.com."},
        {"2148916234", "Le compte n'a pas accepté les conditions d'utilisation Xbox."},
        {"2148916235", "Xbox Live n'est pas disponible dans ce pays."},
        {"2148916236", "Une vérification d'âge adulte est requise (Corée du Sud)."},
        {"2148916237", "Une vérification d'âge adulte est requise."},
        {"2148916238", "Compte enfant : doit être ajouté à une famille Xbox par un adulte."},
    };
    for (const auto& [code, text] : xbox_codes) cases.push_back({code, xsts_refusal(code), text});

    // Every answer of the chain is bounded, and no POST follows a redirect (it would carry the
    // code, the verifier or a token to another address).
    using Services = testing::FakeAuthServices;
    struct Step {
        const char* name;
        // A function rather than a reference, because the fakes that a case acts on are created
        // later, one set per case.
        testing::ReplySlot& (*slot)(Services&);
        // Null for a step that gets no redirect case, here the profile. A redirected token request
        // is reported as an unreadable refusal, the three others with their step and HTTP 307.
        const char* redirected;
    };
    const Step steps[] = {
        {"token", [](Services& f) -> testing::ReplySlot& { return f.microsoft.token_reply; },
         "Microsoft a refusé la connexion : réponse illisible"},
        {"xbox", [](Services& f) -> testing::ReplySlot& { return f.xbox.reply; },
         "Échec à l'étape Xbox Live (HTTP 307)."},
        {"xsts", [](Services& f) -> testing::ReplySlot& { return f.xsts.reply; },
         "Échec à l'étape XSTS (HTTP 307)."},
        {"login", [](Services& f) -> testing::ReplySlot& { return f.minecraft.login_reply; },
         "Échec à l'étape Minecraft (HTTP 307)."},
        {"profile", [](Services& f) -> testing::ReplySlot& { return f.minecraft.profile_reply; },
         nullptr},
    };
    for (const Step& step : steps) {
        cases.push_back({step.name,
                         [slot = step.slot](auto& f, auto&) {
                             // The body has no end, so the step has to stop reading at a bound.
                             // The five steps give five such cases, and the redirects add four.
                             FakeReply endless;
                             endless.endless = true;
                             slot(f).set(endless);
                         },
                         "Erreur réseau : réponse trop longue"});
        if (!step.redirected) continue;
        cases.push_back({step.name,
                         [slot = step.slot](auto& f, auto&) {
                             // 307 asks the client to repeat the same method and body at the new
                             // address, so a client that followed it would send the POST's secrets
                             // again.
                             FakeReply moved{307, ""};
                             moved.location = f.server.url(kElsewhere);
                             slot(f).set(moved);
                         },
                         step.redirected});
    }
    return cases;
}

TEST_F(SignIn, EachFaultGivesItsTextAndKeepsNothing) {
    for (const FaultCase& fault : fault_cases()) {
        SCOPED_TRACE(fault.name);
        // Starts again from the default bounds, so that a bound shortened for one case does not
        // carry over to the next.
        timings = testing::test_auth_timings();
        if (fault.bound) fault.bound(timings);
        testing::FakeAuthServices fresh;
        testing::FakeBrowser fresh_browser;
        // A followed redirect would find plausible tokens here and could let the chain go on; the
        // request count at the end of the loop is what shows that none came.
        fresh.server.on_post(kElsewhere, [](const httplib::Request&, httplib::Response& response) {
            response.set_content(R"({"access_token":"a","refresh_token":"r","Token":"t"})",
                                 "application/json");
        });
        // services() below takes the fixture's endpoints, so they have to point at this case's
        // fakes before it is called.
        endpoints = fresh.endpoints();
        fault.arrange(fresh, fresh_browser);
        lines.clear();
        auto answer = login(services(), fresh_browser, state, current);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().rfind(fault.error, 0), 0u) << answer.error();
        std::vector<std::string> logged;
        if (fault.service_line) logged.push_back(fault.service_line);
        logged.push_back("[auth] échec de la connexion : " + answer.error());
        EXPECT_EQ(lines, logged);
        auto answers = fresh_browser.finish();
        ASSERT_FALSE(answers.empty());
        EXPECT_TRUE(shows(answers.back(), kFailureSentence)) << answers.back().raw;
        expect_nothing_kept();
        EXPECT_EQ(fresh.server.request_count(kElsewhere), 0u);
    }
}

// What an error redirect says, on one line and never empty.
TEST_F(SignIn, ARedirectErrorGivesOneLineOfText) {
    struct Case {
        std::string query;  // the redirect's error pairs, before its state
        std::string text;
    };
    // In the first query + becomes a space and the text is cut at the encoded line break, which
    // drops the trace id. An empty or absent description falls back to the error's own code, and
    // when that is empty too, to a fixed text.
    const Case cases[] = {
        {"error=server_error&error_description=Le+service+est+en+panne%0D%0ATrace+ID%3A+7",
         "Le service est en panne"},
        {"error=server_error&error_description=", "server_error"},
        {"error=temporarily_unavailable", "temporarily_unavailable"},
        {"error=", "réponse illisible"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        testing::FakeBrowser fresh_browser;
        fresh_browser.alter_redirect = [query = c.query](std::string target) {
            // Keeps the target from "state=" on, so the error carries the sign-in's own state and
            // is taken as its answer.
            return "/?" + query + "&" + target.substr(target.find("state="));
        };
        lines.clear();
        auto answer = login(services(), fresh_browser, state, current);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), "Microsoft a refusé la connexion : " + c.text);
        EXPECT_EQ(lines, std::vector<std::string>{"[auth] échec de la connexion : " + answer.error()});
        EXPECT_TRUE(shows(fresh_browser.finish().at(0), kFailureSentence));
    }
    EXPECT_EQ(fakes.server.request_count("/consumers/oauth2/v2.0/token"), 0u);
}

// A redirect whose head comes in two segments is read whole; one whose head runs past the
// listener's bound is answered the failure page and does not count, so the sign-in goes on.
TEST_F(SignIn, TheRedirectIsReadToTheEndOfItsHeadWithinABound) {
    timings.sign_in_deadline = std::chrono::seconds(20);
    // The cut falls inside the code, after "M.c" of "M.code-1", so a listener that parsed the
    // first segment alone would send a truncated code.
    browser.split_redirect_at = 14;  // "GET /?code=M.c"
    browser.before = {"GET /?state={state}&code=" + std::string(16'000, 'A') +
                      " HTTP/1.1\r\nHost: localhost\r\n\r\n"};
    auto answer = run();
    ASSERT_TRUE(answer) << answer.error();
    auto answers = browser.finish();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(shows(answers[0], kFailureSentence)) << answers[0].raw;
    EXPECT_TRUE(shows(answers[1], kSuccessSentence)) << answers[1].raw;
    EXPECT_EQ(fakes.server.request_count("/consumers/oauth2/v2.0/token"), 1u);
}

TEST_F(SignIn, OnlyTheRedirectWithOurStateCounts) {
    // The site icon, a silent client, a foreign code and a foreign error come first.
    browser.before = {
        "GET /favicon.ico HTTP/1.1\r\nHost: localhost\r\n\r\n",
        "",
        "GET /?code=stolen&state=other HTTP/1.1\r\n\r\n",
        "GET /?error=access_denied&state=other HTTP/1.1\r\n\r\n",
        "GET /?error=access_denied HTTP/1.1\r\n\r\n",
        "GET\r\n\r\n",
    };
    auto answer = run();
    ASSERT_TRUE(answer) << answer.error();
    auto answers = browser.finish();
    // Six requests come before the real redirect. In order, the answers are a not-found reply for
    // the icon, nothing for the silent client, the failure page for the three without our state,
    // nothing for the malformed request line, then success.
    ASSERT_EQ(answers.size(), 7u);
    EXPECT_EQ(answers[0].raw, std::string(kNotFoundReply));
    EXPECT_EQ(answers[1].raw, "");
    for (int i : {2, 3, 4}) EXPECT_TRUE(shows(answers[i], kFailureSentence)) << i;
    EXPECT_EQ(answers[5].raw, "");
    EXPECT_TRUE(shows(answers[6], kSuccessSentence));
    EXPECT_EQ(fakes.server.request_count("/consumers/oauth2/v2.0/token"), 1u);
}

TEST_F(SignIn, ABrowserThatReachesLocalhostOverIpv6IsAnswered) {
    browser.over_ipv6 = true;
    auto answer = run();
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_TRUE(shows(browser.finish().at(0), kSuccessSentence));
}

TEST_F(SignIn, AnErrorCarryingACodeIsAnError) {
    // The redirect keeps its good code and state and gains an error. The error wins, and the code
    // is not sent.
    browser.alter_redirect = [](std::string target) { return target + "&error=access_denied"; };
    auto answer = run();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "Connexion annulée.");
    EXPECT_EQ(fakes.server.request_count("/consumers/oauth2/v2.0/token"), 0u);
}

TEST_F(SignIn, AnOpenerThatFailsEndsTheSignIn) {
    browser.refuse = "no browser";
    auto answer = run();
    ASSERT_FALSE(answer);
    // What to do, in French; the opener's own words go to the log.
    EXPECT_EQ(answer.error(),
              "Erreur interne : aucun navigateur ne s'est ouvert pour la connexion. Installe un "
              "navigateur web ou choisis-en un par défaut, puis réessaie.");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "[auth] navigateur : no browser"), lines.end());
    expect_nothing_kept();
}

TEST_F(SignIn, ASecondRequestWhileTheBrowserWaitsStartsNoSecondSignIn) {
    // hold() keeps the first sign-in unfinished until release(). The second thread starts only
    // once the browser has been opened, which settles which request is the first.
    browser.hold();
    std::expected<std::string, std::string> first, second;
    std::thread signing([&] { first = run(); });
    browser.wait_until_opened(1);
    std::thread again([&] { second = run(); });
    // The second request waits for the first (or, were it not made to, opens a browser too).
    while (current.sign_in_flight().waiting() == 0 && browser.opened().size() < 2) {
        std::this_thread::yield();
    }
    browser.release();
    signing.join();
    again.join();

    ASSERT_TRUE(first) << first.error();
    // Both callers get the same result from one browser opening and one code exchange. The results
    // are read after the joins because the threads write them.
    EXPECT_EQ(second, first);
    EXPECT_EQ(browser.opened().size(), 1u);
    EXPECT_EQ(fakes.server.request_count("/consumers/oauth2/v2.0/token"), 1u);
}

// A removal of the account asked for once the sign-in has kept its secrets, before it lists
// the account, runs after the sign-in: the sign-in cannot list again what the removal forgot.
TEST_F(SignIn, ARemovalDuringTheSignInOfTheSameAccountRunsAfterIt) {
    AuthServices signing = services();
    std::thread removing;
    CommandAnswer removed;
    // The sign-in says it is signed in once the vault holds the account, before the store does.
    signing.diagnostic = [&](const std::string& line) {
        // Starts the removal from inside login(), between the vault write and the store write, on
        // a thread of its own so that login() can go on. removing and removed are captured by
        // reference and outlive the call.
        if (line.rfind("[auth] connecté", 0) == 0) {
            removing = start_removal(testing::kFakeProfileUuid, removed);
        }
    };
    auto answer = login(signing, browser, state, current);
    // If the log line did not come, there is no thread to join. The join has to precede the
    // ASSERT: a failed one returns at once, and destroying a joinable std::thread ends the
    // program.
    if (removing.joinable()) removing.join();

    ASSERT_TRUE(answer) << answer.error();
    expect_only_account_removed(removed);
}

// Silent peers that stay connected do not hold the browser's redirect back: they are served
// together with it.
TEST_F(SignIn, IdlePeersOnTheListenerDoNotDelayTheRedirect) {
    timings.redirect_read = std::chrono::seconds(15);
    timings.sign_in_deadline = std::chrono::seconds(20);
    // Served one after the other, 40 silent peers at 15 seconds each would take 600 seconds, and
    // two alone would pass the 20-second deadline; the redirect gets through in time only if they
    // are served side by side.
    browser.idle_connections = 40;
    auto answer = run();
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_TRUE(shows(browser.finish().back(), kSuccessSentence));
}

TEST_F(SignIn, AStoreThatCannotBeSavedIsReportedAndTheVaultKeepsTheLogin) {
    // A directory with something in it stands at the store file's path, so the file can be neither
    // written there nor renamed into place.
    std::filesystem::create_directories(dir / "daredove.json" / "occupé");
    auto answer = run();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().rfind("Impossible d'enregistrer les réglages : ", 0), 0u);
    // The failed save keeps the session from becoming current, but the account stays listed in
    // memory and the vault keeps its secrets, since those were written first.
    EXPECT_FALSE(current.snapshot());
    EXPECT_EQ(stored_snapshot(state).accounts.size(), 1u);
    EXPECT_FALSE(secrets.entries().empty());
}

}  // namespace
}  // namespace daredove
