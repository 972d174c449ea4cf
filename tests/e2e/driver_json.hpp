// JSON text for the driver parts' answers.
#pragma once

#include <glib.h>

#include <string>

namespace vtops_e2e {

// A JSON string of `text` (nullptr: ""); UTF-8 passes as it is.
inline std::string json_string(const char* text) {
  std::string out = "\"";
  for (const char* p = text ? text : ""; *p; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      g_snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace vtops_e2e
