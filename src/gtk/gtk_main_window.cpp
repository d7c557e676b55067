#include "gtk/gtk_main_window.hpp"

#include <chrono>
#include <memory>
#include <string_view>
#include <vector>

#include "gtk/main_thread.hpp"
#include "gtk/memory_give_back.hpp"
#include "gtk/raw_call_read.hpp"
#include "gtk/resize_edges.hpp"
#include "gtk/scheme_response.hpp"
#include "gtk/wayland_return.hpp"
#include "shell/bridge_wire.hpp"
#include "shell/json_text.hpp"

namespace daredove {
namespace {

// The work that waits for the page's first load (AfterFirstLoad) waits this long after it, while
// the first screen is drawn, and this long at most, should the load never finish.
constexpr std::chrono::milliseconds first_screen_settle{1000};
constexpr std::chrono::milliseconds page_load_patience{3000};

// The file served for the page's root.
constexpr std::string_view page_document = "/index.html";

// The "Link" header of the page's document, read from the document once.
std::string document_links(const AssetTable& assets) {
    const auto document = assets.lookup(page_document);
    if (!document) return {};
    return page_preload_links(
        std::string_view(reinterpret_cast<const char*>(document->data()), document->size()));
}

}  // namespace

GtkMainWindow::GtkMainWindow(const WindowConfig& config, const AssetTable& assets,
                             const IconImage* icon, std::span<const std::uint8_t> bridge_script,
                             Bridge& bridge, EventBus& events, bool web_automation,
                             std::function<void()> on_destroyed)
    : label_(config.label),
      assets_(assets),
      document_links_(document_links(assets)),
      bridge_(bridge),
      events_(events),
      on_destroyed_(std::move(on_destroyed)),
      after_first_load_(first_screen_settle, page_load_patience) {
    make_window(config);
    make_web_context(web_automation);
    make_content_manager(bridge_script);
    make_web_view(config, web_automation);
    connect_signals();
    gtk_widget_show(GTK_WIDGET(view_));
    // With no frame of the window manager's, the window's own edges resize it.
    gtk_container_add(GTK_CONTAINER(window_),
                      config.resizable && !config.decorations
                          ? with_resize_edges(GTK_WINDOW(window_), GTK_WIDGET(view_))
                          : GTK_WIDGET(view_));

    std::string url = std::string(page_origin) + "/" + config.url;
    webkit_web_view_load_uri(view_, url.c_str());
    // The icon is decoded once the web process is on its way to the first screen, not before.
    if (icon) {
        icon_ = std::make_unique<WindowIcon>(window_, *icon);
        after_first_load([this] { icon_->hand_over(); });
    }
}

// The frameless top-level window, with the page's sizes and behaviour.
void GtkMainWindow::make_window(const WindowConfig& config) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(window_);
    gtk_window_set_title(window, config.title.c_str());
    gtk_window_set_default_size(window, config.width, config.height);
    GdkGeometry hints{};
    hints.min_width = config.min_width;
    hints.min_height = config.min_height;
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_decorated(window, config.decorations);
    gtk_window_set_resizable(window, config.resizable);
    gtk_window_set_deletable(window, config.closable);
    gtk_window_set_accept_focus(window, TRUE);
    gtk_window_set_focus_on_map(window, config.focus);
    if (config.centered) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
}

// The web context serving the page's own scheme, secure and CORS-enabled.
void GtkMainWindow::make_web_context(bool web_automation) {
    context_ = webkit_web_context_new();
    std::string scheme(page_scheme);
    webkit_web_context_register_uri_scheme(context_, scheme.c_str(), on_scheme_request, this,
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    if (web_automation) {
        webkit_web_context_set_automation_allowed(context_, TRUE);
        g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
    }
}

// The bridge script injected before the page's own, and the handler of its messages.
void GtkMainWindow::make_content_manager(std::span<const std::uint8_t> bridge_script) {
    content_ = webkit_user_content_manager_new();
    std::string script(reinterpret_cast<const char*>(bridge_script.data()), bridge_script.size());
    WebKitUserScript* user_script = webkit_user_script_new(
        script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_, user_script);
    webkit_user_script_unref(user_script);
    webkit_user_content_manager_register_script_message_handler_with_reply(content_, "daredove",
                                                                            nullptr);
    g_signal_connect(content_, "script-message-with-reply-received::daredove",
                     G_CALLBACK(on_script_message), this);
}

void GtkMainWindow::make_web_view(const WindowConfig& config, bool web_automation) {
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                         "user-content-manager", content_,
                                         "is-controlled-by-automation", web_automation, nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_enable_javascript(settings, config.javascript);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    // The page is drawn on the CPU: GL compositing of so small a page cost the web process about
    // 130 MiB and its first screen half a second more (WebGL, for the 3D preview, still works).
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

void GtkMainWindow::connect_signals() {
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
    g_signal_connect(window_, "size-allocate", G_CALLBACK(on_size_allocate), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
}

void GtkMainWindow::after_first_load(std::function<void()> task) {
    after_first_load_.add(std::move(task));
}

void GtkMainWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<GtkMainWindow*>(data);
    if (event == WEBKIT_LOAD_COMMITTED) {
        self->document_gone_->store(true);
        self->document_gone_ = std::make_shared<std::atomic<bool>>(false);
        self->make_message_context();
    }
    if (event == WEBKIT_LOAD_FINISHED) self->after_first_load_.page_loaded();
}

// WebKit turns each of the page's messages into a value of a JavaScript context that it makes,
// in this process, when a message finds none: about 10 ms during which the main loop serves
// none of the page's files. It is made (or found, which costs nothing) as each document starts
// instead, while the web process runs the bridge script. The call is deprecated without a
// replacement; it is still the way to that context.
void GtkMainWindow::make_message_context() {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    webkit_web_view_get_javascript_global_context(view_);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

// A WebDriver session drives the one web view there is: it gets the main window's view
// whenever it asks for a browsing context.
void GtkMainWindow::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                          gpointer self) {
    auto* window = static_cast<GtkMainWindow*>(self);
    g_signal_connect(session, "create-web-view",
                     G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) -> WebKitWebView* {
                         return static_cast<GtkMainWindow*>(data)->view_;
                     }),
                     window);
}

