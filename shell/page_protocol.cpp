#include "shell/page_protocol.hpp"

#include <cstdint>
#include <vector>

namespace vt::shell {

constexpr const char page_script_text[] = R"JS((() => {
  const pending = new Map();
  let next = 0;
  document.addEventListener("__vt_ops_ipc_answer", (e) => {
    let m;
    try { m = JSON.parse(e.detail); } catch (_) { return; }
    const p = m && pending.get(m.id);
    if (!p) return;
    pending.delete(m.id);
    if (m.ok) p.resolve(m.value); else p.reject(m.error);
  });
  const invoke = (command, args) => new Promise((resolve, reject) => {
    const id = ++next;
    const call = { id, command: String(command) };
    if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
      const view = args instanceof ArrayBuffer ? new Uint8Array(args)
          : new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
      call.bytes = Array.from(view);
    } else {
      call.args = args === undefined ? {} : args;
    }
    let text;
    try { text = JSON.stringify(call); } catch (err) { reject(String(err)); return; }
    pending.set(id, { resolve, reject });
    document.dispatchEvent(new CustomEvent("__vt_ops_ipc_call", { detail: text }));
  });
  Object.defineProperty(window, "__VT_OPS_IPC__", {
    value: Object.freeze({ invoke }), writable: false, configurable: false, enumerable: false,
  });
})();)JS";

const std::string_view page_script = page_script_text;

std::expected<PageCall, std::string> parse_page_call(std::string_view text) {
  const auto malformed = [] { return std::unexpected(std::string(malformed_call_text)); };
  auto call = parse_json(text);
  if (!call || !call->is_object() || !call->contains("id") || !(*call)["command"].is_string()) {
    return malformed();
  }
  PageCall out{(*call)["id"], (*call)["command"].get<std::string>(), Json::object()};
  if (auto bytes = call->find("bytes"); bytes != call->end() && bytes->is_array()) {
    std::vector<std::uint8_t> payload;
    for (const auto& b : *bytes) {
      if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255) return malformed();
      payload.push_back(static_cast<std::uint8_t>(b.get<std::uint64_t>()));
    }
    out.args = std::move(payload);
  } else if (auto a = call->find("args"); a != call->end()) {
    out.args = *a;
  }
  return out;
}

// Written piece by piece rather than as one JSON object: that would copy the whole value
// into it first, for every answer.
std::string answer_text(const Json& id, const CommandResult& result) {
  const auto text = [](const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
  };
  std::string out = "{\"id\":" + text(id);
  if (result) {
    out += ",\"ok\":true,\"value\":";
    out += text(*result);
  } else {
    out += ",\"ok\":false,\"error\":";
    out += text(Json(result.error()));
  }
  out += '}';
  return out;
}

PageAnswer::~PageAnswer() {
  if (!done_) send(std::unexpected(std::string("no answer")));
}

void PageAnswer::send(const CommandResult& result) {
  if (done_) return;
  done_ = true;
  send_(answer_text(id_, result));
}

Responder page_responder(std::shared_ptr<PageAnswer> answer, MainRunner run_on_main) {
  return [answer = std::move(answer), run = std::move(run_on_main)](CommandResult result) {
    run([answer, result = std::move(result)] { answer->send(result); });
  };
}

}  // namespace vt::shell
