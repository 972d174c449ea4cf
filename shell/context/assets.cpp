/*
 * Answers local page requests from a table of Brotli-compressed files. A request path is trimmed
 * and decoded, turned into a short list of candidate keys, and the first key found in the table is
 * decompressed and typed by its extension. Entries and keys are views into the table's data, so
 * that data must outlive the results that refer to it.
 */
#include "shell/context/assets.hpp"

#include <array>

#include "support/brotli.hpp"

namespace vt {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Byte-wise percent-decoding: a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    // The bound is tested before the digits are read, so a cut-off "%4" at the end is copied as it
    // stands; "%41" gives 4 * 16 + 1 = 65, "A".
    if (in[i] == '%' && i + 2 < in.size() && hex_value(in[i + 1]) >= 0 &&
        hex_value(in[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(in[i + 1]) * 16 + hex_value(in[i + 2])));
      i += 2;
    } else {
      out.push_back(in[i]);
    }
  }
  return out;
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.ends_with(suffix);
}

}  // namespace

const AssetEntry* AssetTable::find(std::string_view key) const {
  for (const auto& e : entries_) {
    if (e.key == key) return &e;
  }
  return nullptr;
}

std::optional<std::string> AssetTable::get(std::string_view key) const {
  const AssetEntry* e = find(key);
  if (!e) return std::nullopt;
  return brotli_decompress(e->stored);
}

std::string_view content_type_for(std::string_view key) {
  struct Type {
    std::string_view ext, type;
  };
  static constexpr std::array<Type, 9> types{{
      {".html", "text/html"},
      {".css", "text/css"},
      {".js", "text/javascript"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/vnd.microsoft.icon"},
      {".woff2", "font/woff2"},
      {".txt", "text/plain"},
  }};
  for (const auto& t : types) {
    if (ends_with(key, t.ext)) return t.type;
  }
  return "application/octet-stream";
}

std::optional<ServedAsset> serve_local_path(const AssetTable& table, std::string_view path) {
  // Trimmed before decoding, so a trailing "%2F" is not taken for this slash.
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string name = percent_decode(path);
  if (name.starts_with('/')) name.erase(0, 1);
  if (name.empty()) name = "index.html";

  const std::array<std::string, 4> candidates{"/" + name, "/" + name + ".html",
                                              "/" + name + "/index.html", "/index.html"};
  for (const auto& key : candidates) {
    const AssetEntry* e = table.find(key);
    if (!e) continue;
    auto body = brotli_decompress(e->stored);
    // A matching entry that does not decompress ends the search; going on would hide corrupt data
    // behind the index page.
    if (!body) return std::nullopt;
    // Typed by the key found, not the path asked for: "/help" served from "/help.html" is
    // text/html.
    return ServedAsset{e->key, content_type_for(e->key), std::move(*body)};
  }
  return std::nullopt;
}

}  // namespace vt
