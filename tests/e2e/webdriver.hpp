// A small W3C WebDriver client for the end-to-end test: one session of WebKitWebDriver driving
// the launcher's web view, with the few calls a player's actions need.
#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace daredove::testing {

class WebDriver {
public:
    using Json = nlohmann::json;

    // A driver listening on 127.0.0.1:`port`.
    explicit WebDriver(int port) : port_(port) {}
    ~WebDriver();
    WebDriver(const WebDriver&) = delete;
    WebDriver& operator=(const WebDriver&) = delete;

    // Waits until the driver answers its status call.
    bool wait_ready(std::chrono::milliseconds limit) const;
    // A certificate the web view accepts for one host, as a test's own TLS server presents it.
    struct TrustedCertificate {
        std::string host;
        std::string certificate_file;
    };

    // Starts the browser program with its arguments and attaches to its web view. The text of
    // the driver's error when it fails.
    std::optional<std::string> start(const std::string& program,
                                     const std::vector<std::string>& arguments,
                                     const std::vector<TrustedCertificate>& certificates = {});
    // Ends the session; the driver then ends the program.
    void stop();
    bool started() const { return !session_.empty(); }

    // Runs a script in the page and answers its value (`return ...;`); an asynchronous one gets
    // its callback as the last argument.
    Json execute(const std::string& script, const Json& arguments = Json::array());
    Json execute_async(const std::string& script, const Json& arguments = Json::array());
    // The first element an XPath finds, as the driver names it.
    std::optional<std::string> find(const std::string& xpath);
    bool click(const std::string& element);
    // Clicks the first element the XPath finds, waiting until it is there and enabled.
    bool click_when_ready(const std::string& xpath, std::chrono::milliseconds limit);
    // Waits until the XPath finds an element.
    bool wait_for_element(const std::string& xpath, std::chrono::milliseconds limit);
    // The page's visible text.
    std::string page_text();
    // Waits until the page's visible text holds `text`.
    bool wait_for_text(const std::string& text, std::chrono::milliseconds limit);
    // The last error the driver answered, for failure messages.
    const std::string& last_error() const { return last_error_; }

private:
    Json call(const std::string& method, const std::string& path, const Json& body,
              std::chrono::seconds limit = std::chrono::seconds(60));

    int port_;
    std::string session_;
    std::string last_error_;
};

}  // namespace daredove::testing
