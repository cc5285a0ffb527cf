// The core's half of the page's bridge: the message handler "pistonveil" that answers the page's
// requests (the page's half, which defines window.__PISTONVEIL__, is frontend/src/bridge/).
#pragma once

#include "shell/ipc.hpp"

#include <webkit2/webkit2.h>

namespace pv::shell {

// Registers the message handler in `manager` and answers its messages with `handler`, for pages of
// the own origin only; a page of any other origin has every command refused. `view` is the web
// view the manager belongs to, whose every new page starts a new set of kept match lists;
// `handler` must outlive it.
void install_bridge(WebKitUserContentManager* manager, WebKitWebView* view, const InvokeHandler* handler);

} // namespace pv::shell
