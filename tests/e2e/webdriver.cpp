/*
 * Turns each browser action into one HTTP exchange with a driver on the loopback interface. Every
 * command of a session goes through call(), which unwraps the answer's "value" and leaves the
 * reason for a failure in last_error_. start() opens the session and keeps its id; the script,
 * element and click requests put that id in their path, so they need a started session, while
 * wait_ready() needs none. The waiting methods are polling loops over these single requests.
 */
#include "e2e/webdriver.hpp"

#include <httplib.h>

#include <thread>

namespace daredove::testing {

namespace {

// The key under which the W3C protocol names an element.
constexpr const char* element_key = "element-6066-11e4-a52e-4f735466cecf";

}  // namespace

WebDriver::~WebDriver() { stop(); }

WebDriver::Json WebDriver::call(const std::string& method, const std::string& path,
                                const Json& body, std::chrono::seconds limit) {
    // A new client for each request, so the read limit of one call never carries over to the next.
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(std::chrono::seconds(5));
    client.set_read_timeout(limit);
    // GET and DELETE drop `body`; any other method name is sent as a POST.
    httplib::Result result = method == "GET"      ? client.Get(path)
                             : method == "DELETE" ? client.Delete(path)
                                                  : client.Post(path, body.dump(), "application/json");
    // No HTTP answer at all, as when the connection is refused or the read limit runs out.
    if (!result) {
        last_error_ = "the driver did not answer " + path;
        return Json();
    }
    // The false argument makes the parser return a discarded value instead of throwing on text
    // that is not JSON.
    Json answer = Json::parse(result->body, nullptr, false);
    if (answer.is_discarded() || !answer.is_object()) {
        last_error_ = "unreadable answer to " + path + ": " + result->body;
        return Json();
    }
    // Read before the status is looked at, because the protocol puts the error object of a failed
    // command under "value" too.
    Json value = answer.value("value", Json());
    if (result->status != 200) {
        last_error_ = path + ": " + (value.is_object() ? value.dump() : result->body);
        return Json();
    }
    // A success does not clear last_error_, which may still hold an earlier failure.
    return value;
}

bool WebDriver::wait_ready(std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        httplib::Client client("127.0.0.1", port_);
        client.set_connection_timeout(std::chrono::seconds(1));
        // Bypasses call(), so the refused connections of a driver still starting leave last_error_
        // alone.
        if (auto result = client.Get("/status"); result && result->status == 200) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

std::optional<std::string> WebDriver::start(const std::string& program,
                                            const std::vector<std::string>& arguments,
                                            const std::vector<TrustedCertificate>& certificates) {
    Json options = {{"binary", program}, {"args", arguments}};
    for (const TrustedCertificate& trusted : certificates) {
        // The first push_back turns the absent key into an array; with no certificates the key is
        // not sent.
        options["certificates"].push_back(
            {{"host", trusted.host}, {"certificateFile", trusted.certificate_file}});
    }
    Json capabilities = {{"alwaysMatch", {{"webkitgtk:browserOptions", options}}}};
    // Twice the default limit, since the driver launches the program within this request.
    Json value = call("POST", "/session", {{"capabilities", capabilities}},
                      std::chrono::seconds(120));
    if (!value.is_object() || !value.contains("sessionId")) return last_error_;
    session_ = value["sessionId"].get<std::string>();
    return std::nullopt;
}

void WebDriver::stop() {
    // Makes a second stop harmless: the destructor calls it again after an explicit one.
    if (session_.empty()) return;
    call("DELETE", "/session/" + session_, Json());
    session_.clear();
}

WebDriver::Json WebDriver::execute(const std::string& script, const Json& arguments) {
    return call("POST", "/session/" + session_ + "/execute/sync",
                {{"script", script}, {"args", arguments}});
}

WebDriver::Json WebDriver::execute_async(const std::string& script, const Json& arguments) {
    return call("POST", "/session/" + session_ + "/execute/async",
                {{"script", script}, {"args", arguments}});
}

std::optional<std::string> WebDriver::find(const std::string& xpath) {
    Json value = call("POST", "/session/" + session_ + "/element",
                      {{"using", "xpath"}, {"value", xpath}});
    // No match and a driver's error both give nullopt; last_error_ holds the difference.
    if (!value.is_object() || !value.contains(element_key)) return std::nullopt;
    return value[element_key].get<std::string>();
}

bool WebDriver::click(const std::string& element) {
    // A successful click answers null, as call() does on failure, so an error cleared here and
    // still empty afterwards is the sign of success.
    last_error_.clear();
    // An empty object, because a default Json would be sent as `null`.
    call("POST", "/session/" + session_ + "/element/" + element + "/click",
         Json::object());
    return last_error_.empty();
}

bool WebDriver::click_when_ready(const std::string& xpath, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        // The element is looked up again each round: a page that redraws leaves the old reference
        // stale, and a refused click is simply tried again.
        if (auto element = find(xpath)) {
            Json enabled = call("GET", "/session/" + session_ + "/element/" + *element +
                                           "/enabled", Json());
            if (enabled.is_boolean() && enabled.get<bool>()) {
                if (click(*element)) return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

bool WebDriver::wait_for_element(const std::string& xpath, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (find(xpath)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

std::string WebDriver::page_text() {
    Json value = execute("return document.body ? document.body.innerText : '';");
    // A failed call gives null and so an empty text, which lets a polling caller go on.
    return value.is_string() ? value.get<std::string>() : std::string();
}

bool WebDriver::wait_for_text(const std::string& text, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (page_text().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // One last look catches a text that came during the final sleep, and gives a zero limit one
    // reading.
    return page_text().find(text) != std::string::npos;
}

}  // namespace daredove::testing
