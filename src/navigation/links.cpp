/*
 * Turns links of the program's scheme into pages on the service and shows them in the main window.
 * Start links, links that arrive later and the arguments of a later launch go through handle_link,
 * which takes the base URL from the ProgramRecord; the record must therefore be in the state
 * registry before set_up_link_handover runs, or the start links are dropped. In link_target the
 * link's host picks the action, and the path or token is checked before it is joined to the base
 * URL.
 */
#include "src/navigation/links.hpp"

#include "src/navigation/operator_area.hpp"
#include "src/state/program_record.hpp"
#include "src/window/show_main_window.hpp"
#include "support/json.hpp"
#include "url/form_urlencoded.hpp"

namespace vt {

namespace {

bool is_token_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

// The accepted characters need no escaping in a URL path, so a token can be appended to
// "/auth/link/" as it stands and remains a single segment.
bool is_link_token(std::string_view token) {
  if (token.size() < 16 || token.size() > 200) return false;
  for (char c : token) {
    if (!is_token_char(c)) return false;
  }
  return true;
}

// The URL parser resolves "." and ".." segments (also written with "%2e"), drops tabs and
// newlines anywhere and spaces and controls at the end: a path with any of them would not
// stay below "/operator" once parsed against the service.
bool is_dot_segment(std::string_view segment) {
  std::string lower(segment);
  for (char& c : lower) {
    // Folding "E" is enough, as the spellings compared below contain no other letter.
    if (c == 'E') c = 'e';
  }
  return lower == "." || lower == "%2e" || lower == ".." || lower == ".%2e" || lower == "%2e." ||
         lower == "%2e%2e";
}

bool changes_when_parsed(std::string_view path) {
  for (char c : path) {
    // Without the cast, bytes above 0x7f would be negative where char is signed, and UTF-8 text
    // would count as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  }
  if (path.ends_with(' ')) return true;
  // Dots after "?" or "#" are left alone, since only path segments get resolved.
  std::string_view rest = path.substr(0, path.find_first_of("?#"));
  // For "/operator/%2E./x" the segments are "operator" and then "%2E.", which folds to "%2e." and
  // ends the walk with true. The walk drops one character per round, so it relies on the leading
  // "/" that sanitize_operator_path checks first.
  while (!rest.empty()) {
    rest.remove_prefix(1);  // the "/" before the segment
    const auto end = rest.find('/');
    if (is_dot_segment(rest.substr(0, end))) return true;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end);
  }
  return false;
}

}  // namespace

std::optional<std::string> sanitize_operator_path(std::string_view path) {
  if (path.empty() || path.front() != '/') return std::nullopt;
  if (path.size() >= 2 && path.starts_with("//")) return std::nullopt;
  if (path.find('\\') != std::string_view::npos) return std::nullopt;
  if (changes_when_parsed(path)) return std::nullopt;
  // This test looks at the raw text, so "/operator/../login" would pass it; the dot segment check
  // above is what rejects that path.
  if (!is_operator_path(path)) return std::nullopt;
  return std::string(path);
}

std::optional<url::Url> link_target(std::string_view link, const url::Url& base_url) {
  auto url = url::Url::parse(link);
  if (!url || url->scheme() != link_scheme || !url->has_host()) return std::nullopt;
  const url::FormPairs query = url::parse_form(url->query());
  const std::string_view action = url->hostname();

  if (action == "open") {
    // A missing "path" opens the operator page itself, while one that is present but unusable
    // drops the link.
    const std::string path = url::form_get(query, "path").value_or(std::string(operator_path));
    auto page = sanitize_operator_path(path);
    if (!page) return std::nullopt;
    auto target = url::Url::parse(*page, base_url);
    if (!target) return std::nullopt;
    return *target;
  }
  if (action == "auth") {
    auto token = url::form_get(query, "link");
    if (!token || !is_link_token(*token)) return std::nullopt;
    std::optional<std::string> next;
    // Unlike a bad token, a bad "next" does not void the link: it is replaced by operator_path
    // below.
    if (auto value = url::form_get(query, "next")) next = sanitize_operator_path(*value);
    auto page = url::Url::parse("/auth/link/" + *token, base_url);
    if (!page) return std::nullopt;
    // Form encoding keeps the "?" and "=" of `next` inside its value: "/operator?a=1" is sent as
    // next=%2Foperator%3Fa%3D1.
    const std::string with_next =
        std::string(page->href()) + "?" +
        url::serialize_form({{"next", next.value_or(std::string(operator_path))}});
    auto target = url::Url::parse(with_next);
    if (!target) return std::nullopt;
    return *target;
  }
  return std::nullopt;
}

void handle_link(shell::App& app, std::string_view link) {
  ProgramRecord* program = app.state().get<ProgramRecord>();
  if (!program) return;
  auto target = link_target(link, program->base_url);
  if (!target) return;
  if (shell::Window* window = app.windows().get(main_window_label)) window->navigate(*target);
  show_main_window(app);
}

void set_up_link_handover(shell::App& app) {
  shell::DeepLink* links = app.deep_link();
  if (!links) return;
  links->register_schemes();
  for (const std::string& link : links->start_links())
    handle_link(app, link);
  links->on_open_url([&app](const std::string& payload) {
    auto urls = parse_json(payload);
    if (!urls || !urls->is_array()) return;
    // The whole payload is checked before the first link is handled, so one entry that is not a
    // string drops them all.
    for (const auto& u : *urls) {
      if (!u.is_string()) return;
    }
    for (const auto& u : *urls)
      handle_link(app, u.get<std::string>());
  });
}

void on_second_launch(shell::App& app, const std::vector<std::string>& args, const std::string&) {
  if (shell::DeepLink* links = app.deep_link()) links->handle_args(args);
  for (const std::string& arg : args) {
    // This is only a prefix check; link_target compares the parsed scheme in full and drops an
    // argument that merely begins like it.
    if (arg.size() >= 11 && arg.starts_with(link_scheme)) handle_link(app, arg);
  }
  // Needed even after the loop, because handle_link brings the window forward only for a usable
  // link.
  show_main_window(app);
}

}  // namespace vt
