/*
 * Serves the program's own URI scheme from an embedded file table. register_file_protocol installs
 * on_request with the table as its user data and marks the scheme as secure and CORS-enabled. For
 * each request, on_request checks the address against the own origin, looks the path up in the
 * table, unpacks the stored file and replies with its bytes, status 200 and a content type chosen
 * from the file's path. At each failed step, refuse logs a warning and finishes the request with a
 * not-found error instead.
 */
#include "shell/protocol.hpp"

#include "shell/bridge.hpp"
#include "shell/log.hpp"

#include <fmt/format.h>
#include <libsoup/soup.h>

#include <string>
#include <vector>

namespace pv::shell {
namespace {

constexpr std::string_view target = "pistonveil::shell::protocol";

// Finishing with an error ends the request, so each caller returns right after calling this and
// never also sends a response.
void refuse(WebKitURISchemeRequest* request, const std::string& why) {
    log(LogLevel::Warn, target, why);
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, why.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
    const auto* files = static_cast<const FileTable*>(data);
    const std::string uri = webkit_uri_scheme_request_get_uri(request);
    // Addresses under the own origin pass, and so does the bare origin text itself; any other
    // address is refused before the table is consulted.
    if (!is_own_origin(uri) && uri != own_origin) {
        refuse(request, fmt::format("no file for {}", uri));
        return;
    }
    const char* raw_path = webkit_uri_scheme_request_get_path(request);
    // A request without a path is looked up as the empty string, so FileTable::lookup decides what
    // it maps to.
    const std::string path = raw_path != nullptr ? raw_path : "";
    const EmbeddedFile* file = files->lookup(path);
    if (file == nullptr) {
        refuse(request, fmt::format("no file for {}", uri));
        return;
    }
    // unpack yields no value when the stored bytes cannot be restored; that is reported as a
    // damaged file, not as a missing one.
    auto bytes = unpack(*file);
    if (!bytes) {
        refuse(request, fmt::format("the stored file {} is damaged", file->path));
        return;
    }
    log(LogLevel::Debug, target, fmt::format("{} answered with {}", path, file->path));

    // The unpacked vector moves to the heap and the GBytes owns it: the free function deletes it
    // when the last reference to the bytes goes, so the body outlives this function while WebKit
    // reads the stream.
    auto* owned = new std::vector<std::uint8_t>(std::move(*bytes));
    GBytes* body = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                              [](gpointer vector) { delete static_cast<std::vector<std::uint8_t>*>(vector); },
                                              owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
    const std::string type(content_type_for(file->path));
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    // fetch() sees only the HTTP header, not the content type above.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    // These release only the references taken in this function; the request keeps the response,
    // and the stream keeps the bytes, for as long as they are needed.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(body);
}

} // namespace

void register_file_protocol(WebKitWebContext* context, const FileTable* files) {
    // The table is passed as user data with no destroy function, so registering never frees it.
    webkit_web_context_register_uri_scheme(context, own_scheme, on_request, const_cast<FileTable*>(files), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, own_scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, own_scheme);
}

} // namespace pv::shell
