#include "shell/updater/http_client.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <optional>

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
  ByteBuffer body;
  std::optional<std::string> error;  // why the transfer was stopped from our side
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (t->body.size() + n > t->request->max_body) {
    t->error =
        "the response body is larger than " + std::to_string(t->request->max_body) + " bytes";
    return CURL_WRITEFUNC_ERROR;
  }
  if (!t->body.append({reinterpret_cast<const std::uint8_t*>(data), n})) {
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

// A body announced as too large is refused before any of it arrives; a plain length lets
// the buffer take its final size at once.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  constexpr std::string_view name = "content-length:";
  std::string_view line(data, n);
  if (line.size() > name.size()) {
    std::string lower(line.substr(0, name.size()));
    for (char& c : lower)
      c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (lower == name) {
      std::string_view v = line.substr(name.size());
      while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
        v.remove_prefix(1);
      while (!v.empty() && (v.back() == '\r' || v.back() == '\n' || v.back() == ' '))
        v.remove_suffix(1);
      std::size_t length = 0;
      bool plain = !v.empty() && v.size() <= 19;
      for (char c : v) {
        if (c < '0' || c > '9') plain = false;
        if (plain) length = length * 10 + static_cast<std::size_t>(c - '0');
      }
      if (plain && length > t->request->max_body) {
        t->error =
            "the response body is larger than " + std::to_string(t->request->max_body) + " bytes";
        return 0;
      }
      if (plain && !t->body.reserve(length)) {
        t->error = "not enough memory for the response body";
        return 0;
      }
    }
  }
  return n;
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
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, trust.accept_invalid_certs ? 0L : 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, trust.accept_invalid_hostnames ? 0L : 2L);
  if (is_dev_service(address, trust)) {
    curl_blob ca{const_cast<char*>(trust.dev_ca_pem.data()), trust.dev_ca_pem.size(),
                 CURL_BLOB_COPY};
    curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &ca);
  }

  const CURLcode done = curl_easy_perform(c);
  if (done != CURLE_OK) {
    if (transfer.error) return std::unexpected(*transfer.error);
    std::string text = error_text[0] ? std::string(error_text) : curl_easy_strerror(done);
    return std::unexpected("error sending request for url (" + address + "): " + text);
  }
  HttpResponse response;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
  char* next = nullptr;
  location.reset();
  if (response.status >= 300 && response.status <= 399 &&
      curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &next) == CURLE_OK && next) {
    location = next;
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
  std::string address = request.url;
  for (int hop = 0;; ++hop) {
    std::optional<std::string> location;
    auto response = get_once(request, address, trust, location);
    if (!response || !location) return response;
    if (hop == max_redirects) {
      return std::unexpected("error following redirect for url (" + request.url +
                             "): too many redirects");
    }
    address = std::move(*location);
  }
}

}  // namespace vt::shell
