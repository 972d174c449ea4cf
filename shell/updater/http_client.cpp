#include "shell/updater/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "url/url.hpp"

namespace vt::shell {

namespace {

struct CurlFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

struct Transfer {
  const HttpRequest* request = nullptr;
  long status = 0;  // of the latest status line
  ByteBuffer body;
  std::optional<std::string> location;  // of a redirect, as written
  std::optional<std::string> error;     // why the transfer was stopped from our side
  bool cut_short = false;               // an answer outside 200-299 was read far enough
};

bool is_success(long status) {
  return status >= 200 && status <= 299;
}

std::string too_large(std::size_t max_body) {
  return "the response body is larger than " + std::to_string(max_body) + " bytes";
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(data), n);
  if (!is_success(t->status)) {
    // The caller only looks at the status: keep the beginning for diagnosis, then stop.
    const std::size_t room = max_error_body - std::min(max_error_body, t->body.size());
    if (!t->body.append(bytes.first(std::min(n, room)))) {
      t->error = "not enough memory for the response body";
      return CURL_WRITEFUNC_ERROR;
    }
    if (n <= room) return n;
    t->cut_short = true;
    return CURL_WRITEFUNC_ERROR;
  }
  if (t->body.size() + n > t->request->max_body) {
    t->error = too_large(t->request->max_body);
    return CURL_WRITEFUNC_ERROR;
  }
  if (!t->body.append(bytes)) {
    t->error = "not enough memory for the response body";
    return CURL_WRITEFUNC_ERROR;
  }
  return n;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (t->request->cancelled && t->request->cancelled()) {
    t->error = "the application is shutting down";
    return 1;
  }
  return 0;
}

// "HTTP/1.1 404 Not Found" (or "HTTP/2 404"): the status code, 0 for another line.
long status_of(std::string_view line) {
  if (!line.starts_with("HTTP/")) return 0;
  const auto space = line.find(' ');
  if (space == std::string_view::npos || line.size() < space + 4) return 0;
  long status = 0;
  for (char c : line.substr(space + 1, 3)) {
    if (c < '0' || c > '9') return 0;
    status = status * 10 + (c - '0');
  }
  return status;
}

// The value of a header line called `name` (lower case), without the blanks around it.
std::optional<std::string_view> header_value(std::string_view line, std::string_view name) {
  if (line.size() <= name.size() || line[name.size()] != ':') return std::nullopt;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = line[i];
    if ((c >= 'A' && c <= 'Z' ? c + 32 : c) != name[i]) return std::nullopt;
  }
  std::string_view v = line.substr(name.size() + 1);
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
    v.remove_prefix(1);
  while (!v.empty() &&
         (v.back() == '\r' || v.back() == '\n' || v.back() == ' ' || v.back() == '\t'))
    v.remove_suffix(1);
  return v;
}

// A plain decimal number, as "Content-Length" should be.
std::optional<std::size_t> plain_decimal(std::string_view v) {
  if (v.empty() || v.size() > 19) return std::nullopt;
  std::size_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n;
}

// A successful body announced as too large is refused before any of it arrives. A plain
// length that fits only sizes the first block, up to max_reserved_body: a host can claim any
// length, and memory is taken for bytes that came, not for bytes that were promised.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  const std::string_view line(data, n);
  if (const long status = status_of(line)) {
    t->status = status;
    t->location.reset();
    return n;
  }
  // Kept here rather than asked of libcurl afterwards: it names no redirect for a transfer
  // that was stopped, and a redirect's body is stopped like any other outside 2xx.
  if (t->status >= 300 && t->status <= 399) {
    if (auto location = header_value(line, "location")) t->location = std::string(*location);
    return n;
  }
  if (!is_success(t->status)) return n;
  const auto length_text = header_value(line, "content-length");
  const auto length = length_text ? plain_decimal(*length_text) : std::nullopt;
  if (!length) return n;
  if (*length > t->request->max_body) {
    t->error = too_large(t->request->max_body);
    return 0;
  }
  if (!t->body.reserve(std::min(*length, max_reserved_body))) {
    t->error = "not enough memory for the response body";
    return 0;
  }
  return n;
}

