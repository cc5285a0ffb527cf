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

// Runs in every page before the page's own scripts. The message goes out as its JSON text (the
// channel carries no byte buffers: they arrive as empty objects). The reply of the message
// handler arrives as JSON text (parsed here, which keeps key order and is much faster than a
// structured value); a refusal arrives as an Error, whose bare message is what the caller gets.
constexpr const char* bridge_script = R"js(
(() => {
  const channel = window.webkit.messageHandlers.pistonveil;
  const asBytes = (value) => {
    if (value instanceof ArrayBuffer) return new Uint8Array(value);
    if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
    return null;
  };
  const messageOf = (error) => (error instanceof Error ? error.message : String(error));
  // The core keeps the match list of each scan answer under a number the page gives; a next scan
  // that sends back the very list it received names that number instead of copying the list
  // through the channel again. A list the core no longer holds is sent in full.
  const scanCommands = new Set(["first_scan_cmd", "next_scan_cmd", "wizard_first_scan_cmd", "wizard_next_scan_cmd"]);
  const keptLists = new WeakMap();
  let lastKept = 0;
  const listOf = (answer) => {
    if (Array.isArray(answer)) return answer;
    return answer !== null && typeof answer === "object" && Array.isArray(answer.matches) ? answer.matches : null;
  };
  async function post(message) {
    try {
      return await channel.postMessage(message);
    } catch (error) {
      throw messageOf(error);
    }
  }
  async function invoke(cmd, args = {}, options) {
    const name = String(cmd);
    let bytes;
    let kept;
    let keepAs;
    const write = (naming) => {
      try {
        if (bytes) return JSON.stringify({ cmd: name, bytes: Array.from(bytes) });
        if (!naming) return JSON.stringify({ cmd: name, args, keepMatchesAs: keepAs });
        const rest = { ...args, currentMatches: undefined };
        return JSON.stringify({ cmd: name, args: rest, keepMatchesAs: keepAs, currentMatchesKept: kept });
      } catch (error) {
        throw messageOf(error);
      }
    };
    try {
      bytes = asBytes(args);
      if (!bytes) {
        keepAs = scanCommands.has(name) ? ++lastKept : undefined;
        kept = args !== null && typeof args === "object" ? keptLists.get(args.currentMatches) : undefined;
      }
    } catch (error) {
      throw messageOf(error);
    }
    let answer;
    if (kept === undefined) {
      answer = await post(write(false));
    } else {
      try {
        answer = await post(write(true));
      } catch (error) {
        if (error !== KEPT_MATCHES_MISSING) throw error;
        keptLists.delete(args.currentMatches);
        answer = await post(write(false));
      }
    }
    const value = JSON.parse(answer);
    const list = keepAs === undefined ? null : listOf(value);
    if (list !== null) keptLists.set(list, keepAs);
    return value;
  }
  Object.defineProperty(window, "__PISTONVEIL__", {
    value: Object.freeze({ invoke }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
)js";

// Answers one message on the GTK main thread, whichever thread the answer comes from; the WebKit
// objects it holds are only touched, and released, there.
class WebKitReply final : public InvokeReply, public std::enable_shared_from_this<WebKitReply> {
public:
    WebKitReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}

    // A resolved answer's match list is kept in `lists` under `id` once the page has it.
    void keep_matches(std::shared_ptr<KeptMatchLists> lists, std::uint64_t id) {
        kept_ = std::move(lists);
        keep_as_ = id;
    }

    // The last owner may be a catalogue task's thread.
    ~WebKitReply() override {
        if (reply_ != nullptr) run_on_main([reply = reply_, context = context_] { release(reply, context); });
    }

    void resolve(std::string json) override { post(std::move(json), false); }
    void reject(std::string message) override { post(std::move(message), true); }

private:
    static void release(WebKitScriptMessageReply* reply, JSCContext* context) {
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
    }

    void post(std::string text, bool is_error) {
        if (answered_.exchange(true)) return;
        run_on_main([self = shared_from_this(), text = std::move(text), is_error]() mutable { self->deliver(text, is_error); });
    }

    void deliver(std::string& text, bool is_error) {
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
        const std::size_t size = text.size();
        if (kept_ != nullptr && !is_error) kept_->keep(keep_as_, std::move(text));
        std::string().swap(text);
        give_back_memory_after(size);
    }

    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
    std::atomic<bool> answered_{false};
    std::shared_ptr<KeptMatchLists> kept_;
    std::uint64_t keep_as_ = 0;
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
    if (!attach_kept_matches(*message, *bridge->kept)) {
        answer->reject(std::string(kept_matches_missing));
        return TRUE;
    }
    if (message->keep_matches_as) answer->keep_matches(bridge->kept, *message->keep_matches_as);
    log(LogLevel::Trace, "pistonveil::shell::ipc", fmt::format("invoke {}", message->name));
    handle_invoke(*bridge->handler, std::move(*message), std::move(answer));
    // The request's text and values are gone by now (a synchronous command's answer too).
    give_back_memory_after(size);
    return TRUE;
}

} // namespace

void install_bridge(WebKitUserContentManager* manager, WebKitWebView* view, const InvokeHandler* handler) {
    // The script names the core's refusal of a list it no longer keeps by the same text.
    std::string source = bridge_script;
    const std::string_view token = "KEPT_MATCHES_MISSING";
    source.replace(source.find(token), token.size(), fmt::format("\"{}\"", kept_matches_missing));
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler_name, nullptr);
    g_signal_connect_data(manager, "script-message-with-reply-received", G_CALLBACK(on_message),
                          new Bridge{view, handler}, [](gpointer data, GClosure*) { delete static_cast<Bridge*>(data); },
                          GConnectFlags{});
}

} // namespace pv::shell
