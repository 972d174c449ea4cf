// The basic URL parser of the URL Standard, state by state:
// URL Standard #concept-basic-url-parser
// Step numbers in the comments are the standard's, within the state named above them.
//
// Where this departs from the standard, throughout:
// - The URL is written straight into its serialisation (the URL serializer,
//   URL Standard #concept-url-serializer, folded in): components arrive in the
//   order they are serialised, so the href grows at its end and path segments can be dropped
//   again by truncating it. There is no separate buffer; a state that collects code points into
//   the standard's buffer scans ahead to the end of its component and handles it in one go.
// - Validation errors are not recorded; only failure is, with a reason (ParseError).
// - No encoding, url or state override arguments: queries are always UTF-8, and the URL API's
//   setters, the only users of a state override, are not offered.
// - The input is UTF-8 bytes, not code points. Every byte of a non-ASCII code point is in every
//   percent-encode set, so encoding byte by byte gives what encoding code points would.

#include <charconv>
#include <cstddef>
#include <iterator>

#include "url/host.hpp"
#include "url/percent_encode.hpp"
#include "url/url.hpp"
#include "url/utf8.hpp"

namespace vt::url {

namespace {

enum class State {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

// URL Standard #eof-code-point
constexpr int eof = -1;

constexpr bool is_alpha(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool is_digit(int c) {
  return c >= '0' && c <= '9';
}
constexpr bool is_scheme_code_point(int c) {
  return is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.';
}
constexpr char to_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// URL Standard #windows-drive-letter
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

// URL Standard #normalized-windows-drive-letter
bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && s[1] == ':';
}

// URL Standard #start-with-a-windows-drive-letter
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char third = s[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

bool equals_ignoring_case(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (to_lower(a[i]) != lower[i]) return false;
  }
  return true;
}

// URL Standard #single-dot-path-segment
bool is_single_dot_segment(std::string_view s) {
  return s == "." || equals_ignoring_case(s, "%2e");
}

// URL Standard #double-dot-path-segment
bool is_double_dot_segment(std::string_view s) {
  switch (s.size()) {
    case 2:
      return s == "..";
    case 4:
      return equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.");
    case 6:
      return equals_ignoring_case(s, "%2e%2e");
    default:
      return false;
  }
}

// URL Standard #special-scheme
bool is_special_scheme(std::string_view s) {
  return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp" || s == "file";
}

}  // namespace

class Parser {
 public:
  static std::expected<Url, ParseError> parse(std::string_view input, const Url* base);

 private:
  Parser(std::string_view input, const Url* base, Url& url)
      : in_(input),
        n_(static_cast<std::ptrdiff_t>(input.size())),
        base_(base),
        url_(url),
        href_(url.href_) {}

  std::expected<void, ParseError> run();

  int c() const { return p_ < n_ ? static_cast<unsigned char>(in_[p_]) : eof; }
  int at(std::ptrdiff_t i) const { return i < n_ ? static_cast<unsigned char>(in_[i]) : eof; }
  std::string_view rest() const { return in_.substr(static_cast<size_t>(p_)); }
  bool is_slash(int ch) const { return ch == '/' || (url_.special_ && ch == '\\'); }
  bool is_authority_end(int ch) const {
    return ch == eof || ch == '/' || ch == '?' || ch == '#' || (url_.special_ && ch == '\\');
  }
  bool base_is_file() const { return base_ != nullptr && base_->scheme() == "file"; }
  std::uint32_t size() const { return static_cast<std::uint32_t>(href_.size()); }

  void set_scheme(std::string_view scheme);
  void begin_authority();
  void set_host_end();
  void copy_base_authority();
  void copy_base_host();
  void copy_base_path();
  void copy_base_query();
  void start_query();
  void start_fragment();
  void shorten_path();
  void end_path_segment(std::uint32_t segment_start, int terminator);
  void finish();

