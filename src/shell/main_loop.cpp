#include "shell/main_loop.hpp"

#include <glib.h>

#include <utility>

namespace pv::shell {
namespace {

using Work = std::function<void()>;

gboolean run_queued(gpointer data) {
    (*static_cast<Work*>(data))();
    return G_SOURCE_REMOVE;
}

void delete_queued(gpointer data) { delete static_cast<Work*>(data); }

} // namespace

void run_on_main(std::function<void()> work) {
    if (g_main_context_is_owner(g_main_context_default())) {
        work();
        return;
    }
    run_on_main_later(std::move(work));
}

void run_on_main_later(std::function<void()> work) {
    // Not g_main_context_invoke: a thread without a context of its own would acquire the default
    // context whenever the loop is between iterations and run the work itself.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, run_queued, new Work(std::move(work)), delete_queued);
    g_source_attach(source, g_main_context_default());
    g_source_unref(source);
}

} // namespace pv::shell
