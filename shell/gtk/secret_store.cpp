#include "shell/gtk/secret_store.hpp"

#include <libsecret/secret.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "shell/gtk/handle.hpp"

namespace vt::shell::gtk {

namespace {

const SecretSchema* schema() {
  static const SecretSchema s = {"com.morlund.vantiro.ops.Credential",
                                 SECRET_SCHEMA_DONT_MATCH_NAME,
                                 {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr};
  return &s;
}

// Without a reachable service the store cannot be used at all; anything else is a failure
// of the store itself.
std::string display_text(const GError* error) {
  if (!error) return "Platform secure storage failure: unknown error";
  if (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR) {
    if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
        g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
        g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND)) {
      return std::string("Couldn't access platform secure storage: ") + error->message;
    }
  }
  return std::string("Platform secure storage failure: ") + error->message;
}

// How long one read or write may take. A service that owns its name but never replies, or an
// unlock prompt nobody answers, would otherwise hold the page's call (and every offline-key call
// queued behind it) for ever: libsecret waits for prompts without a limit. Long enough for the
// user to type the keyring password into an unlock prompt, which counts against it.
constexpr std::chrono::seconds kAnswerBound{30};

std::string timed_out_text() {
  return "Couldn't access platform secure storage: the Secret Service did not answer within " +
         std::to_string(kAnswerBound.count()) + " seconds";
}

// One call's answer, given once: by libsecret's completion or by the deadline, whichever comes
// first. At the deadline the call is cancelled (an open prompt is dismissed); libsecret still
// completes it later, and that completion then finds the answer given.
template <typename Result>
struct Answer {
  std::function<void(Result)> done;
  GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
  guint deadline = 0;

  void give(Result result) {
    if (!done) return;
    if (deadline) g_source_remove(deadline);
    deadline = 0;
    auto once = std::move(done);
    done = nullptr;
    once(std::move(result));
  }
};

using ReadAnswer = Answer<std::expected<std::string, CredentialError>>;
using WriteAnswer = Answer<std::expected<void, std::string>>;

template <typename Result>
std::shared_ptr<Answer<Result>> answer_within_bound(std::function<void(Result)> done,
                                                    Result on_timeout) {
  auto answer = std::make_shared<Answer<Result>>();
  answer->done = std::move(done);
  struct Timer {
    std::shared_ptr<Answer<Result>> answer;
    Result on_timeout;
  };
  answer->deadline = g_timeout_add_seconds_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(kAnswerBound.count()),
      [](gpointer data) -> gboolean {
        auto* timer = static_cast<Timer*>(data);
        timer->answer->deadline = 0;  // this source ends with the return below
        g_cancellable_cancel(timer->answer->cancellable.get());
        timer->answer->give(std::move(timer->on_timeout));
        return G_SOURCE_REMOVE;
      },
      new Timer{answer, std::move(on_timeout)},
      [](gpointer data) { delete static_cast<Timer*>(data); });
  return answer;
}

struct ReadJob {
  std::string service, account;
  std::shared_ptr<ReadAnswer> answer;

  GCancellable* cancellable() const { return answer->cancellable.get(); }
  void done(std::expected<std::string, CredentialError> result) { answer->give(std::move(result)); }
};

struct WriteJob {
  std::shared_ptr<WriteAnswer> answer;

  void done(std::expected<void, std::string> result) { answer->give(std::move(result)); }
};

// The table owns copies of the values: libsecret keeps a reference to it past the call that
// takes it (until the service is connected), so it must not point into the caller's strings.
GHashTablePtr attributes(const std::string& service, const std::string& account) {
  GHashTablePtr a(g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, g_free));
  g_hash_table_insert(a.get(), const_cast<char*>("service"), g_strdup(service.c_str()));
  g_hash_table_insert(a.get(), const_cast<char*>("account"), g_strdup(account.c_str()));
  return a;
}

// Wipes the memory before freeing it.
using SecretPtr = Handle<gchar, secret_password_free>;