  std::string_view in_;
  std::ptrdiff_t n_;
  std::ptrdiff_t p_ = 0;
  const Url* base_;
  Url& url_;
  std::string& href_;
  State state_ = State::scheme_start;
  bool is_file_ = false;
  std::uint32_t path_size_ = 0;    // number of path segments written so far
  std::string_view drive_letter_;  // a drive letter the file host state hands to the path state
};

// URL Standard #concept-basic-url-parser, steps 1 to 8; run() is step 9 and the
// return of step 10.
std::expected<Url, ParseError> Parser::parse(std::string_view input, const Url* base) {
  // 1.1 to 1.3. Leading and trailing C0 controls and spaces go.
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) {
    input.remove_prefix(1);
  }
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20)
    input.remove_suffix(1);

  // 2 and 3. Tabs and newlines go everywhere. One cheap pass finds the rare inputs that need
  // this or the next treatment.
  bool unusual = false;
  for (char ch : input) {
    const auto b = static_cast<unsigned char>(ch);
    unusual |= b < 0x20 || b >= 0x80;
  }
  bool has_tab_or_newline = false;
  bool has_non_ascii = false;
  if (unusual) {
    for (char ch : input) {
      const auto b = static_cast<unsigned char>(ch);
      has_tab_or_newline |= b == '\t' || b == '\n' || b == '\r';
      has_non_ascii |= b >= 0x80;
    }
  }
  std::string cleaned;
  if (has_tab_or_newline) {
    cleaned.reserve(input.size());
    for (char ch : input) {
      if (ch != '\t' && ch != '\n' && ch != '\r') cleaned.push_back(ch);
    }
    input = cleaned;
  }
  // The standard's input is a scalar value string: ill-formed UTF-8 reads as U+FFFD.
  if (has_non_ascii && !is_valid_utf8(input)) {
    std::string replaced;
    append_utf8_replacing(replaced, input);
    cleaned = std::move(replaced);
    input = cleaned;
  }

  // 4 to 8. The state starts at the scheme start state; there is no encoding to choose (step 5)
  // and no buffer (see the top of this file).
  Url url;
  url.href_.reserve(input.size() + (base != nullptr ? base->href_.size() : 0) + 8);
  Parser parser(input, base, url);
  if (auto ok = parser.run(); !ok) return std::unexpected(ok.error());
  return url;
}

// Sets url's scheme (lowercased here rather than code point by code point as the scheme state
// appends them).
void Parser::set_scheme(std::string_view scheme) {
  href_.assign(scheme);
  for (char& ch : href_)
    ch = to_lower(ch);
  url_.scheme_end_ = size();
  href_.push_back(':');
  const std::string_view lowered(href_.data(), url_.scheme_end_);
  url_.special_ = is_special_scheme(lowered);
  is_file_ = lowered == "file";
  url_.path_start_ = size();
}

// Writes "//" and marks empty credentials; the host follows.
void Parser::begin_authority() {
  href_.append("//");
  url_.username_start_ = url_.username_end_ = size();
  url_.password_start_ = url_.password_end_ = size();
  url_.host_start_ = url_.host_end_ = size();
  url_.path_start_ = size();
}

void Parser::set_host_end() {
  url_.host_end_ = size();
  url_.path_start_ = size();
}

// url's username, password, host and port set to base's (relative state 5.1, relative slash
// state 3).
void Parser::copy_base_authority() {
  if (!base_->has_host()) return;
  const std::uint32_t from = base_->scheme_end_ + 1;
  const std::uint32_t shift = size() - from;
  href_.append(base_->href_, from, base_->path_start_ - from);
  url_.username_start_ = base_->username_start_ + shift;
  url_.username_end_ = base_->username_end_ + shift;
  url_.password_start_ = base_->password_start_ + shift;
  url_.password_end_ = base_->password_end_ + shift;
  url_.host_start_ = base_->host_start_ + shift;
  url_.host_end_ = base_->host_end_ + shift;
  url_.port_ = base_->port_;
  url_.path_start_ = size();
}

