/*
 * Sends messages into a Bridge as the page would and checks what comes back through the answer
 * sink. A call from outside the embedded page is refused; otherwise built-in plugin commands pass
 * the permission table and act on the fake shell, while other names go to the dispatcher set by
 * the test. The dispatcher returns true when it takes a call, which is then answered through the
 * call's answerer, at once or from another thread. Answers are JSON text, so error strings are
 * parsed before they are compared.
 */
#include "shell/bridge.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "fakes/fake_shell.hpp"

namespace daredove {
namespace {

// count tells a call that got no answer (0) from one answered twice (2), which ok and json alone
// could not show.
struct Answer {
    bool ok = false;
    std::string json;
    int count = 0;
};

class BridgeTest : public ::testing::Test {
  protected:
    BridgeTest()
        : bridge(shell, permissions, {"Brisel Daredove", "0.3.0", "zo.dedidozoded.azoderar"}) {}

    CallAnswerer::Sink sink(Answer& answer) {
        return [&answer](bool ok, std::string json) {
            answer.ok = ok;
            answer.json = std::move(json);
            ++answer.count;
        };
    }

    // The default origin is the embedded page in the main window; the third value, true, is what
    // marks the page as embedded. args is part of the message even when it is an empty object.
    Answer call(const std::string& command, const nlohmann::json& args,
                CallOrigin origin = {"main", "main", true}) {
        Answer answer;
        nlohmann::json message = {{"cmd", command}, {"args", args}};
        bridge.handle_message(message.dump(), origin, sink(answer));
        return answer;
    }

