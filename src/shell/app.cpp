/*
 * Creates and runs the program's single top-level GTK window, whose WebKit web view shows pages of
 * the own origin. Builder::build moves the context and handler into an App::State, starts GTK and
 * the optional logging, and makes the web context; App::run queues on_loop_ready, which opens the
 * window from the first configured window once the loop turns. The State is the user data of every
 * signal handler, so it must outlive the loop; its window and view pointers are cleared when the
 * window is destroyed and are checked by the callbacks that can come later. A WebDriver session
 * may open the window itself or swap its view.
 */
#include "shell/app.hpp"

#include "shell/bridge.hpp"
#include "shell/heap.hpp"
#include "shell/protocol.hpp"

#include <fmt/format.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace pv::shell {
namespace {

constexpr std::string_view target = "pistonveil::shell::window";

// Every leading slash is dropped so exactly one separates the origin from the path: a url of
// "//index.html" gives "{own_origin}/index.html", an empty one "{own_origin}/".
std::string entry_uri(const WindowConfig& window) {
    std::string_view url = window.url;
    while (!url.empty() && url.front() == '/') url.remove_prefix(1);
    return fmt::format("{}/{}", own_origin, url);
}

// Besides the own origin only about:blank passes; on_decide_policy refuses any other navigation.
bool may_navigate_to(std::string_view uri) { return is_own_origin(uri) || uri == "about:blank"; }

// Whether the machine has a GPU render node (/dev/dri/renderD*) for the web view to draw with.
bool has_render_node() {
    // The error_code form does not throw: a missing or unreadable /dev/dri gives an empty loop and
    // the answer false.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        if (entry.path().filename().string().starts_with("renderD")) return true;
    }
    return false;
}

// A page that ends again this soon after being reloaded for the same reason is not reloaded again.
constexpr auto reload_grace = std::chrono::seconds(30);

constexpr const char* page_lost_text =
    "The page of this window stopped working twice in a short time and was not reloaded.\n"
    "Close the window and start the program again.";
constexpr const char* page_lost_color = "#f4ede2";  // the page's own text colour

// The context menu of a web page (Back, Forward, Stop, Reload, …) has no place in an application's
// window; only an editable field keeps its menu (cut, copy, paste), without any page navigation.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit, gpointer) {
    // Returning TRUE keeps any menu from showing outside an editable field.
    if (!webkit_hit_test_result_context_is_editable(hit)) return TRUE;
    // The items are walked on a copy of the list because removing an entry changes the menu's own
    // list.
    GList* items = g_list_copy(webkit_context_menu_get_items(menu));
    for (GList* item = items; item != nullptr; item = item->next) {
        auto* entry = static_cast<WebKitContextMenuItem*>(item->data);
        switch (webkit_context_menu_item_get_stock_action(entry)) {
        case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
        case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
        case WEBKIT_CONTEXT_MENU_ACTION_STOP:
        case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
            webkit_context_menu_remove(menu, entry);
            break;
        default:
            break;
        }
    }
    g_list_free(items);
    // A menu left empty is suppressed (TRUE) rather than shown bare; otherwise FALSE lets WebKit
    // show what remains.
    return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

// Answers an alert or a confirmation with a dialog of the window's own, titled with the program's
// name (the web view's own shows the page's address); the page waits until it is answered.
void on_dialog_response(GtkDialog* dialog, gint response, gpointer data) {
    // The reference taken in on_script_dialog; closing and releasing the script dialog lets the
    // page go on.
    auto* script = static_cast<WebKitScriptDialog*>(data);
    if (webkit_script_dialog_get_dialog_type(script) == WEBKIT_SCRIPT_DIALOG_CONFIRM)
        webkit_script_dialog_confirm_set_confirmed(script, response == GTK_RESPONSE_OK);
    webkit_script_dialog_close(script);
    webkit_script_dialog_unref(script);
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

void apply_css(GtkWidget* widget, const std::string& rule) {
    GtkCssProvider* css = gtk_css_provider_new();
    // The length -1 reads the rule up to its terminating NUL.
    gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The style context keeps its own reference to the provider, so the local one can be dropped.
    g_object_unref(css);
}

void apply_background(GtkWidget* window, const GdkRGBA& color) {
    // The colour becomes CSS text such as "rgb(244,237,226)", which is freed once formatted.
    gchar* text = gdk_rgba_to_string(&color);
    apply_css(window, fmt::format("window {{ background-color: {}; }}", text));
    g_free(text);
}

} // namespace

