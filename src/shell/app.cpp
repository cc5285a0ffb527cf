#include "shell/app.hpp"

#include "shell/bridge.hpp"
#include "shell/heap.hpp"
#include "shell/protocol.hpp"

#include <fmt/format.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>

namespace pv::shell {
namespace {

constexpr std::string_view target = "pistonveil::shell::window";

std::string entry_uri(const WindowConfig& window) {
    std::string_view url = window.url;
    while (!url.empty() && url.front() == '/') url.remove_prefix(1);
    return fmt::format("{}/{}", own_origin, url);
}

bool may_navigate_to(std::string_view uri) { return is_own_origin(uri) || uri == "about:blank"; }

// Whether the machine has a GPU render node (/dev/dri/renderD*) for the web view to draw with.
bool has_render_node() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        if (entry.path().filename().string().starts_with("renderD")) return true;
    }
    return false;
}

} // namespace

struct App::State {
    Context context;
    InvokeHandler handler;
    WebKitWebContext* web_context = nullptr;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    std::optional<std::string> failure;

    const WindowConfig& main_window() const { return context.windows.front(); }

    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer) {
        switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            if (uri != nullptr && may_navigate_to(uri)) return FALSE;
            // Links to other sites and dropped files would replace the application's page.
            log(LogLevel::Info, target, fmt::format("refused navigation to {}", uri == nullptr ? "" : uri));
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            webkit_policy_decision_ignore(decision);
            return TRUE;
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
            break;
        }
        return FALSE;
    }

    static void on_view_close(WebKitWebView* view, gpointer data) {
        auto* state = static_cast<State*>(data);
        if (state->window != nullptr && state->view == view) gtk_widget_destroy(state->window);
    }

    static gboolean on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
        log(LogLevel::Error, target,
            reason == WEBKIT_WEB_PROCESS_CRASHED ? "the web process crashed" : "the web process was ended");
        return FALSE;
    }

    static void on_window_destroy(GtkWidget*, gpointer data) {
        auto* state = static_cast<State*>(data);
        state->window = nullptr;
        state->view = nullptr;
        gtk_main_quit();
    }

    WebKitWebView* make_view(bool automated) {
        WebKitUserContentManager* manager = webkit_user_content_manager_new();
        WebKitSettings* settings = webkit_settings_new();
        webkit_settings_set_enable_javascript(settings, !main_window().javascript_disabled);
        // Without a GPU the accelerated compositor runs on a software GL renderer that redraws the
        // whole window for every animation frame (about a core at rest); painting only the changed
        // areas on the CPU costs a fraction of that.
        if (!has_render_node()) {
            webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
            log(LogLevel::Info, target, "no GPU render node: the web view paints on the CPU");
        }
        auto* created = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                                     "user-content-manager", manager, "settings", settings,
                                                     "is-controlled-by-automation", automated ? TRUE : FALSE, nullptr));
        g_object_unref(settings);
        install_bridge(manager, created, &handler);
        g_object_unref(manager);
        g_signal_connect(created, "decide-policy", G_CALLBACK(on_decide_policy), this);
        g_signal_connect(created, "close", G_CALLBACK(on_view_close), this);
        g_signal_connect(created, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
        webkit_web_view_set_zoom_level(created, 1.0);
        webkit_web_view_load_uri(created, entry_uri(main_window()).c_str());
        return created;
    }

    // Puts `next` into the window in place of the current view, which is destroyed.
    void show_view(WebKitWebView* next) {
        if (view != nullptr) gtk_container_remove(GTK_CONTAINER(window), GTK_WIDGET(view));
        view = next;
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
        gtk_widget_show(GTK_WIDGET(view));
    }

    bool open_window(bool automated) {
        if (context.windows.empty()) {
            failure = "the configuration declares no window";
            return false;
        }
        const WindowConfig& config = main_window();
        GtkWidget* created = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWindow* gtk_window = GTK_WINDOW(created);
        gtk_window_set_title(gtk_window, config.title.c_str());
        gtk_window_set_default_size(gtk_window, config.width, config.height);
        GdkGeometry hints{};
        int mask = 0;
        if (config.min_width || config.min_height) {
            hints.min_width = config.min_width.value_or(0);
            hints.min_height = config.min_height.value_or(0);
            mask |= GDK_HINT_MIN_SIZE;
        }
        if (config.max_width || config.max_height) {
            hints.max_width = config.max_width.value_or(G_MAXINT);
            hints.max_height = config.max_height.value_or(G_MAXINT);
            mask |= GDK_HINT_MAX_SIZE;
        }
        if (mask != 0) gtk_window_set_geometry_hints(gtk_window, nullptr, &hints, static_cast<GdkWindowHints>(mask));
        gtk_window_set_position(gtk_window, config.center ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
        gtk_window_set_resizable(gtk_window, config.resizable);
        gtk_window_set_decorated(gtk_window, config.decorations);
        gtk_window_set_deletable(gtk_window, config.closable);
        gtk_window_set_keep_above(gtk_window, config.always_on_top);
        gtk_window_set_skip_taskbar_hint(gtk_window, config.skip_taskbar);
        const Icon& icon = context.default_window_icon;
        if (icon.width > 0 && icon.height > 0 && icon.rgba.size() == static_cast<std::size_t>(icon.width * icon.height * 4)) {
            GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                                         icon.height, icon.width * 4, nullptr, nullptr);
            gtk_window_set_icon(gtk_window, pixbuf);
            g_object_unref(pixbuf);
        }
        window = created;
        g_signal_connect(created, "destroy", G_CALLBACK(on_window_destroy), this);
        show_view(make_view(automated));
        if (config.maximized) gtk_window_maximize(gtk_window);
        if (config.fullscreen) gtk_window_fullscreen(gtk_window);
        if (config.visible) gtk_widget_show(created);
        if (config.focus) gtk_window_present(gtk_window);
        log(LogLevel::Info, target, fmt::format("window {} opened", config.label));
        return true;
    }

    // A WebDriver session wants a web view that it controls: the window's view is swapped for one.
    static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
        auto* state = static_cast<State*>(data);
        if (state->window == nullptr) {
            if (!state->open_window(true)) return nullptr;
        } else {
            state->show_view(state->make_view(true));
        }
        log(LogLevel::Info, target, "web view handed to an automation session");
        return state->view;
    }

    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
        auto* state = static_cast<State*>(data);
        WebKitApplicationInfo* info = webkit_application_info_new();
        webkit_application_info_set_name(info, state->context.identity.product_name.c_str());
        webkit_automation_session_set_application_info(session, info);
        webkit_application_info_unref(info);
        g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), state);
    }

    static gboolean on_loop_ready(gpointer data) {
        auto* state = static_cast<State*>(data);
        if (state->window == nullptr && !state->open_window(false)) gtk_main_quit();
        return G_SOURCE_REMOVE;
    }

    void make_web_context() {
        const Identity& identity = context.identity;
        WebKitWebsiteDataManager* data;
        if (!context.windows.empty() && main_window().incognito) {
            data = webkit_website_data_manager_new_ephemeral();
        } else {
            // Local storage is kept by origin under these folders: the scheme and host never change.
            const std::string data_dir = (user_data_home() / identity.identifier).string();
            const std::string cache_dir = (user_cache_home() / identity.identifier).string();
            data = webkit_website_data_manager_new("base-data-directory", data_dir.c_str(), "base-cache-directory",
                                                   cache_dir.c_str(), nullptr);
        }
        web_context = webkit_web_context_new_with_website_data_manager(data);
        g_object_unref(data);
        register_file_protocol(web_context, &context.files);
        webkit_web_context_set_automation_allowed(web_context, TRUE);
        g_signal_connect(web_context, "automation-started", G_CALLBACK(on_automation_started), this);
    }
};

