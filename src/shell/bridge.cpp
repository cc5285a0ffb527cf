#include "shell/bridge.hpp"

#include "shell/heap.hpp"
#include "shell/log.hpp"
#include "shell/main_loop.hpp"

#include <fmt/format.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pv::shell {
namespace {

constexpr const char* handler_name = "pistonveil";

// Answers one message on the GTK main thread, whichever thread the answer comes from; the WebKit
// objects it holds are only touched, and released, there.
class WebKitReply final : public InvokeReply, public std::enable_shared_from_this<WebKitReply> {
public:
    WebKitReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}

    // A resolved scan answer's match list is kept at `place` in `lists`.
    void keep_matches(std::shared_ptr<KeptMatchLists> lists, KeptMatchLists::Place place) {
        lists_ = std::move(lists);
        place_ = place;
    }

    // The last owner may be a catalogue task's thread.
    ~WebKitReply() override {
        if (reply_ != nullptr) run_on_main([reply = reply_, context = context_] { release(reply, context); });
    }

    void resolve(std::string json) override { post(std::move(json), nullptr, false); }
    void resolve_matches(std::string json, MatchList matches) override {
        post(std::move(json), std::move(matches), false);
    }
    void reject(std::string message) override { post(std::move(message), nullptr, true); }

private:
    static void release(WebKitScriptMessageReply* reply, JSCContext* context) {
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
    }

    // Always from a later turn of the loop, once WebKit has let go of the request's value. Made
    // while that value was still held, the answer's value (in the same script context) set off
    // that context's collector too early to free the request's text, a block the size of the
    // request outside the C heap, and nothing made the context collect again afterwards.
    void post(std::string text, MatchList matches, bool is_error) {
        if (answered_.exchange(true)) return;
        run_on_main_later([self = shared_from_this(), text = std::move(text), matches = std::move(matches), is_error]() mutable {
            self->deliver(text, std::move(matches), is_error);
        });
    }

    void deliver(std::string& text, MatchList matches, bool is_error) {
        if (is_error) {
            webkit_script_message_reply_return_error_message(reply_, text.c_str());
        } else {
            GBytes* bytes = g_bytes_new_static(text.data(), text.size());
            JSCValue* value = jsc_value_new_string_from_bytes(context_, bytes);
            g_bytes_unref(bytes);
            webkit_script_message_reply_return_value(reply_, value);
            g_object_unref(value);
        }
        release(reply_, context_);
        reply_ = nullptr;
        context_ = nullptr;
        if (lists_ != nullptr) lists_->keep(place_, std::move(matches));
        const std::size_t size = text.size();
        std::string().swap(text);
        give_back_memory_after(size);
    }

    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
    std::atomic<bool> answered_{false};
    std::shared_ptr<KeptMatchLists> lists_;
    KeptMatchLists::Place place_{};
};

struct Bridge {
    WebKitWebView* view;
    const InvokeHandler* handler;
    std::shared_ptr<KeptMatchLists> kept = std::make_shared<KeptMatchLists>();
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    const auto* bridge = static_cast<const Bridge*>(data);
    auto answer = std::make_shared<WebKitReply>(reply, jsc_value_get_context(value));
    if (!jsc_value_is_string(value)) {
        answer->reject("malformed bridge message");
        return TRUE;
    }
    gsize size = 0;
    GBytes* text = jsc_value_to_string_as_bytes(value);
    const auto* chars = static_cast<const char*>(g_bytes_get_data(text, &size));
    auto message = parse_invoke_message(std::string_view(chars == nullptr ? "" : chars, size));
    g_bytes_unref(text);
    if (!message) {
        answer->reject(message.error());
        return TRUE;
    }
    const char* uri = webkit_web_view_get_uri(bridge->view);
    if (uri == nullptr || !is_own_origin(uri)) {
        log(LogLevel::Warn, "pistonveil::shell::ipc",
            fmt::format("refused command {} from {}", message->name, uri == nullptr ? "no page" : uri));
        answer->reject(fmt::format(foreign_origin_format, message->name));
        return TRUE;
    }
    // The number the answer is to be kept under names nothing from now on, whatever follows.
    if (message->keep_matches_as) answer->keep_matches(bridge->kept, bridge->kept->claim(*message->keep_matches_as));
    if (!attach_kept_matches(*message, *bridge->kept)) {
        answer->reject(std::string(kept_matches_missing));
        return TRUE;
    }
    log(LogLevel::Trace, "pistonveil::shell::ipc", fmt::format("invoke {}", message->name));
    handle_invoke(*bridge->handler, std::move(*message), std::move(answer));
    // The request's text and values are gone by now (a synchronous command's answer too).
    give_back_memory_after(size);
    return TRUE;
}

// A new document numbers its kept lists from the start again. Every message of the page before it
// reaches the core ahead of the commit (both come through the web process's one channel, the new
// document's first message after it), and an answer still on its way is kept for no page.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<Bridge*>(data)->kept->begin_load();
}

} // namespace

void install_bridge(WebKitUserContentManager* manager, WebKitWebView* view, const InvokeHandler* handler) {
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler_name, nullptr);
    auto* bridge = new Bridge{view, handler};
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), bridge);
    g_signal_connect_data(manager, "script-message-with-reply-received", G_CALLBACK(on_message), bridge,
                          [](gpointer data, GClosure*) { delete static_cast<Bridge*>(data); }, GConnectFlags{});
}

} // namespace pv::shell