// Everything the shell's callbacks share; it is handed to them as a raw pointer and lives in App
// for as long as the loop runs.
struct App::State {
    Context context;
    InvokeHandler handler;
    WebKitWebContext* web_context = nullptr;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    // Error text set when no window can be opened; run answers it after the loop ends.
    std::optional<std::string> failure;
    // When the page was last reloaded after its web process ended; unset until the first reload.
    std::optional<std::chrono::steady_clock::time_point> last_reload;

    // Needs a non-empty window list: open_window and make_web_context check it before anything
    // calls this.
    const WindowConfig& main_window() const { return context.windows.front(); }

    std::optional<GdkRGBA> background() const {
        GdkRGBA color;
        const std::string& text = main_window().background_color;
        // An empty or unparsable colour gives no value, so the default backgrounds are kept.
        if (text.empty() || !gdk_rgba_parse(&color, text.c_str())) return std::nullopt;
        return color;
    }

    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer) {
        switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            // FALSE leaves the allowed navigation to WebKit's default handling; a request without
            // an address is refused.
            if (uri != nullptr && may_navigate_to(uri)) return FALSE;
            // Links to other sites and dropped files would replace the application's page.
            log(LogLevel::Info, target, fmt::format("refused navigation to {}", uri == nullptr ? "" : uri));
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        // A link opening a new window or a window.open call is always ignored: the shell has one
        // window only.
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            webkit_policy_decision_ignore(decision);
            return TRUE;
        // Responses get WebKit's default decision.
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
            break;
        }
        return FALSE;
    }

    static void on_view_close(WebKitWebView* view, gpointer data) {
        auto* state = static_cast<State*>(data);
        // Raised when the page asks to close; a view already swapped out no longer matches and is
        // ignored.
        if (state->window != nullptr && state->view == view) gtk_widget_destroy(state->window);
    }

    // A web process that crashed, ran out of memory or was killed leaves the window empty: the page
    // is loaded once more in a new one. When that one ends too before long, the window shows a plain
    // message instead of reloading a page that does not stay up.
    static gboolean on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                              gpointer data) {
        auto* state = static_cast<State*>(data);
        log(LogLevel::Error, target, termination_text(reason));
        const auto now = std::chrono::steady_clock::now();
        // Traced: a first end at 0 s reloads and stores 0 s; another end at 20 s is within 30 s,
        // so the page is lost; at 45 s instead it is reloaded and 45 s stored. TRUE stops WebKit's
        // own handling.
        if (state->last_reload && now - *state->last_reload < reload_grace) {
            log(LogLevel::Error, target, "the page ended again soon after it was reloaded: it is not reloaded");
            // Not from inside the view's own signal: taking the view out of the window destroys it.
            g_idle_add(&State::on_page_lost, state);
            return TRUE;
        }
        state->last_reload = now;
        log(LogLevel::Info, target, "reloading the page");
        webkit_web_view_load_uri(view, entry_uri(state->main_window()).c_str());
        return TRUE;
    }

    // TERMINATED_BY_API and any other reason fall through to the general text.
    static const char* termination_text(WebKitWebProcessTerminationReason reason) {
        switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED:
            return "the web process crashed";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            return "the web process ran out of memory";
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
            break;
        }
        return "the web process was ended";
    }

    // Puts a plain text into the window in place of the web view.
    static gboolean on_page_lost(gpointer data) {
        auto* state = static_cast<State*>(data);
        // The window may have been destroyed, or the view taken out, before this idle call runs.
        if (state->window == nullptr || state->view == nullptr) return G_SOURCE_REMOVE;
        gtk_container_remove(GTK_CONTAINER(state->window), GTK_WIDGET(state->view));
        // Cleared so a later close signal of that view cannot match and on_page_lost cannot run
        // twice.
        state->view = nullptr;
        GtkWidget* label = gtk_label_new(page_lost_text);
        apply_css(label, fmt::format("label {{ color: {}; }}", page_lost_color));
        gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
        gtk_container_add(GTK_CONTAINER(state->window), label);
        gtk_widget_show(label);
        return G_SOURCE_REMOVE;
    }

    static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* script, gpointer data) {
        auto* state = static_cast<State*>(data);
        const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(script);
        // Prompts and other dialog types return FALSE so WebKit shows its own.
        if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
        GtkWidget* dialog = gtk_message_dialog_new(
            GTK_WINDOW(state->window), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
            type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
            type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_BUTTONS_OK : GTK_BUTTONS_OK_CANCEL, "%s",
            webkit_script_dialog_get_message(script));
        gtk_window_set_title(GTK_WINDOW(dialog), state->context.identity.product_name.c_str());
        // Enter answers OK.
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        // The extra reference keeps the script dialog alive until on_dialog_response closes and
        // releases it; TRUE tells WebKit the dialog is taken care of.
        g_signal_connect(dialog, "response", G_CALLBACK(on_dialog_response), webkit_script_dialog_ref(script));
        gtk_widget_show(dialog);
        return TRUE;
    }

    static void on_window_destroy(GtkWidget*, gpointer data) {
        auto* state = static_cast<State*>(data);
        state->window = nullptr;
        state->view = nullptr;
        // Ending the loop lets App::run return; the cleared pointers tell callbacks still queued
        // that no window is left.
        gtk_main_quit();
    }

    WebKitWebView* make_view(bool automated) {
        WebKitUserContentManager* manager = webkit_user_content_manager_new();
        WebKitSettings* settings = webkit_settings_new();
        // The web view keeps the settings and the content manager it is built with, which is why
        // both local references are dropped below.
        webkit_settings_set_enable_javascript(settings, !main_window().javascript_disabled);
        // Without a GPU the accelerated compositor runs on a software GL renderer that redraws the
        // whole window for every animation frame (about a core at rest); painting only the changed
        // areas on the CPU costs a fraction of that.
        if (!has_render_node()) {
            webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
            log(LogLevel::Info, target, "no GPU render node: the web view paints on the CPU");
        }
        // Whether the view is controlled by automation is given at construction.
        auto* created = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                                     "user-content-manager", manager, "settings", settings,
                                                     "is-controlled-by-automation", automated ? TRUE : FALSE, nullptr));
        g_object_unref(settings);
        // The handler lives in State, which outlives the view as install_bridge requires.
        install_bridge(manager, created, &handler);
        g_object_unref(manager);
        g_signal_connect(created, "decide-policy", G_CALLBACK(on_decide_policy), this);
        g_signal_connect(created, "close", G_CALLBACK(on_view_close), this);
        g_signal_connect(created, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
        // The context menu needs no state, so it gets no user data.
        g_signal_connect(created, "context-menu", G_CALLBACK(on_context_menu), nullptr);
        g_signal_connect(created, "script-dialog", G_CALLBACK(on_script_dialog), this);
        if (const auto color = background()) webkit_web_view_set_background_color(created, &*color);
        webkit_web_view_set_zoom_level(created, 1.0);
        // Loading starts before the caller puts the view into the window.
        webkit_web_view_load_uri(created, entry_uri(main_window()).c_str());
        return created;
    }

    // Puts `next` into the window in place of the current view, which is destroyed.
    void show_view(WebKitWebView* next) {
        // On the first call the window has no child yet; otherwise the old view is removed, and
        // with the window's only reference gone it is destroyed.
        if (GtkWidget* shown = gtk_bin_get_child(GTK_BIN(window))) gtk_container_remove(GTK_CONTAINER(window), shown);
        // Set before adding, so the close and lost-page callbacks compare against the new view.
        view = next;
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
        gtk_widget_show(GTK_WIDGET(view));
    }

    bool open_window(bool automated) {
        if (context.windows.empty()) {
            // on_loop_ready quits the loop on this failure, and run answers the text.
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
        // Only the given bounds are hinted and the missing side is open: only max_width 800 gives
        // a maximum of 800 by G_MAXINT.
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
        // The pixels are used only when their count fits: a 16×16 icon needs 1024 bytes, any other
        // length gives no icon. The pixbuf reads the bytes in place, so the icon's data must stay
        // unchanged while the window shows it.
        if (icon.width > 0 && icon.height > 0 && icon.rgba.size() == static_cast<std::size_t>(icon.width * icon.height * 4)) {
            GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                                                         icon.height, icon.width * 4, nullptr, nullptr);
            gtk_window_set_icon(gtk_window, pixbuf);
            g_object_unref(pixbuf);
        }
        if (const auto color = background()) apply_background(created, *color);
        // Stored before show_view, which adds the view to this window.
        window = created;
        g_signal_connect(created, "destroy", G_CALLBACK(on_window_destroy), this);
        show_view(make_view(automated));
        // Maximising and fullscreen are requested before the window is shown, which GTK applies
        // when it maps it.
        if (config.maximized) gtk_window_maximize(gtk_window);
        if (config.fullscreen) gtk_window_fullscreen(gtk_window);
        if (config.visible) gtk_widget_show(created);
        // Presenting also shows a window that visible left hidden.
        if (config.focus) gtk_window_present(gtk_window);
        log(LogLevel::Info, target, fmt::format("window {} opened", config.label));
        return true;
    }

    // A WebDriver session wants a web view that it controls: the window's view is swapped for one.
    static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
        auto* state = static_cast<State*>(data);
        if (state->window == nullptr) {
            // No window yet: it is opened with an automated view, or nullptr goes back with
            // failure set when no window is configured.
            if (!state->open_window(true)) return nullptr;
        } else {
            // The new view loads the entry page again; the old one is destroyed in show_view.
            state->show_view(state->make_view(true));
        }
        log(LogLevel::Info, target, "web view handed to an automation session");
        return state->view;
    }

    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
        auto* state = static_cast<State*>(data);
        WebKitApplicationInfo* info = webkit_application_info_new();
        // The session is told the program's product name.
        webkit_application_info_set_name(info, state->context.identity.product_name.c_str());
        webkit_automation_session_set_application_info(session, info);
        webkit_application_info_unref(info);
        g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), state);
    }

    static gboolean on_loop_ready(gpointer data) {
        auto* state = static_cast<State*>(data);
        // Runs once; a window already opened by an automation session is kept, and a failed
        // opening ends the loop.
        if (state->window == nullptr && !state->open_window(false)) gtk_main_quit();
        return G_SOURCE_REMOVE;
    }

    void make_web_context() {
        const Identity& identity = context.identity;
        WebKitWebsiteDataManager* data;
        // Only the first window's incognito flag decides; otherwise data and cache go under the
        // user folders named by the identifier.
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
        // The protocol gets a pointer to the context's files, which the State keeps alive.
        register_file_protocol(web_context, &context.files);
        // Automation is allowed in every build of the context; sessions announce themselves
        // through automation-started.
        webkit_web_context_set_automation_allowed(web_context, TRUE);
        g_signal_connect(web_context, "automation-started", G_CALLBACK(on_automation_started), this);
    }
};