Builder& Builder::plugin(LogFacility logging) {
    logging_ = std::move(logging);
    return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
    handler_ = std::move(handler);
    return *this;
}

Result<std::unique_ptr<App>> Builder::build(Context context) {
    keep_freed_message_memory();
    auto state = std::make_unique<App::State>();
    state->context = std::move(context);
    state->handler = handler_ ? std::move(handler_) : InvokeHandler([](auto, auto, auto) { return false; });

    g_set_prgname(state->context.identity.package_name.c_str());
    g_set_application_name(state->context.identity.product_name.c_str());
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = g_getenv("DISPLAY");
        return Error{fmt::format("cannot open the display {}", display != nullptr ? display : "(none set)")};
    }
    if (logging_) {
        LogSettings& settings = logging_->settings();
        if (settings.folder.empty()) settings.folder = default_log_folder(state->context.identity.identifier);
        if (settings.file_name.empty()) settings.file_name = state->context.identity.product_name + ".log";
        auto started = logging_->start();
        if (!started) return Error{started.error()};
        LogFacility::route_glib_messages();
    }
    state->make_web_context();
    return std::unique_ptr<App>(new App(std::move(state)));
}

App::App(std::unique_ptr<State> state) : state_(std::move(state)) {}

App::~App() = default;

Result<int> App::run() {
    g_idle_add(&State::on_loop_ready, state_.get());
    gtk_main();
    if (state_->failure) return Error{*state_->failure};
    return 0;
}

} // namespace pv::shell