// A lookup that found nothing may also mean a locked keyring whose unlock was dismissed.
// Searching without unlocking tells the two apart.
void on_search(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<ReadJob> job(static_cast<ReadJob*>(data));
  GError* raw = nullptr;
  GObjectListPtr items(secret_service_search_finish(SECRET_SERVICE(source), result, &raw));
  GErrorPtr error(raw);
  bool locked = false;
  for (GList* i = items.get(); i; i = i->next)
    locked |= secret_item_get_locked(SECRET_ITEM(i->data));
  items.reset();
  if (error) return job->done(std::unexpected(CredentialError{false, display_text(error.get())}));
  if (locked) {
    return job->done(std::unexpected(
        CredentialError{false, "Couldn't access platform secure storage: the keyring is locked"}));
  }
  job->done(std::unexpected(CredentialError{true, "No matching entry found in secure storage"}));
}

void on_service(GObject*, GAsyncResult* result, gpointer data) {
  auto* job = static_cast<ReadJob*>(data);
  GError* raw = nullptr;
  GObjectPtr<SecretService> service(secret_service_get_finish(result, &raw));
  GErrorPtr error(raw);
  if (!service) {
    std::unique_ptr<ReadJob> owned(job);
    return owned->done(std::unexpected(CredentialError{false, display_text(error.get())}));
  }
  secret_service_search(service.get(), schema(), attributes(job->service, job->account).get(),
                        SECRET_SEARCH_ALL, job->cancellable(), on_search, job);
}

void on_lookup(GObject*, GAsyncResult* result, gpointer data) {
  auto* job = static_cast<ReadJob*>(data);
  GError* raw = nullptr;
  SecretPtr secret(secret_password_lookup_finish(result, &raw));
  GErrorPtr error(raw);
  if (error) {
    std::unique_ptr<ReadJob> owned(job);
    return owned->done(std::unexpected(CredentialError{false, display_text(error.get())}));
  }
  if (!secret) {
    // SECRET_SERVICE_NONE: loading collections here trips an assertion without a service.
    return secret_service_get(SECRET_SERVICE_NONE, job->cancellable(), on_service, job);
  }
  std::unique_ptr<ReadJob> owned(job);
  const bool text = g_utf8_validate(secret.get(), -1, nullptr);
  std::string value = text ? std::string(secret.get()) : std::string();
  secret.reset();
  if (!text)
    return owned->done(std::unexpected(CredentialError{false, "Data is not UTF-8 encoded"}));
  owned->done(std::move(value));
}

void on_store(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<WriteJob> job(static_cast<WriteJob*>(data));
  GError* raw = nullptr;
  const bool stored = secret_password_store_finish(result, &raw);
  GErrorPtr error(raw);
  if (!stored) return job->done(std::unexpected(display_text(error.get())));
  job->done({});
}

}  // namespace

void SecretStore::read(std::string service, std::string account,
                       std::function<void(std::expected<std::string, CredentialError>)> done) {
  auto answer = answer_within_bound<std::expected<std::string, CredentialError>>(
      std::move(done), std::unexpected(CredentialError{false, timed_out_text()}));
  auto* job = new ReadJob{std::move(service), std::move(account), std::move(answer)};
  secret_password_lookupv(schema(), attributes(job->service, job->account).get(),
                          job->cancellable(), on_lookup, job);
}

void SecretStore::write(std::string service, std::string account, std::string secret,
                        std::function<void(std::expected<void, std::string>)> done) {
  auto answer = answer_within_bound<std::expected<void, std::string>>(
      std::move(done), std::unexpected(timed_out_text()));
  auto* job = new WriteJob{std::move(answer)};
  const std::string label = service + " (" + account + ")";
  secret_password_storev(schema(), attributes(service, account).get(), SECRET_COLLECTION_DEFAULT,
                         label.c_str(), secret.c_str(), job->answer->cancellable.get(), on_store,
                         job);
  // Do not keep a copy of the secret around longer than the call.
  std::fill(secret.begin(), secret.end(), '\0');
}

}  // namespace vt::shell::gtk