GtkMainWindow::~GtkMainWindow() {
    if (window_) {
        g_signal_handlers_disconnect_by_data(window_, this);
        gtk_widget_destroy(window_);
    }
    if (content_) g_object_unref(content_);
    if (context_) g_object_unref(context_);
}

bool GtkMainWindow::on_embedded_page() const {
    if (!view_) return false;
    const char* uri = webkit_web_view_get_uri(view_);
    std::string prefix = std::string(page_origin) + "/";
    return uri && std::string_view(uri).starts_with(prefix);
}

CallOrigin GtkMainWindow::origin() const {
    return CallOrigin{label_, label_, on_embedded_page(), document_gone_};
}

ShellResult<void> GtkMainWindow::show() {
    if (!window_) return shell_fail("la fenêtre est fermée");
    gtk_widget_show(window_);
    return {};
}

ShellResult<void> GtkMainWindow::hide() {
    if (!window_) return shell_fail("la fenêtre est fermée");
    gtk_widget_hide(window_);
    return {};
}

ShellResult<void> GtkMainWindow::minimize() {
    if (!window_) return shell_fail("la fenêtre est fermée");
    gtk_window_iconify(GTK_WINDOW(window_));
    return {};
}

ShellResult<void> GtkMainWindow::unminimize() {
    if (!window_) return shell_fail("la fenêtre est fermée");
    gtk_window_deiconify(GTK_WINDOW(window_));
    map_again_to_come_back(GTK_WINDOW(window_));
    return {};
}

ShellResult<void> GtkMainWindow::set_focus() {
    if (!window_) return shell_fail("la fenêtre est fermée");
    if (!gtk_widget_get_visible(window_)) return {};
    gtk_window_present(GTK_WINDOW(window_));
    return {};
}

ShellResult<void> GtkMainWindow::toggle_maximize() {
    if (!window_) return shell_fail("la fenêtre est fermée");
    if (gtk_window_is_maximized(GTK_WINDOW(window_))) {
        gtk_window_unmaximize(GTK_WINDOW(window_));
    } else {
        gtk_window_maximize(GTK_WINDOW(window_));
    }
    return {};
}

ShellResult<void> GtkMainWindow::close() {
    if (!window_) return shell_fail("la fenêtre est fermée");
    gtk_window_close(GTK_WINDOW(window_));
    return {};
}

ShellResult<void> GtkMainWindow::start_dragging() {
    if (!window_) return shell_fail("la fenêtre est fermée");
    GdkDisplay* display = gtk_widget_get_display(window_);
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return shell_fail("aucun pointeur");
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    // The page asks on its mousedown, which reaches us after the press: a press as short as a
    // touchpad's tap is over by now, and a move begun then would follow the pointer with no
    // button held until the next click.
    GdkWindow* surface = gtk_widget_get_window(window_);
    GdkModifierType held = GdkModifierType(0);
    if (surface) gdk_device_get_state(pointer, surface, nullptr, &held);
    if ((held & GDK_BUTTON1_MASK) == 0) return {};
    gtk_window_begin_move_drag(GTK_WINDOW(window_), 1, x, y, gtk_get_current_event_time());
    return {};
}

ShellResult<void> GtkMainWindow::set_zoom(double factor) {
    if (!window_) return shell_fail("la fenêtre est fermée");
    webkit_web_view_set_zoom_level(view_, factor);
    return {};
}

bool GtkMainWindow::is_visible() const { return window_ && gtk_widget_get_visible(window_); }

bool GtkMainWindow::is_minimized() const { return (state_ & GDK_WINDOW_STATE_ICONIFIED) != 0; }

bool GtkMainWindow::is_maximized() const {
    return window_ && gtk_window_is_maximized(GTK_WINDOW(window_));
}

