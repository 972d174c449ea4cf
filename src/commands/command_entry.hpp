// One row of the command table: a name, a body, and the keys of the body's arguments. The
// argument types come from the body's parameters, so a row cannot read a key as one type and
// hand the body another.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "shell/app.hpp"
#include "shell/command.hpp"
#include "src/commands/arguments.hpp"

namespace vt {

// An argument key as a template argument (a string_view cannot be one).
template <std::size_t N>
struct ArgumentKey {
  char text[N];
  consteval ArgumentKey(const char (&key)[N]) { std::copy_n(key, N, text); }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

// Reads a call's arguments and answers it exactly once.
using CommandRunner = void (*)(shell::App&, const CommandArguments&, shell::Responder&);

struct CommandEntry {
  std::string_view name;
  CommandRunner run;
};

namespace command_body {

// What a body parameter is read as: text arrives as std::string and is passed on as whatever
// the body takes (a string_view included).
template <typename P>
using Stored = std::conditional_t<std::is_same_v<std::remove_cvref_t<P>, std::string_view>,
                                  std::string, std::remove_cvref_t<P>>;

template <typename Tuple, std::size_t... I>
auto first(std::index_sequence<I...>) -> std::tuple<std::tuple_element_t<I, Tuple>...>;

// A body is `CommandResult (App&, arguments...)`, answered when it returns, or
// `void (App&, arguments..., Responder)`, which answers by itself (later, or from a worker).
template <typename Body>
struct Signature;

template <typename... P>
struct Signature<shell::CommandResult (*)(shell::App&, P...)> {
  using Arguments = std::tuple<Stored<P>...>;
  static constexpr bool answers_itself = false;
};

template <typename... P>
struct Signature<void (*)(shell::App&, P...)> {
  static_assert(
      sizeof...(P) > 0 &&
          std::is_same_v<
              std::remove_cvref_t<std::tuple_element_t<sizeof...(P) - 1, std::tuple<P...>>>,
              shell::Responder>,
      "a body that returns nothing must take the responder last");
  using Arguments =
      decltype(first<std::tuple<Stored<P>...>>(std::make_index_sequence<sizeof...(P) - 1>()));
  static constexpr bool answers_itself = true;
};

template <auto body, ArgumentKey... keys>
void run(shell::App& app, const CommandArguments& args, shell::Responder& respond) {
  using Body = Signature<decltype(body)>;
  auto read = [&]<typename... T>(std::type_identity<std::tuple<T...>>) {
    return args.read<T...>({keys.view()...});
  }(std::type_identity<typename Body::Arguments>());
  if (!read) return respond(std::unexpected(std::move(read.error())));
  std::apply(
      [&](auto&... values) {
        if constexpr (Body::answers_itself) {
          body(app, values..., std::move(respond));
        } else {
          respond(body(app, values...));
        }
      },
      *read);
}

}  // namespace command_body

// The row for `body` named `name`, reading `keys` in order. A key for each argument the body
// takes, no more and no fewer, or the row does not compile.
template <auto body, ArgumentKey... keys>
consteval CommandEntry command(std::string_view name) {
  using Body = command_body::Signature<decltype(body)>;
  static_assert(std::tuple_size_v<typename Body::Arguments> == sizeof...(keys),
                "one key per argument of the body");
  return {name, &command_body::run<body, keys...>};
}

}  // namespace vt