    FakeShell shell;
    PermissionTable permissions = PermissionTable::main_window();
    // The bridge comes last because it is built from the two members above it; as members are
    // destroyed in reverse, it also goes before them.
    Bridge bridge;
};

TEST_F(BridgeTest, LauncherCommandsGoToTheDispatcherWithTheirArguments) {
    std::string seen_args;
    bridge.set_dispatch([&](CommandCall& c) {
        // Returning false leaves the call untaken, and the bridge then answers not found itself;
        // true hands the duty to answer to whoever holds the answerer.
        if (c.name != "get_stored") return false;
        seen_args = *c.json_text();
        c.answerer.resolve("{\"onboarded\":false}");
        return true;
    });
    Answer answer = call("get_stored", {{"a", 1}});
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.json, "{\"onboarded\":false}");
    EXPECT_EQ(seen_args, "{\"a\":1}");
}

TEST_F(BridgeTest, UntakenCommandsAreNotFound) {
    bridge.set_dispatch([](CommandCall&) { return false; });
    // The name comes back in the error exactly as sent, capital and trailing space included.
    for (const std::string name : {"Get_stored", "get_stored ", "nothing"}) {
        Answer answer = call(name, nlohmann::json::object());
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(nlohmann::json::parse(answer.json), "Command " + name + " not found");
    }
}

TEST_F(BridgeTest, AnswersFromAnotherThreadReachThePageOnce) {
    std::thread worker;
    bridge.set_dispatch([&](CommandCall& c) {
        // The answerer is moved out of the call, so it outlives the dispatcher's return. The
        // reject is the first answer and settles the call; the resolve after it has no effect,
        // which a count of 1 shows.
        worker = std::thread([answerer = std::move(c.answerer)]() mutable {
            answerer.reject("Vérifie ta connexion Internet.");
            answerer.resolve("null");
        });
        return true;
    });
    Answer answer = call("get_catalogue", nlohmann::json::object());
    worker.join();
    EXPECT_EQ(answer.count, 1);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(nlohmann::json::parse(answer.json), "Vérifie ta connexion Internet.");
}

TEST_F(BridgeTest, ALostAnswererStillRejectsThePendingCall) {
    bridge.set_dispatch([](CommandCall& c) {
        // Taken with true but destroyed unanswered at the end of this scope. Its end rejects the
        // call; otherwise the page would wait for an answer that cannot come.
        CallAnswerer dropped = std::move(c.answerer);
        return true;
    });
    Answer answer = call("play", nlohmann::json::object());
    EXPECT_EQ(answer.count, 1);
    EXPECT_FALSE(answer.ok);
}

TEST_F(BridgeTest, RawBodiesCarryTheirBytesAndHeaders) {
    std::vector<std::uint8_t> seen;
    std::string filename;
    bridge.set_dispatch([&](CommandCall& c) {
        seen = *c.raw_body();
        // Header names are matched without regard to case: sent as X-Filename, asked for as
        // x-filename. The value stays percent-encoded, and json_text is null as the body is bytes
        // and not JSON.
        filename = *c.header("x-filename");
        EXPECT_EQ(c.json_text(), nullptr);
        c.answerer.resolve("null");
        return true;
    });
    Answer answer;
    bridge.handle_raw("add_personal_mod", {{"X-Filename", "mon%20mod%C3%A9.jar"}}, {1, 2, 3},
                      {"main", "main", true}, sink(answer));
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(seen, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(filename, "mon%20mod%C3%A9.jar");
}

TEST_F(BridgeTest, CallsFromOutsideTheEmbeddedPageAreRefused) {
    bool dispatched = false;
    bridge.set_dispatch([&](CommandCall& c) {
        dispatched = true;
        c.answerer.resolve("null");
        return true;
    });
    for (const std::string name : {"get_stored", "plugin:window|minimize"}) {
        Answer answer = call(name, {{"label", "main"}}, {"main", "main", false});
        EXPECT_FALSE(answer.ok) << name;
    }
    EXPECT_FALSE(dispatched);
    EXPECT_TRUE(shell.main_window->requests.empty());
}

TEST_F(BridgeTest, UngrantedBuiltInsAreRefusedAndChangeNothing) {
    for (const std::string name :
         {"plugin:window|show", "plugin:window|hide", "plugin:window|set_size",
          "plugin:opener|open_path", "plugin:updater|check", "plugin:autostart|enable"}) {
        Answer answer = call(name, {{"label", "main"}, {"path", "/"}});
        EXPECT_FALSE(answer.ok);
        // The refusal gives the full name, prefix included, while the argument errors further down
        // name just the part after the bar.
        EXPECT_EQ(nlohmann::json::parse(answer.json), "Command " + name + " not allowed by ACL");
    }
    EXPECT_TRUE(shell.main_window->requests.empty());
}

TEST_F(BridgeTest, GrantedWindowCommandsActOnTheWindow) {
    struct Case {
        std::string command;
        nlohmann::json args;
        std::string request;
        std::string answer;
    };
    const std::vector<Case> cases = {
        {"plugin:window|minimize", {{"label", "main"}}, "minimize", "null"},
        {"plugin:window|toggle_maximize", {{"label", "main"}}, "toggle_maximize", "null"},
        {"plugin:window|internal_toggle_maximize", {{"label", "main"}}, "toggle_maximize", "null"},
        {"plugin:window|start_dragging", {{"label", "main"}}, "start_dragging", "null"},
        {"plugin:window|close", {{"label", "main"}}, "close", "null"},
        {"plugin:webview|set_webview_zoom",
         {{"label", "main"}, {"value", 1.25}},
         "set_zoom",
         "null"},
    };
    for (const auto& c : cases) {
        // A new window for each case empties the request list, so exactly one request has to come
        // from this call.
        shell.main_window = std::make_unique<FakeWindow>("main");
        Answer answer = call(c.command, c.args);
        EXPECT_TRUE(answer.ok) << c.command << " " << answer.json;
        EXPECT_EQ(answer.json, c.answer);
        ASSERT_EQ(shell.main_window->requests.size(), 1u) << c.command;
        EXPECT_EQ(shell.main_window->requests[0], c.request);
    }
    // Reads the window of the last case, so the zoom case has to stay at the end of the list.
    EXPECT_DOUBLE_EQ(shell.main_window->zoom, 1.25);
}

TEST_F(BridgeTest, IsMaximizedFollowsTheWindow) {
    EXPECT_EQ(call("plugin:window|is_maximized", {{"label", "main"}}).json, "false");
    shell.main_window->maximized = true;
    EXPECT_EQ(call("plugin:window|is_maximized", {{"label", "main"}}).json, "true");
}

TEST_F(BridgeTest, BuiltInArgumentErrorsNameTheKey) {
    Answer missing = call("plugin:window|minimize", nlohmann::json::object());
    EXPECT_EQ(nlohmann::json::parse(missing.json),
              "invalid args `label` for command `minimize`: command minimize missing required key "
              "label");
    Answer raw;
    // A raw call has a body of bytes and so no keys at all. For a command that needs label the
    // error says that, while version, which needs no argument, refuses the body itself.
    bridge.handle_raw("plugin:window|minimize", {}, {1}, {"main", "main", true}, sink(raw));
    EXPECT_EQ(nlohmann::json::parse(raw.json),
              "invalid args `label` for command `minimize`: command minimize expected a value for "
              "key label but the IPC call used a bytes payload");
    Answer version;
    bridge.handle_raw("plugin:app|version", {}, {1}, {"main", "main", true}, sink(version));
    EXPECT_FALSE(version.ok);
    EXPECT_EQ(nlohmann::json::parse(version.json), "command version does not take a raw body");
}

TEST_F(BridgeTest, BuiltInArgumentsOfTheWrongTypeSayWhatTheyAre) {
    struct Case {
        std::string command;
        nlohmann::json args;
        std::string error;
    };
    // -1 is an integer but outside u64 and so an invalid value; 1.5, a string or null are an
    // invalid type. Numbers are not read out of strings: "3" is refused though it looks like one.
    const Case cases[] = {
        {"plugin:event|listen", {{"event", "a"}, {"handler", -1}},
         "invalid args `handler` for command `listen`: invalid value: integer `-1`, expected u64"},
        {"plugin:event|listen", {{"event", "a"}, {"handler", 1.5}},
         "invalid args `handler` for command `listen`: invalid type: floating point `1.5`, "
         "expected u64"},
        {"plugin:event|listen", {{"event", "a"}, {"handler", "3"}},
         "invalid args `handler` for command `listen`: invalid type: string \"3\", expected u64"},
        {"plugin:event|listen", {{"event", 3}, {"handler", 1}},
         "invalid args `event` for command `listen`: invalid type: integer `3`, expected a string"},
        {"plugin:event|unlisten", {{"event", "a"}, {"eventId", nullptr}},
         "invalid args `eventId` for command `unlisten`: invalid type: null, expected u64"},
        {"plugin:webview|set_webview_zoom", {{"label", "main"}, {"value", true}},
         "invalid args `value` for command `set_webview_zoom`: invalid type: boolean `true`, "
         "expected f64"},
    };
    for (const Case& c : cases) {
        Answer answer = call(c.command, c.args);
        EXPECT_FALSE(answer.ok) << c.error;
        EXPECT_EQ(nlohmann::json::parse(answer.json), c.error);
    }
}

TEST_F(BridgeTest, TheOpenerTakesOnlyWebMailAndPhoneAddresses) {
    struct Case {
        std::string url;
        bool opened;
    };
    // The scheme up to the colon decides. HTTPS//x has no colon and so no scheme; a bare path has
    // none either.
    for (const Case& c : std::vector<Case>{{"https://brisel.example/vote", true},
                                           {"http://brisel.example", true},
                                           {"mailto:aide@brisel.example", true},
                                           {"tel:+33100000000", true},
                                           {"file:///etc/passwd", false},
                                           {"/home/joueur", false},
                                           {"javascript:alert(1)", false},
                                           {"HTTPS//x", false}}) {
        Answer answer = call("plugin:opener|open_url", {{"url", c.url}});
        EXPECT_EQ(answer.ok, c.opened) << c.url;
    }
    EXPECT_EQ(shell.opener_state().opened.size(), 4u);
}

TEST_F(BridgeTest, PageListenersReceiveEventsUntilTheyUnlisten) {
    Answer listened =
        call("plugin:event|listen",
             {{"event", "game-exited"}, {"target", {{"kind", "Any"}}}, {"handler", 7}});
    ASSERT_TRUE(listened.ok);
    // Two numbers are in play: 7 is the handler the page chose and the first argument of deliver,
    // while id is given out by listen and is what unlisten wants as eventId.
    std::uint64_t id = std::stoull(listened.json);

    // The join makes sure the emit is over before the scripts are read. The payload is JSON text
    // and is put in unquoted: 1, not "1".
    std::thread([&] { shell.events().emit("game-exited", "1"); }).join();
    auto scripts = shell.page_scripts();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_NE(scripts[0].find(".deliver(7,{\"event\":\"game-exited\",\"id\":" + std::to_string(id) +
                              ",\"payload\":1})"),
              std::string::npos)
        << scripts[0];

    EXPECT_TRUE(call("plugin:event|unlisten", {{"event", "game-exited"}, {"eventId", id}}).ok);
    shell.events().emit("game-exited", "0");
    EXPECT_EQ(shell.page_scripts().size(), 1u);
}

TEST_F(BridgeTest, ListenRefusesOddEventNames) {
    Answer answer = call("plugin:event|listen", {{"event", "a b"}, {"handler", 1}});
    EXPECT_FALSE(answer.ok);
}

TEST_F(BridgeTest, AppQueriesAnswerTheIdentity) {
    EXPECT_EQ(call("plugin:app|version", nlohmann::json::object()).json, "\"0.3.0\"");
    EXPECT_EQ(call("plugin:app|name", nlohmann::json::object()).json, "\"Brisel Daredove\"");
}

TEST_F(BridgeTest, MalformedMessagesAreRejected) {
    // In turn: nothing to parse, an array in place of an object, no cmd, and a cmd that is not a
    // string. Each must be answered once, or the page's call would stay open.
    for (const std::string message : {"", "[]", "{\"args\":{}}", "{\"cmd\":3}"}) {
        Answer answer;
        bridge.handle_message(message, {"main", "main", true}, sink(answer));
        EXPECT_EQ(answer.count, 1) << message;
        EXPECT_FALSE(answer.ok);
    }
}

TEST_F(BridgeTest, MessagesAreReadStrictlyAndBounded) {
    std::vector<std::string> seen;
    bridge.set_dispatch([&](CommandCall& c) {
        seen.push_back(c.name + " " + *c.json_text());
        c.answerer.resolve("null");
        return true;
    });
    // Takes the message as raw text: call() builds it from a JSON object, which could hold neither
    // a repeated key nor a cut-off end.
    const auto send = [&](std::string_view message) {
        Answer answer;
        bridge.handle_message(message, {"main", "main", true}, sink(answer));
        return answer;
    };
    // A key given twice is refused, never "the last one wins".
    Answer twice = send(R"({"cmd":"get_stored","cmd":"clean_storage"})");
    EXPECT_FALSE(twice.ok);
    EXPECT_EQ(nlohmann::json::parse(twice.json), "invalid bridge message: duplicate field `cmd`");
    EXPECT_FALSE(send(R"({"cmd":"get_stored","args":{},"args":{"a":1}})").ok);
    // The first fault met is the one told, even when the message is cut short after it.
    EXPECT_EQ(nlohmann::json::parse(send(R"({"cmd":1,)").json),
              "invalid bridge message: invalid type: integer `1`, expected a string");
    EXPECT_TRUE(seen.empty());

    // The arguments reach the dispatcher as the page wrote them, however deep, without a
    // recursive walk on the way.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_TRUE(send(R"({"cmd":"save_settings","args":{"settings":{"x":)" + deep + "}}}").ok);
    ASSERT_EQ(seen.size(), 1u);
    // The text around deep is 33 bytes long and deep itself 200,000, so a size of 200,033 shows
    // that nothing was cut or added on the way.
    EXPECT_EQ(seen[0].size(),
              std::string("save_settings {\"settings\":{\"x\":}}").size() + deep.size());

    // A call of exactly the bound is taken; one byte more is refused before it is read.
    const std::string call = R"({"cmd":"get_stored"})";
    // Blanks after the closing brace are allowed in JSON, so the padding changes the size of the
    // message and not its meaning.
    const std::string at_bound = call + std::string(max_message_bytes - call.size(), ' ');
    ASSERT_EQ(at_bound.size(), max_message_bytes);
    EXPECT_TRUE(send(at_bound).ok);
    EXPECT_EQ(seen.size(), 2u);
    Answer large = send(at_bound + " ");
    EXPECT_EQ(nlohmann::json::parse(large.json), message_too_large_text());
    EXPECT_EQ(seen.size(), 2u);
    // Unread: past the bound, even a message that is not JSON at all gets the same answer.
    Answer garbage = send(std::string(max_message_bytes + 1, '{'));
    EXPECT_EQ(nlohmann::json::parse(garbage.json), message_too_large_text());
}

TEST_F(BridgeTest, AHugeUnknownNameIsNotSentBackWhole) {
    // é takes two bytes in UTF-8, so the kept part is 2 + 62 = 64 bytes of the name. With the
    // words around it and the three-byte ellipsis that makes 8 + 64 + 3 + 10 = 85 bytes, below the
    // 100 checked.
    const std::string name = "é" + std::string(5000, 'x');
    const std::string text = command_not_found_text(name);
    EXPECT_LT(text.size(), 100u);
    EXPECT_EQ(text, "Command é" + std::string(62, 'x') + "… not found");
    EXPECT_EQ(command_not_found_text("get_storedd"), "Command get_storedd not found");
}

}  // namespace
}  // namespace daredove
