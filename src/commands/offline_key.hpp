// desktop_offline_key: a random per-user key kept in the desktop's credential store.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "shell/app.hpp"
#include "shell/command.hpp"

namespace vt {

inline constexpr std::string_view offline_key_account = "offline-key";
// A stored text this long or longer is the key, whatever it holds; a shorter one is replaced.
inline constexpr std::size_t offline_key_min_bytes = 40;

// Answers the stored key, or creates, stores and answers a new one (32 random bytes in
// standard Base64, 44 characters). Errors are the credential store's texts. Calls are served
// one at a time: a call that arrives while another waits for the store is answered after it,
// so two calls can never both create a key. Main thread only.
void desktop_offline_key(shell::App& app, shell::Responder respond);

// 32 bytes from the system's secure generator, as standard Base64 with padding.
std::expected<std::string, std::string> new_offline_key();

}  // namespace vt