Builder& Builder::plugin(LogFacility logging) {
    // A second call replaces the first facility.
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
    // Without a handler every command goes to one that returns false.
    state->handler = handler_ ? std::move(handler_) : InvokeHandler([](auto, auto, auto) { return false; });

    g_set_prgname(state->context.identity.package_name.c_str());
    g_set_application_name(state->context.identity.product_name.c_str());
    // Fails without a reachable display; the error names DISPLAY as found, or "(none set)".
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = g_getenv("DISPLAY");
        return Error{fmt::format("cannot open the display {}", display != nullptr ? display : "(none set)")};
    }
    if (logging_) {
        LogSettings& settings = logging_->settings();
        // Only blank settings are filled: a product named "X" logs to "X.log" in the identifier's
        // default folder.
        if (settings.folder.empty()) settings.folder = default_log_folder(state->context.identity.identifier);
        if (settings.file_name.empty()) settings.file_name = state->context.identity.product_name + ".log";
        auto started = logging_->start();
        // A logging failure stops the build before the web context is made.
        if (!started) return Error{started.error()};
        LogFacility::route_glib_messages();
    }
    state->make_web_context();
    return std::unique_ptr<App>(new App(std::move(state)));
}

App::App(std::unique_ptr<State> state) : state_(std::move(state)) {}

App::~App() = default;

Result<int> App::run() {
    // Queued so the window opens from inside the running loop.
    g_idle_add(&State::on_loop_ready, state_.get());
    gtk_main();
    if (state_->failure) return Error{*state_->failure};
    return 0;
}

} // namespace pv::shell
