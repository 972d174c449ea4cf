// The WHATWG URL Standard: parsing, serialisation and component
// getters.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace vt::url {

// Why a parse failed; the standard only says "failure", the reason helps callers and tests.
enum class ParseError {
  invalid_scheme,       // no scheme and no usable base
  invalid_host,         // empty, forbidden code point, IDNA failure, bad IPv4/IPv6
  invalid_port,         // not digits or above 65535
  invalid_credentials,  // credentials where the scheme allows no host
  invalid_base,         // relative input against a base with an opaque path
};

std::string_view to_string(ParseError e);

// A parsed URL. Immutable once parsed; the serialisation is kept as one string and
// the components are views into it.
class Url {
 public:
  [[nodiscard]] static std::expected<Url, ParseError> parse(std::string_view input);
  [[nodiscard]] static std::expected<Url, ParseError> parse(std::string_view input,
                                                            const Url& base);

  // Serialisation ("href"), without and with the fragment.
  std::string_view href() const { return href_; }

  // The getters of the URL Standard's API, with their punctuation.
  std::string_view protocol() const;  // "https:"
  std::string_view username() const;
  std::string_view password() const;
  std::string_view host() const;      // hostname plus ":" port when a port is set
  std::string_view hostname() const;  // "[::1]" for IPv6
  std::string_view port() const;      // "" when absent or default
  std::string_view pathname() const;
  std::string_view search() const;  // "" or "?" + query
  std::string_view hash() const;    // "" or "#" + fragment
  std::string origin() const;       // "null" for opaque origins

  // Raw components without punctuation.
  std::string_view scheme() const;  // "https"
  bool has_host() const { return host_start_ != npos; }
  std::optional<std::uint16_t> port_number() const { return port_; }
  bool has_query() const { return query_start_ != npos; }
  std::string_view query() const;  // without "?"
  bool has_fragment() const { return fragment_start_ != npos; }
  std::string_view fragment() const;  // without "#"
  bool has_opaque_path() const { return opaque_path_; }
  bool is_special() const { return special_; }

  friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }

 private:
  friend class Parser;
  static constexpr std::uint32_t npos = UINT32_MAX;

  std::string href_;
  // Offsets into href_. scheme ends at scheme_end_ (the ":" is at scheme_end_).
  std::uint32_t scheme_end_ = 0;
  std::uint32_t username_start_ = 0, username_end_ = 0;
  std::uint32_t password_start_ = 0, password_end_ = 0;
  std::uint32_t host_start_ = npos, host_end_ = 0;  // hostname span
  std::uint32_t path_start_ = 0;                    // pathname runs to query/fragment/end
  std::uint32_t query_start_ = npos;                // index of the first query byte (after "?")
  std::uint32_t fragment_start_ = npos;             // index of the first fragment byte (after "#")
  std::optional<std::uint16_t> port_;
  bool opaque_path_ = false;
  bool special_ = false;
};

// Domain to ASCII with the URL Standard's options (not strict). nullopt on failure.
std::optional<std::string> domain_to_ascii(std::string_view domain);

// The default port of a special scheme, or nullopt.
std::optional<std::uint16_t> default_port(std::string_view scheme);

}  // namespace vt::url
