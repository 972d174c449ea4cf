/*
 * Answers the key from the credential store and creates it when needed. `desktop_offline_key` lets
 * one call through and queues the others; `serve_next` runs it through `fetch_or_create`, answers
 * it and takes the next, until an empty queue clears `busy`. Read, creation and write all belong
 * to one turn, so a waiting call finds the key that the call before it stored.
 */
#include "src/commands/offline_key.hpp"

#include <sodium.h>

#include <array>
#include <deque>
#include <memory>
#include <mutex>

#include "support/base64.hpp"

namespace vt {
namespace {

// 32 bytes make 11 Base64 groups of 4, so 44 characters, above `offline_key_min_bytes`. With 27
// bytes the text would have 36, and each call would replace the key stored before.
constexpr std::size_t offline_key_random_bytes = 32;

// Calls waiting for the one in flight. Kept in the state registry.
struct OfflineKeyQueue {
  std::mutex mutex;
  bool busy = false;
  std::deque<shell::Responder> waiting;
};

OfflineKeyQueue& queue_of(shell::App& app) {
  if (auto* queue = app.state().get<OfflineKeyQueue>()) return *queue;
  app.state().manage(std::make_shared<OfflineKeyQueue>());
  return *app.state().get<OfflineKeyQueue>();
}

std::string service_name(shell::App& app) {
  return std::string(app.context().config->product_name);
}

// Reads the entry, and creates the key when there is none worth keeping.
void fetch_or_create(shell::App& app, shell::Responder done) {
  app.credentials().read(
      service_name(app), std::string(offline_key_account),
      [&app, done = std::move(done)](std::expected<std::string, shell::CredentialError> stored) {
        if (stored && stored->size() >= offline_key_min_bytes) return done(Json(*stored));
        // Only a missing entry leads on to a new key. After any other read error a key may still
        // exist, and writing would overwrite it.
        if (!stored && !stored.error().no_entry) return done(std::unexpected(stored.error().text));
        auto key = new_offline_key();
        if (!key) return done(std::unexpected(key.error()));
        // The write consumes its own copy, while `key` stays with the callback for the answer.
        std::string copy = *key;
        app.credentials().write(
            service_name(app), std::string(offline_key_account), std::move(copy),
            [key = std::move(*key), done](std::expected<void, std::string> written) mutable {
              // A key the store did not take is dropped: the page must never hold a key
              // that the next call would not answer again.
              if (!written) {
                sodium_memzero(key.data(), key.size());
                return done(std::unexpected(written.error()));
              }
              done(Json(std::move(key)));
            });
      });
}

void serve_next(shell::App& app, OfflineKeyQueue& queue, shell::Responder respond) {
  fetch_or_create(app, [&app, &queue, respond = std::move(respond)](shell::CommandResult r) {
    // Answered with the mutex free and `busy` still true, so a call made from inside `respond`
    // joins the queue instead of blocking on the lock.
    respond(std::move(r));
    shell::Responder next;
    {
      std::lock_guard lock(queue.mutex);
      if (queue.waiting.empty()) {
        // Cleared under the same lock as the emptiness test; otherwise a call could queue in
        // between and wait with nothing left to serve it.
        queue.busy = false;
        return;
      }
      next = std::move(queue.waiting.front());
      queue.waiting.pop_front();
    }
    serve_next(app, queue, std::move(next));
  });
}

}  // namespace

std::expected<std::string, std::string> new_offline_key() {
  // `sodium_init` answers 1 when it has already run, so only a negative result is a failure.
  if (sodium_init() < 0) {
    return std::unexpected(std::string("the system's secure random generator is unavailable"));
  }
  std::array<std::uint8_t, offline_key_random_bytes> bytes;
  randombytes_buf(bytes.data(), bytes.size());
  std::string key = base64_encode(bytes);
  // A plain `memset` on a buffer about to go out of scope may be optimized away; `sodium_memzero`
  // is not.
  sodium_memzero(bytes.data(), bytes.size());
  return key;
}

void desktop_offline_key(shell::App& app, shell::Responder respond) {
  OfflineKeyQueue& queue = queue_of(app);
  {
    std::lock_guard lock(queue.mutex);
    if (queue.busy) {
      queue.waiting.push_back(std::move(respond));
      return;
    }
    queue.busy = true;
  }
  serve_next(app, queue, std::move(respond));
}

}  // namespace vt
