/*
 * Implements the parts of the in-memory shell that need more than a flag. Tasks, page scripts and
 * the exit code are stored under one mutex; queued tasks run only when the test calls
 * run_pending(), on the test's thread.
 */
#include "fakes/fake_shell.hpp"

namespace daredove {

ShellResult<void> FakeWindow::close() {
    requests.push_back("close");
    // A prevented close still counts as a success and stays in `requests`, but the window remains
    // open.
    if (close_handler && close_handler() == CloseDecision::Prevent) return {};
    closed = true;
    visible = false;
    return {};
}

ShellResult<void> FakeOpener::open_url(std::string_view url) {
    // A refused URL is not added to `opened`.
    if (!opener_url_allowed(url)) return shell_fail("Not allowed to open url " + std::string(url));
    opened.emplace_back(url);
    return {};
}

ShellResult<void> FakeOpener::open_path(const std::filesystem::path& folder) {
    opened.push_back(folder.string());
    return {};
}

FakeShell::FakeShell() {
    events_.set_page_sink([this](std::string script) {
        std::lock_guard lock(mutex_);
        scripts_.push_back(std::move(script));
    });
}

Window* FakeShell::window(std::string_view label) {
    // A closed window is no longer found, though the object stays for the test to inspect.
    if (main_window && !main_window->closed && main_window->label() == label) {
        return main_window.get();
    }
    return nullptr;
}

ShellResult<void> FakeShell::create_tray(TraySpec spec) {
    if (tray_error) return shell_fail(*tray_error);
    tray = std::move(spec);
    return {};
}

bool FakeShell::request_exit(int code) {
    std::lock_guard lock(mutex_);
    exit_code = code;
    return true;
}

void FakeShell::run_on_main(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
}

void FakeShell::run_pending() {
    while (true) {
        std::function<void()> task;
        {
            std::lock_guard lock(mutex_);
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // Runs with the mutex released, because a task may itself call run_on_main() or
        // request_exit(), which lock it.
        task();
    }
}

std::vector<std::string> FakeShell::page_scripts() {
    std::lock_guard lock(mutex_);
    return scripts_;
}

}  // namespace daredove
