// The frameless main window with its web view: serves the embedded page under the custom
// scheme, carries the page's calls to the bridge and the events back, keeps navigation on the
// embedded page and refuses new windows.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "app/app_context.hpp"
#include "gtk/after_first_load.hpp"
#include "gtk/memory_give_back.hpp"
#include "gtk/window_icon.hpp"
#include "shell/assets.hpp"
#include "shell/bridge.hpp"
#include "shell/window.hpp"

namespace daredove {

// The page's origin under the custom scheme.
inline constexpr std::string_view page_scheme = "daredove";
inline constexpr std::string_view page_origin = "daredove://localhost";

class GtkMainWindow final : public Window {
public:
    GtkMainWindow(const WindowConfig& config, const AssetTable& assets, const IconImage* icon,
                  std::span<const std::uint8_t> bridge_script, Bridge& bridge, EventBus& events,
                  bool web_automation, std::function<void()> on_destroyed);
    ~GtkMainWindow() override;

    const std::string& label() const override { return label_; }
    ShellResult<void> show() override;
    ShellResult<void> hide() override;
    ShellResult<void> minimize() override;
    ShellResult<void> unminimize() override;
    ShellResult<void> set_focus() override;
    ShellResult<void> toggle_maximize() override;
    ShellResult<void> close() override;
    ShellResult<void> start_dragging() override;
    ShellResult<void> set_zoom(double factor) override;
    bool is_visible() const override;
    bool is_minimized() const override;
    bool is_maximized() const override;
    void set_close_handler(std::function<CloseDecision()> handler) override;

    // Runs a script in the page. Main thread.
    void run_script(const std::string& script);
    // Whether the web view shows the embedded page.
    bool on_embedded_page() const;
    // Runs `task` on the main thread once the page's first screen is on its way (AfterFirstLoad).
    void after_first_load(std::function<void()> task);

private:
    // The constructor's steps, in their order.
    void make_window(const WindowConfig& config);
    void make_web_context(bool web_automation);
    void make_content_manager(std::span<const std::uint8_t> bridge_script);
    void make_web_view(const WindowConfig& config, bool web_automation);
    void connect_signals();

    void make_message_context();
    CallOrigin origin() const;
    void serve_asset(WebKitURISchemeRequest* request, std::string path);

    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
    static gboolean on_script_message(WebKitUserContentManager* manager, JSCValue* value,
                                      WebKitScriptMessageReply* reply, gpointer self);
    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
    static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);
    static void on_destroy(GtkWidget* widget, gpointer self);
    static gboolean on_window_state(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
    static void on_size_allocate(GtkWidget* widget, GdkRectangle* allocation, gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session,
                                      gpointer self);

    std::string label_;
    const AssetTable& assets_;
    // The "Link" header of the page's document: its scripts and stylesheets asked for at once.
    std::string document_links_;
    Bridge& bridge_;
    EventBus& events_;
    std::function<void()> on_destroyed_;
    std::function<CloseDecision()> close_handler_;
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    WebKitWebContext* context_ = nullptr;
    WebKitUserContentManager* content_ = nullptr;
    GdkWindowState state_ = GdkWindowState(0);
    // Set when the document shown is replaced: the calls it made and that still wait are
    // dropped, and their requests abandoned. A new one for each document.
    std::shared_ptr<std::atomic<bool>> document_gone_ = std::make_shared<std::atomic<bool>>(false);
    // The memory of large answers handed back once they are delivered.
    std::shared_ptr<MemoryGiveBack> give_back_ = std::make_shared<MemoryGiveBack>();
    int last_width_ = 0;
    int last_height_ = 0;
    std::unique_ptr<WindowIcon> icon_;
    AfterFirstLoad after_first_load_;
};

}  // namespace daredove