// For file URLs, whose authority is only a host.
void Parser::copy_base_host() {
  href_.resize(url_.host_start_);
  href_.append(base_->hostname());
  set_host_end();
}

// url's path set to a clone of base's path.
void Parser::copy_base_path() {
  const std::string_view path = base_->pathname();
  url_.path_start_ = size();
  href_.append(path);
  path_size_ = 0;
  for (char ch : path)
    path_size_ += ch == '/';
}

void Parser::copy_base_query() {
  if (!base_->has_query()) return;
  start_query();
  href_.append(base_->query());
}

void Parser::start_query() {
  href_.push_back('?');
  url_.query_start_ = size();
}

void Parser::start_fragment() {
  href_.push_back('#');
  url_.fragment_start_ = size();
}

// URL Standard #shorten-a-urls-path
void Parser::shorten_path() {
  // 4, with nothing to remove.
  if (path_size_ == 0) return;
  // 3. A file URL's lone drive letter stays.
  if (is_file_ && path_size_ == 1 &&
      is_normalized_windows_drive_letter(std::string_view(href_).substr(url_.path_start_ + 1))) {
    return;
  }
  // 4. Remove path's last item.
  href_.resize(href_.rfind('/'));
  --path_size_;
}

// URL Standard #path-state, step 1: the end of a segment. "." and ".." are
// resolved, a drive letter of a file URL is normalised, anything else stays as written. The
// segment is already in the href, so "appending the buffer" means keeping it there.
void Parser::end_path_segment(std::uint32_t segment_start, int terminator) {
  const std::string_view segment(href_.data() + segment_start + 1,
                                 href_.size() - segment_start - 1);
  const bool more_follow = is_slash(terminator);
  if (is_double_dot_segment(segment)) {
    // 1.2.1. Shorten url's path.
    href_.resize(segment_start);
    shorten_path();
    // 1.2.2. Without a slash after it, ".." leaves an empty last segment.
    if (!more_follow) {
      href_.push_back('/');
      ++path_size_;
    }
  } else if (is_single_dot_segment(segment)) {
    // 1.3. Likewise "."; otherwise it leaves nothing.
    href_.resize(segment_start);
    if (!more_follow) {
      href_.push_back('/');
      ++path_size_;
    }
  } else {
    // 1.4.1. The Windows drive letter quirk; 1.4.2. append buffer to url's path.
    if (is_file_ && path_size_ == 0 && is_windows_drive_letter(segment)) {
      href_[segment_start + 2] = ':';
    }
    ++path_size_;
  }
}

