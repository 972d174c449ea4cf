// Measures URL parsing throughput on the shared URL sets: urls-app.txt (one URL a line) and
// urls-wpt.hex (hex-encoded UTF-8 a line, as some inputs hold tabs and newlines).
// Usage: url_parse [data-dir]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "url/url.hpp"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::vector<std::string> decode_hex_lines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const auto& line : lines) {
    std::string bytes;
    for (size_t i = 0; i + 1 < line.size(); i += 2) {
      bytes.push_back(static_cast<char>(hex_digit(line[i]) * 16 + hex_digit(line[i + 1])));
    }
    out.push_back(std::move(bytes));
  }
  return out;
}

// Parses every input once; returns the seconds taken. `sink` keeps the work observable.
double run_once(const std::vector<std::string>& urls, size_t& sink) {
  const auto start = Clock::now();
  for (const auto& input : urls) {
    const auto url = vt::url::Url::parse(input);
    sink += url ? url->href().size() : 1;
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Median URLs per second over 15 timed rounds, each of enough passes to last 20 ms or more.
double urls_per_second(const std::vector<std::string>& urls, size_t& sink) {
  if (urls.empty()) return 0;
  run_once(urls, sink);  // warm-up: caches, the allocator, ICU's data
  int passes = 1;
  while (true) {
    double t = 0;
    for (int i = 0; i < passes; ++i)
      t += run_once(urls, sink);
    if (t > 0.02) break;
    passes *= 2;
  }
  constexpr int repetitions = 15;
  std::vector<double> rates;
  for (int r = 0; r < repetitions; ++r) {
    double t = 0;
    for (int i = 0; i < passes; ++i)
      t += run_once(urls, sink);
    rates.push_back(static_cast<double>(urls.size()) * passes / t);
  }
  std::nth_element(rates.begin(), rates.begin() + repetitions / 2, rates.end());
  return rates[repetitions / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : VTOPS_BENCH_DATA_DIR;
  const auto app = read_lines(dir + "/urls-app.txt");
  const auto wpt = decode_hex_lines(read_lines(dir + "/urls-wpt.hex"));
  if (app.empty() || wpt.empty()) {
    std::fprintf(stderr, "url_parse: no inputs in %s (urls-app.txt, urls-wpt.hex)\n", dir.c_str());
    return 1;
  }
  std::vector<std::string> combined = app;
  combined.insert(combined.end(), wpt.begin(), wpt.end());

  size_t failures = 0;
  for (const auto& input : combined)
    failures += vt::url::Url::parse(input) ? 0 : 1;

  size_t sink = 0;
  const struct {
    const char* name;
    const std::vector<std::string>& urls;
  } sets[] = {{"app", app}, {"wpt", wpt}, {"combined", combined}};
  std::printf("url_parse: single thread, median of 15 rounds after warm-up\n");
  for (const auto& set : sets) {
    const double rate = urls_per_second(set.urls, sink);
    std::printf("%-9s %4zu URLs  %10.0f URLs/s  %7.1f ns/URL\n", set.name, set.urls.size(), rate,
                1e9 / rate);
  }
  std::printf("(%zu of %zu inputs fail to parse; checksum %zu)\n", failures, combined.size(), sink);
  return 0;
}
