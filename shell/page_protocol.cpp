/*
 * Carries a page's command calls to the shell and their answers back, as JSON text. The injected
 * script gives each call an id and parks its promise under it; parse_page_call turns the call's
 * text into a PageCall or a refusal text; the responder from page_responder hands the result to
 * the main thread, where PageAnswer sends it as one message. The id must come back unchanged,
 * since the script finds the waiting promise by it alone.
 */
#include "shell/page_protocol.hpp"

#include <cstdint>
#include <vector>

namespace vt::shell {

// The event names stand unquoted here because fill_script puts in complete string literals. An
// answer whose id is not pending is ignored, so a repeated one does nothing. A view is sent by its
// own offset and length, not as its whole buffer. The promise is registered before the event goes
// out: dispatchEvent runs listeners synchronously, so an answer may arrive before it returns.
constexpr const char page_script_text[] = R"JS((() => {
  const pending = new Map();
  let next = 0;
  document.addEventListener(${answer_event}, (e) => {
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
    document.dispatchEvent(new CustomEvent(${call_event}, { detail: text }));
  });
  Object.defineProperty(window, "__VT_OPS_IPC__", {
    value: Object.freeze({ invoke }), writable: false, configurable: false, enumerable: false,
  });
})();)JS";

// JSON's literal with everything beyond ASCII escaped (U+2028 and U+2029 included, which
// older engines do not take in a literal).
std::string json_string_literal(std::string_view text) {
  // The `true` turns on the ASCII escaping; the replace handler puts U+FFFD for invalid UTF-8,
  // where the default handler would throw.
  return Json(std::string(text)).dump(-1, ' ', true, Json::error_handler_t::replace);
}

std::string fill_script(
    std::string_view source,
    std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  std::string out;
  out.reserve(source.size());
  while (!source.empty()) {
    const auto start = source.find("${");
    const auto end = start == std::string_view::npos ? start : source.find('}', start);
    if (end == std::string_view::npos) break;
    out.append(source.substr(0, start));
    const std::string_view name = source.substr(start + 2, end - start - 2);
    bool found = false;
    for (const auto& [key, value] : values) {
      if (key == name) {
        out.append(value);
        found = true;
        break;
      }
    }
    // A name not in the list stays as written, braces included, so a script's own template
    // placeholders survive.
    if (!found) out.append(source.substr(start, end - start + 1));
    // The search goes on behind the placeholder, so an inserted value is not scanned again and may
    // itself contain "${".
    source.remove_prefix(end + 1);
  }
  out.append(source);
  return out;
}

std::string page_script() {
  return fill_script(page_script_text, {{"answer_event", json_string_literal(answer_event)},
                                        {"call_event", json_string_literal(call_event)}});
}

std::string call_too_large_text() {
  return std::string(malformed_call_text) + ": larger than " + std::to_string(max_call_bytes) +
         " bytes";
}

std::string call_too_deep_text() {
  return std::string(malformed_call_text) + ": " + too_deep_text(max_call_depth);
}

std::expected<PageCall, std::string> parse_page_call(std::string_view text) {
  const auto refuse = [](std::string_view why) { return std::unexpected(std::string(why)); };
  if (text.size() > max_call_bytes) return refuse(call_too_large_text());
  auto parsed = parse_plain_json(text, max_call_depth);
  if (!parsed) {
    // The parser reports its errors as text, so excessive depth is recognised by building the same
    // text from the same limit.
    if (parsed.error() == too_deep_text(max_call_depth)) return refuse(call_too_deep_text());
    return refuse(malformed_call_text);
  }
  PlainJson& call = *parsed;
  if (!call.is_object()) return refuse(malformed_call_text);
  const auto id = call.find("id");
  const auto command = call.find("command");
  if (id == call.end() || !id->is_number() || command == call.end() || !command->is_string() ||
      command->get_ref<const std::string&>().size() > max_command_bytes) {
    return refuse(malformed_call_text);
  }
  PageCall out{Json(*id), std::move(command->get_ref<std::string&>()), PlainJson::object()};
  // An array under "bytes" wins over "args"; a "bytes" of another type is passed over and "args"
  // is used instead.
  if (auto bytes = call.find("bytes"); bytes != call.end() && bytes->is_array()) {
    std::vector<std::uint8_t> payload;
    payload.reserve(bytes->size());
    for (const auto& b : *bytes) {
      // One bad element refuses the whole call: 255 passes, but 256, -1 and 1.0 do not. The type
      // is tested first because get would convert a fraction without complaint.
      if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255)
        return refuse(malformed_call_text);
      payload.push_back(static_cast<std::uint8_t>(b.get<std::uint64_t>()));
    }
    out.args = std::move(payload);
  } else if (auto a = call.find("args"); a != call.end()) {
    out.args = std::move(*a);
  }
  return out;
}

// Written piece by piece rather than as one JSON object: that would copy the whole value
// into it first, for every answer.
std::string answer_text(const Json& id, const CommandResult& result) {
  const auto text = [](const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
  };
  // For id 7 and the value true the text becomes {"id":7,"ok":true,"value":true}.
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
  // Set before the text goes out, so a second send made from inside send_ is dropped as well.
  done_ = true;
  send_(answer_text(id_, result));
}

// Copies of the responder share one PageAnswer, so the "no answer" fallback waits until the last
// copy and the last function handed to `run` are gone.
Responder page_responder(std::shared_ptr<PageAnswer> answer, MainRunner run_on_main) {
  return [answer = std::move(answer), run = std::move(run_on_main)](CommandResult result) {
    run([answer, result = std::move(result)] { answer->send(result); });
  };
}

}  // namespace vt::shell
