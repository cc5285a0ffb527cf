// The page's bridge to the core: the script that defines window.__PISTONVEIL__ before any page
// script runs, and the message handler that answers its requests.
#pragma once

#include "shell/ipc.hpp"

#include <webkit2/webkit2.h>

#include <string_view>

namespace pv::shell {

// Injects the bridge into `manager` and answers its messages with `handler`, for pages of the
// own origin only; a page of any other origin has every command refused. `view` is the web view
// the manager belongs to; `handler` must outlive it.
void install_bridge(WebKitUserContentManager* manager, WebKitWebView* view, const InvokeHandler* handler);

} // namespace pv::shell