void GtkMainWindow::set_close_handler(std::function<CloseDecision()> handler) {
    close_handler_ = std::move(handler);
}

void GtkMainWindow::run_script(const std::string& script) {
    if (!view_ || !on_embedded_page()) return;
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
}

void GtkMainWindow::serve_asset(WebKitURISchemeRequest* request, std::string path) {
    if (path.empty() || path == "/") path = page_document;
    auto bytes = assets_.lookup(path);
    if (!bytes) {
        finish_scheme_text(request, 404, "text/plain; charset=utf-8", "Introuvable");
        return;
    }
    auto* owned = new std::vector<std::uint8_t>(std::move(*bytes));
    GBytes* body = g_bytes_new_with_free_func(
        owned->data(), owned->size(),
        [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, owned);
    // The page's scripts are asked for as its document arrives, not once the bridge script,
    // which runs before the document is read, has run.
    finish_scheme_request(
        request, 200, asset_content_type(path), body,
        path == page_document ? std::string_view(document_links_) : std::string_view());
    g_bytes_unref(body);
}

void GtkMainWindow::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<GtkMainWindow*>(data);
    const char* raw_path = webkit_uri_scheme_request_get_path(request);
    std::string path = raw_path ? raw_path : "/";
    const char* method = webkit_uri_scheme_request_get_http_method(request);

    if (path.starts_with(raw_call_path_prefix)) {
        // Only the embedded page in this window may call commands.
        bool own_view = webkit_uri_scheme_request_get_web_view(request) == self->view_;
        if (!own_view || !self->on_embedded_page() || !method ||
            std::string_view(method) != "POST") {
            finish_scheme_text(request, 403, "application/json", json_string("forbidden"));
            return;
        }
        char* command = g_uri_unescape_string(path.c_str() + raw_call_path_prefix.size(), nullptr);
        std::string name = command ? command : "";
        g_free(command);
        read_raw_call(request, std::move(name), self->bridge_, self->origin());
        return;
    }
    char* decoded = g_uri_unescape_string(path.c_str(), nullptr);
    std::string asset_path = decoded ? decoded : path;
    g_free(decoded);
    self->serve_asset(request, std::move(asset_path));
}

gboolean GtkMainWindow::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                          WebKitScriptMessageReply* reply, gpointer data) {
    auto* self = static_cast<GtkMainWindow*>(data);
    // Only the reply is kept past this handler, and the answer travels as its error message's
    // text, which the bridge script decodes: no JS value or context is made or kept here. A
    // value would have to come from WebKit's own shared context (values of a context of ours
    // corrupt its heap), and keeping that context makes its teardown ours once WebKit drops it.
    webkit_script_message_reply_ref(reply);
    auto held_reply = released_on_main(reply, webkit_script_message_reply_unref);
    CallAnswerer::Sink sink = enveloped([held_reply,
                                         give_back = self->give_back_](std::string envelope) {
        post_to_main([held_reply, give_back, envelope = std::move(envelope)]() mutable {
            webkit_script_message_reply_return_error_message(held_reply.get(), envelope.c_str());
            const std::size_t bytes = envelope.size();
            envelope = std::string();
            MemoryGiveBack::after_answer(give_back, bytes);
        });
    });
    if (!jsc_value_is_string(value)) {
        CallAnswerer("", std::move(sink)).reject("invalid bridge message");
        return TRUE;
    }
    char* text = jsc_value_to_string(value);
    std::string message = text ? text : "";
    g_free(text);
    self->bridge_.handle_message(message, self->origin(), std::move(sink));
    return TRUE;
}

gboolean GtkMainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const char* uri = webkit_uri_request_get_uri(request);
        std::string prefix = std::string(page_origin) + "/";
        bool embedded = uri && (std::string_view(uri).starts_with(prefix) ||
                                std::string_view(uri) == page_origin);
        if (!embedded && uri && std::string_view(uri) != "about:blank") {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }
    return FALSE;
}

GtkWidget* GtkMainWindow::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;
}

gboolean GtkMainWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<GtkMainWindow*>(data);
    if (self->close_handler_ && self->close_handler_() == CloseDecision::Prevent) return TRUE;
    return FALSE;
}

void GtkMainWindow::on_destroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<GtkMainWindow*>(data);
    self->window_ = nullptr;
    self->view_ = nullptr;
    if (self->on_destroyed_) self->on_destroyed_();
}

gboolean GtkMainWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    static_cast<GtkMainWindow*>(data)->state_ = event->new_window_state;
    return FALSE;
}

void GtkMainWindow::on_size_allocate(GtkWidget*, GdkRectangle* allocation, gpointer data) {
    auto* self = static_cast<GtkMainWindow*>(data);
    if (allocation->width == self->last_width_ && allocation->height == self->last_height_) return;
    self->last_width_ = allocation->width;
    self->last_height_ = allocation->height;
    self->events_.emit("window-resized", "{\"width\":" + std::to_string(allocation->width) +
                                             ",\"height\":" + std::to_string(allocation->height) +
                                             "}");
}

}  // namespace daredove