// The desktop's proxy answer in libcurl's words. Its "socks" and "socks5" proxies are asked
// for the host by name, which libcurl calls "socks5h".
std::string curl_proxy(std::string_view proxy) {
  if (proxy == "direct://") return {};
  for (std::string_view scheme : {"socks://", "socks5://"}) {
    if (proxy.starts_with(scheme)) return "socks5h://" + std::string(proxy.substr(scheme.size()));
  }
  return std::string(proxy);
}

bool is_dev_service(const std::string& address, const TlsTrust& trust) {
  if (trust.dev_ca_pem.empty() || trust.dev_host.empty()) return false;
  auto u = url::Url::parse(address);
  return u && u->scheme() == "https" && u->hostname() == trust.dev_host &&
         u->port_number().value_or(443) == trust.dev_port;
}

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

namespace {

// One request without following redirects: trust is decided per address, so a development
// CA trusted for its own service never vouches for the host a redirect points to.
std::expected<HttpResponse, std::string> get_once(const HttpRequest& request,
                                                  const std::string& address, const TlsTrust& trust,
                                                  std::optional<std::chrono::milliseconds> left,
                                                  std::optional<std::string>& location) {
  std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
  if (!curl) return std::unexpected(std::string("the HTTP client could not be started"));

  Transfer transfer;
  transfer.request = &request;
  char error_text[CURL_ERROR_SIZE] = {};

  std::unique_ptr<curl_slist, SlistFree> headers;
  const std::string accept = "Accept: " + request.accept;
  headers.reset(curl_slist_append(nullptr, accept.c_str()));

  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, address.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, trust.allow_plain_http ? "http,https" : "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_USERAGENT, request.user_agent.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for name lookups
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, request.floor.bytes_per_second);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.floor.window.count()));
  if (left) {
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(std::max<std::int64_t>(1, left->count())));
  }
  std::string proxy;
  if (request.proxy_for) {
    // Asked for every hop: a redirect can lead to a host the desktop reaches another way.
    const std::string answer = request.proxy_for(address);
    if (!answer.empty()) {
      proxy = curl_proxy(answer);
      curl_easy_setopt(c, CURLOPT_PROXY, proxy.c_str());  // "" turns every proxy off
    }
  }
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, trust.accept_invalid_certs ? 0L : 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, trust.accept_invalid_hostnames ? 0L : 2L);
  if (is_dev_service(address, trust)) {
    curl_blob ca{const_cast<char*>(trust.dev_ca_pem.data()), trust.dev_ca_pem.size(),
                 CURL_BLOB_COPY};
    curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &ca);
  }

  const CURLcode done = curl_easy_perform(c);
  if (done != CURLE_OK && !(done == CURLE_WRITE_ERROR && transfer.cut_short)) {
    if (transfer.error) return std::unexpected(*transfer.error);
    std::string text = error_text[0] ? std::string(error_text) : curl_easy_strerror(done);
    return std::unexpected("error sending request for url (" + address + "): " + text);
  }
  HttpResponse response;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
  location.reset();
  if (response.status >= 300 && response.status <= 399 && transfer.location) {
    // Relative to the address asked, as a browser resolves it; one that does not parse
    // leaves the answer as it is, a status outside 2xx.
    const auto base = url::Url::parse(address);
    const auto next = base ? url::Url::parse(*transfer.location, *base) : base;
    if (next) location = std::string(next->href());
  }
  transfer.body.shrink_to_fit();
  response.body = std::move(transfer.body);
  return response;
}

}  // namespace

std::expected<HttpResponse, std::string> http_get(const HttpRequest& request,
                                                  const TlsTrust& trust) {
  init_curl_once();
  constexpr int max_redirects = 10;
  using Clock = std::chrono::steady_clock;
  const auto started = Clock::now();
  std::string address = request.url;
  for (int hop = 0;; ++hop) {
    std::optional<std::chrono::milliseconds> left;
    if (request.deadline.count() > 0) {
      left = request.deadline -
             std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    }
    std::optional<std::string> location;
    auto response = get_once(request, address, trust, left, location);
    if (!response || !location) return response;
    if (hop == max_redirects) {
      return std::unexpected("error following redirect for url (" + request.url +
                             "): too many redirects");
    }
    address = std::move(*location);
  }
}

}  // namespace vt::shell
