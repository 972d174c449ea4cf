// The embedded asset table and how requests on the local origin are answered from it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vt {

struct AssetEntry {
  std::string_view key;                  // path below the local page directory, leading "/"
  std::span<const std::uint8_t> stored;  // Brotli-compressed content
  std::size_t served_size;
};

class AssetTable {
 public:
  constexpr AssetTable() = default;
  constexpr explicit AssetTable(std::span<const AssetEntry> entries) : entries_(entries) {}

  const AssetEntry* find(std::string_view key) const;
  // Decompressed content; decompressed on every call, nothing is cached.
  std::optional<std::string> get(std::string_view key) const;
  std::span<const AssetEntry> entries() const { return entries_; }

 private:
  std::span<const AssetEntry> entries_;
};

// The table compiled from offline/.
AssetTable embedded_assets();

struct ServedAsset {
  std::string_view key;
  std::string_view content_type;
  std::string body;
};

// Answers a request path of the local origin (the URL's path, without query and
// fragment): one trailing "/" removed, percent-decoded, "" meaning "index.html"; tries the
// name, name + ".html", name + "/index.html", then "index.html". nullopt only when the
// table has no "/index.html" or its data is corrupt.
std::optional<ServedAsset> serve_local_path(const AssetTable& table, std::string_view path);

// Content type by file extension; HTML for ".html".
std::string_view content_type_for(std::string_view key);

}  // namespace vt
