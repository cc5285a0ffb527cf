#include "shell/ipc.hpp"

#include <fmt/format.h>

namespace pv::shell {

bool is_own_origin(std::string_view uri) {
    return uri.size() > own_origin.size() && uri.substr(0, own_origin.size()) == own_origin &&
           uri[own_origin.size()] == '/';
}

InvokeBody InvokeBody::from_json(nlohmann::json value) {
    InvokeBody body;
    body.value_ = std::move(value);
    return body;
}

InvokeBody InvokeBody::from_bytes(std::vector<std::uint8_t> payload) {
    InvokeBody body;
    body.value_ = nullptr;
    body.bytes_ = std::move(payload);
    body.is_bytes_ = true;
    return body;
}

const nlohmann::json* InvokeBody::find(std::string_view key) const {
    if (is_bytes_ || !value_.is_object()) return nullptr;
    const auto it = value_.find(key);
    return it == value_.end() ? nullptr : &*it;
}

void InvokeReply::send(Result<std::string> answer) {
    if (answer) resolve(std::move(answer).value());
    else reject(answer.error());
}

Result<InvokeMessage> parse_invoke_message(std::string_view text) {
    nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object()) return Error{"malformed bridge message"};
    const auto name = message.find("cmd");
    if (name == message.end() || !name->is_string()) return Error{"bridge message without a command name"};
    InvokeMessage out{name->get<std::string>(), {}};
    if (const auto bytes = message.find("bytes"); bytes != message.end()) {
        if (!bytes->is_array()) return Error{"malformed bytes payload"};
        std::vector<std::uint8_t> payload;
        payload.reserve(bytes->size());
        for (const auto& byte : *bytes) {
            if (!byte.is_number_unsigned() || byte.get<std::uint64_t>() > 255) return Error{"malformed bytes payload"};
            payload.push_back(static_cast<std::uint8_t>(byte.get<std::uint64_t>()));
        }
        out.body = InvokeBody::from_bytes(std::move(payload));
    } else if (auto args = message.find("args"); args != message.end()) {
        out.body = InvokeBody::from_json(std::move(*args));
    }
    return out;
}

void handle_invoke(const InvokeHandler& handler, InvokeMessage message, std::shared_ptr<InvokeReply> reply) {
    if (!handler(message.name, std::move(message.body), reply))
        reply->reject(fmt::format(command_not_found_format, message.name));
}

} // namespace pv::shell