// URL Standard #concept-basic-url-parser, step 9: the state machine. After a run
// the pointer moves on by one, or the machine stops at the end of the input.
std::expected<void, ParseError> Parser::run() {
  for (;;) {
    switch (state_) {
      // URL Standard #scheme-start-state
      case State::scheme_start:
        // 1. An ASCII alpha starts a scheme (the scheme state reads it again with the rest).
        if (is_alpha(c())) {
          state_ = State::scheme;
        } else {
          // 2. Otherwise there is no scheme. (3, failure, is for a state override only.)
          state_ = State::no_scheme;
          --p_;
        }
        break;

      // URL Standard #scheme-state
      case State::scheme: {
        // 1. Scheme code points, all of them in one scan.
        std::ptrdiff_t end = p_;
        while (is_scheme_code_point(at(end)))
          ++end;
        if (at(end) != ':') {
          // 3. Not a scheme after all: start over without one. (4 is for a state override.)
          state_ = State::no_scheme;
          p_ = -1;
          break;
        }
        // 2. ":" ends the scheme. 2.1 and 2.3 are for a state override only.
        // 2.2. Set url's scheme to buffer (2.4, emptying it, has no counterpart here).
        set_scheme(in_.substr(0, static_cast<size_t>(end)));
        p_ = end;
        if (is_file_) {
          // 2.5. File URLs.
          state_ = State::file;
        } else if (url_.special_ && base_ != nullptr && base_->scheme() == url_.scheme()) {
          // 2.6. Special, with a base of the same scheme.
          state_ = State::special_relative_or_authority;
        } else if (url_.special_) {
          // 2.7.
          state_ = State::special_authority_slashes;
        } else if (at(p_ + 1) == '/') {
          // 2.8.
          state_ = State::path_or_authority;
          ++p_;
        } else {
          // 2.9. An opaque path.
          url_.opaque_path_ = true;
          state_ = State::opaque_path;
        }
        break;
      }

      // URL Standard #no-scheme-state
      case State::no_scheme:
        // 1. No base, or a base with an opaque path and no "#": failure.
        if (base_ == nullptr) return std::unexpected(ParseError::invalid_scheme);
        if (base_->has_opaque_path()) {
          if (c() != '#') return std::unexpected(ParseError::invalid_base);
          // 2. Same scheme, path and query as the base, with a new fragment.
          href_.assign(base_->href_, 0,
                       base_->has_fragment() ? base_->fragment_start_ - 1 : Url::npos);
          url_.scheme_end_ = base_->scheme_end_;
          url_.path_start_ = base_->path_start_;
          url_.query_start_ = base_->query_start_;
          url_.opaque_path_ = true;
          url_.special_ = base_->special_;
          start_fragment();
          state_ = State::fragment;
        } else if (!base_is_file()) {
          // 3.
          state_ = State::relative;
          --p_;
        } else {
          // 4.
          state_ = State::file;
          --p_;
        }
        break;

      // URL Standard #special-relative-or-authority-state
      case State::special_relative_or_authority:
        if (c() == '/' && at(p_ + 1) == '/') {
          // 1.
          state_ = State::special_authority_ignore_slashes;
          ++p_;
        } else {
          // 2.
          state_ = State::relative;
          --p_;
        }
        break;

      // URL Standard #path-or-authority-state
      case State::path_or_authority:
        if (c() == '/') {
          // 1.
          state_ = State::authority;
        } else {
          // 2.
          state_ = State::path;
          --p_;
        }
        break;

      // URL Standard #relative-state
      case State::relative: {
        // 2. url's scheme is base's.
        set_scheme(base_->scheme());
        const int ch = c();
        // 3 and 4. A slash, or a backslash in a special URL.
        if (is_slash(ch)) {
          state_ = State::relative_slash;
          break;
        }
        // 5.1. Everything but the query from base, which only some of the branches below keep:
        // the href holds one query at most, so it is copied only where it stays.
        copy_base_authority();
        copy_base_path();
        if (ch == '?') {
          // 5.2.
          start_query();
          state_ = State::query;
        } else if (ch == '#') {
          // 5.3.
          copy_base_query();
          start_fragment();
          state_ = State::fragment;
        } else if (ch != eof) {
          // 5.4.1 (no query) to 5.4.3.
          shorten_path();
          state_ = State::path;
          --p_;
        } else {
          copy_base_query();
        }
        break;
      }

      // URL Standard #relative-slash-state
      case State::relative_slash:
        if (url_.special_ && (c() == '/' || c() == '\\')) {
          // 1.
          state_ = State::special_authority_ignore_slashes;
        } else if (c() == '/') {
          // 2.
          state_ = State::authority;
        } else {
          // 3.
          copy_base_authority();
          state_ = State::path;
          --p_;
        }
        break;

      // URL Standard #special-authority-slashes-state
      case State::special_authority_slashes:
        if (c() == '/' && at(p_ + 1) == '/') {
          // 1.
          ++p_;
        } else {
          // 2.
          --p_;
        }
        state_ = State::special_authority_ignore_slashes;
        break;

      // URL Standard #special-authority-ignore-slashes-state
      case State::special_authority_ignore_slashes:
        // 1; 2 only records a validation error.
        if (c() != '/' && c() != '\\') {
          state_ = State::authority;
          --p_;
        }
        break;

      // URL Standard #authority-state
      // The standard collects code points until the end of the authority (step 2), taking
      // everything before each "@" as credentials (step 1). Here the whole authority is
      // scanned at once: credentials end at its last "@", the first ":" in them separates the
      // password (1.4.1), earlier "@"s belong to the credentials, encoded as "%40" (1.2), and
      // each part is UTF-8 percent-encoded with the userinfo set (1.4.2 to 1.4.4).
      case State::authority: {
        begin_authority();
        std::ptrdiff_t end = p_;
        while (!is_authority_end(at(end)))
          ++end;
        const std::string_view authority = in_.substr(static_cast<size_t>(p_), end - p_);
        const size_t at_sign = authority.rfind('@');
        if (at_sign != std::string_view::npos) {
          const std::string_view credentials = authority.substr(0, at_sign);
          const size_t colon = credentials.find(':');
          append_percent_encoded(href_, credentials.substr(0, colon), userinfo_set);
          url_.username_end_ = url_.password_start_ = url_.password_end_ = size();
          if (colon != std::string_view::npos && colon + 1 < credentials.size()) {
            href_.push_back(':');
            url_.password_start_ = size();
            append_percent_encoded(href_, credentials.substr(colon + 1), userinfo_set);
            url_.password_end_ = size();
          }
          if (url_.username_end_ != url_.username_start_ ||
              url_.password_end_ != url_.password_start_) {
            href_.push_back('@');
          }
          // 2.1. Credentials and no host.
          if (at_sign + 1 == authority.size())
            return std::unexpected(ParseError::invalid_credentials);
          url_.host_start_ = url_.host_end_ = url_.path_start_ = size();
          p_ += static_cast<std::ptrdiff_t>(at_sign);
        } else {
          --p_;
        }
        // 2.2. The host state reads what follows the credentials.
        state_ = State::host;
        break;
      }

      // URL Standard #host-state (without a state override, step 1 never applies)
      case State::host: {
        // 4. The host runs to the end of the authority or to a ":" outside brackets.
        std::ptrdiff_t end = p_;
        bool inside_brackets = false;
        for (; !is_authority_end(at(end)); ++end) {
          const int ch = at(end);
          if (ch == ':' && !inside_brackets) break;
          if (ch == '[') inside_brackets = true;
          if (ch == ']') inside_brackets = false;
        }
        const std::string_view buffer = in_.substr(static_cast<size_t>(p_), end - p_);
        const bool port_follows = at(end) == ':';
        // 2.1 (a port and no host) and 3.1 (a special URL and no host).
        if (buffer.empty() && (port_follows || url_.special_)) {
          return std::unexpected(ParseError::invalid_host);
        }
        // 2.3 to 2.5 and 3.3 to 3.5: host parsing, opaque unless the URL is special.
        if (auto ok = parse_host(buffer, !url_.special_, href_); !ok) return ok;
        set_host_end();
        if (port_follows) {
          state_ = State::port;
          p_ = end;
        } else {
          state_ = State::path_start;
          p_ = end - 1;
        }
        break;
      }

      // URL Standard #port-state
      case State::port: {
        // 1. Digits, read as they come; 2.1.2, out of range, is checked on every digit so the
        // number cannot overflow.
        std::ptrdiff_t end = p_;
        std::uint32_t port = 0;
        while (is_digit(at(end))) {
          port = port * 10 + static_cast<std::uint32_t>(at(end) - '0');
          if (port > 65535) return std::unexpected(ParseError::invalid_port);
          ++end;
        }
        // 3. Anything but the end of the authority after the digits.
        if (!is_authority_end(at(end))) return std::unexpected(ParseError::invalid_port);
        // 2.1.3. The scheme's default port is no port.
        if (end > p_ && default_port(url_.scheme()) != port) {
          url_.port_ = static_cast<std::uint16_t>(port);
          char digits[8] = {':'};
          href_.append(digits, std::to_chars(digits + 1, std::end(digits), port).ptr);
          url_.path_start_ = size();
        }
        // 2.3.
        state_ = State::path_start;
        p_ = end - 1;
        break;
      }

      // URL Standard #file-state
      case State::file: {
        // 1 and 2.
        set_scheme("file");
        begin_authority();  // the host is empty unless something below sets it
        const int ch = c();
        if (ch == '/' || ch == '\\') {
          // 3.
          state_ = State::file_slash;
        } else if (base_is_file()) {
          // 4.1, the query only where it stays (as in the relative state).
          copy_base_host();
          copy_base_path();
          if (ch == '?') {
            // 4.2.
            start_query();
            state_ = State::query;
          } else if (ch == '#') {
            // 4.3.
            copy_base_query();
            start_fragment();
            state_ = State::fragment;
          } else if (ch != eof) {
            // 4.4.2 and 4.4.3: the Windows drive letter quirk.
            if (!starts_with_windows_drive_letter(rest())) {
              shorten_path();
            } else {
              href_.resize(url_.path_start_);
              path_size_ = 0;
            }
            // 4.4.4.
            state_ = State::path;
            --p_;
          } else {
            copy_base_query();
          }
        } else {
          // 5.
          state_ = State::path;
          --p_;
        }
        break;
      }

      // URL Standard #file-slash-state
      case State::file_slash:
        // 1.
        if (c() == '/' || c() == '\\') {
          state_ = State::file_host;
          break;
        }
        // 2.1. The base's host, and its drive letter unless the input brings its own.
        if (base_is_file()) {
          copy_base_host();
          const std::string_view base_path = base_->pathname();
          const std::string_view first =
              base_path.empty() ? base_path : base_path.substr(1, base_path.find('/', 1) - 1);
          if (!starts_with_windows_drive_letter(rest()) &&
              is_normalized_windows_drive_letter(first)) {
            href_.push_back('/');
            href_.append(first);
            path_size_ = 1;
          }
        }
        // 2.2.
        state_ = State::path;
        --p_;
        break;

      // URL Standard #file-host-state
      case State::file_host: {
        // 2. Collect up to the end of the host (is_authority_end: a file URL is special).
        std::ptrdiff_t end = p_;
        while (!is_authority_end(at(end)))
          ++end;
        const std::string_view buffer = in_.substr(static_cast<size_t>(p_), end - p_);
        // 1.
        p_ = end - 1;
        if (is_windows_drive_letter(buffer)) {
          // 1.1. Not a host but the first path segment, as in "file://C:/".
          drive_letter_ = buffer;
          state_ = State::path;
          break;
        }
        // 1.2 (an empty host, which begin_authority already wrote) and 1.3.
        if (!buffer.empty()) {
          // 1.3.1 and 1.3.2. A file URL is special: never an opaque host.
          if (auto ok = parse_host(buffer, false, href_); !ok) return ok;
          // 1.3.3.
          if (std::string_view(href_).substr(url_.host_start_) == "localhost") {
            href_.resize(url_.host_start_);
          }
          // 1.3.4.
          set_host_end();
        }
        // 1.2.3 and 1.3.6.
        state_ = State::path_start;
        break;
      }

      // URL Standard #path-start-state
      case State::path_start: {
        const int ch = c();
        if (url_.special_) {
          // 1.
          state_ = State::path;
          if (ch != '/' && ch != '\\') --p_;
        } else if (ch == '?') {
          // 2.
          start_query();
          state_ = State::query;
        } else if (ch == '#') {
          // 3.
          start_fragment();
          state_ = State::fragment;
        } else if (ch != eof) {
          // 4. (5 is for a state override.)
          state_ = State::path;
          if (ch != '/') --p_;
        }
        break;
      }

      // URL Standard #path-state
      case State::path: {
        // One run handles one whole segment, up to and including its terminator: step 2.3
        // (UTF-8 percent-encode with the path set) for each code point, then step 1 at the
        // terminator.
        const std::uint32_t segment_start = size();
        href_.push_back('/');
        href_.append(drive_letter_);
        drive_letter_ = {};
        std::ptrdiff_t run = p_;
        for (; p_ < n_; ++p_) {
          const auto ch = static_cast<unsigned char>(in_[p_]);
          if (ch == '/' || ch == '?' || ch == '#' || (ch == '\\' && url_.special_)) break;
          if (!path_set.contains(ch)) continue;
          href_.append(in_.data() + run, p_ - run);
          append_percent_encoded_byte(href_, ch);
          run = p_ + 1;
        }
        href_.append(in_.data() + run, p_ - run);
        const int terminator = c();
        end_path_segment(segment_start, terminator);
        if (terminator == '?') {
          // 1.6.
          start_query();
          state_ = State::query;
        } else if (terminator == '#') {
          // 1.7.
          start_fragment();
          state_ = State::fragment;
        }
        break;
      }

      // URL Standard #cannot-be-a-base-url-path-state (the opaque path state)
      case State::opaque_path: {
        // Steps 3 and 4 for each code point up to the query or fragment, then 1 or 2.
        std::ptrdiff_t run = p_;
        for (; p_ < n_; ++p_) {
          const auto ch = static_cast<unsigned char>(in_[p_]);
          if (ch == '?' || ch == '#') break;
          if (ch == ' ') {
            // 3.2 and 3.3. A space right before the query or fragment is encoded so that the
            // path never ends in a bare space.
            const int next = at(p_ + 1);
            if (next != '?' && next != '#') continue;
            href_.append(in_.data() + run, p_ - run);
            href_.append("%20");
            run = p_ + 1;
          } else if (c0_control_set.contains(ch)) {
            // 4.3. UTF-8 percent-encode with the C0 control set.
            href_.append(in_.data() + run, p_ - run);
            append_percent_encoded_byte(href_, ch);
            run = p_ + 1;
          }
        }
        href_.append(in_.data() + run, p_ - run);
        if (c() == '?') {
          // 1.
          start_query();
          state_ = State::query;
        } else if (c() == '#') {
          // 2.
          start_fragment();
          state_ = State::fragment;
        }
        break;
      }

      // URL Standard #query-state
      case State::query: {
        // 3.3 for each code point up to "#" or the end, then 2.1 and 2.2: percent-encode with
        // the special-query set or the query set (the encoding is always UTF-8, step 1).
        std::ptrdiff_t end = p_;
        while (end < n_ && in_[end] != '#')
          ++end;
        append_percent_encoded(href_, in_.substr(static_cast<size_t>(p_), end - p_),
                               url_.special_ ? special_query_set : query_set);
        p_ = end;
        if (c() == '#') {
          // 2.4.
          start_fragment();
          state_ = State::fragment;
        }
        break;
      }

      // URL Standard #fragment-state
      case State::fragment:
        // 1.3 for every code point to the end.
        append_percent_encoded(href_, rest(), fragment_set);
        p_ = n_;
        break;
    }
    if (p_ >= n_) break;
    ++p_;
  }
  finish();
  return {};
}

// URL Standard #concept-url-serializer, step 3: a URL without a host whose path
// starts with an empty segment gets "/." in front of the path, so that the path is not read back
// as a host ("web+demo:/.//not-a-host/"). The rest of the serializer happened while parsing.
void Parser::finish() {
  if (url_.host_start_ != Url::npos || url_.opaque_path_ || path_size_ < 2) return;
  if (href_.compare(url_.path_start_, 2, "//") != 0) return;
  href_.insert(url_.path_start_, "/.");
  url_.path_start_ += 2;
  if (url_.query_start_ != Url::npos) url_.query_start_ += 2;
  if (url_.fragment_start_ != Url::npos) url_.fragment_start_ += 2;
}

std::expected<Url, ParseError> Url::parse(std::string_view input) {
  return Parser::parse(input, nullptr);
}

std::expected<Url, ParseError> Url::parse(std::string_view input, const Url& base) {
  return Parser::parse(input, &base);
}

}  // namespace vt::url
