/*
 * Parses JSON text into either of two document types by feeding nlohmann's SAX events to a
 * builder. Scalars go straight into the innermost open container; arrays and objects wait on a
 * stack and are attached to their parent once closed. A handler that returns false stops the
 * parse, and the text it left in the error field becomes the returned error. The public functions
 * differ only in the document type and in whether repeated keys are refused.
 */
#include "support/json.hpp"

#include <set>
#include <vector>

namespace vt {

namespace {

// Builds the document like nlohmann's own DOM parser (a repeated key keeps its last value),
// and can remember the keys of each open object so that a repeated one is refused instead.
// Its own stack of open values keeps the build free of recursion; the depth limit stops the
// parse as soon as one value too many is open.
template <typename J>
class Builder : public nlohmann::json_sax<J> {
 public:
  using typename nlohmann::json_sax<J>::number_integer_t;
  using typename nlohmann::json_sax<J>::number_unsigned_t;
  using typename nlohmann::json_sax<J>::number_float_t;
  using typename nlohmann::json_sax<J>::string_t;
  using typename nlohmann::json_sax<J>::binary_t;

  Builder(bool refuse_duplicates, std::size_t max_depth)
      : refuse_duplicates_(refuse_duplicates), max_depth_(max_depth) {}

  J result;
  std::string error;

  bool null() override { return put(nullptr); }
  bool boolean(bool v) override { return put(v); }
  bool number_integer(number_integer_t v) override { return put(v); }
  bool number_unsigned(number_unsigned_t v) override { return put(v); }
  bool number_float(number_float_t v, const string_t&) override { return put(v); }
  bool string(string_t& v) override { return put(v); }
  bool binary(binary_t& v) override { return put(J::binary(v)); }

  bool start_object(std::size_t) override { return open(J::object()); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(J::array()); }
  bool end_array() override { return close(); }

  bool key(string_t& k) override {
    // Each open object has its own key set, so the same name may occur again in a nested or
    // sibling object. The set is filled only when duplicates are refused.
    if (refuse_duplicates_ && !frames_.back().keys.insert(k).second) {
      error = "duplicate field `" + k + "`";
      return false;
    }
    // The value arrives in a later event, so the key is held here until put or open uses it.
    pending_key_ = k;
    return true;
  }

  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    error = ex.what();
    return false;
  }

 private:
  // One array or object that has been opened but not yet closed.
  struct Frame {
    J value;
    std::string key;  // where this value goes in its parent object
    std::set<std::string> keys;
  };
  bool refuse_duplicates_;
  std::size_t max_depth_;
  std::vector<Frame> frames_;
  std::string pending_key_;

  // Attaches a finished value: as the whole result when nothing is open, under the pending key in
  // an object, or at the end of an array. Assigning through operator[] is what makes a repeated
  // key keep its last value.
  bool put(J v) {
    if (frames_.empty()) {
      result = std::move(v);
    } else if (frames_.back().value.is_object()) {
      frames_.back().value[pending_key_] = std::move(v);
    } else {
      frames_.back().value.push_back(std::move(v));
    }
    return true;
  }
  bool open(J v) {
    // Only containers count towards the depth. With a limit of 2, "[[1]]" passes and the third
    // bracket of "[[[1]]]" is refused.
    if (frames_.size() >= max_depth_) {
      error = too_deep_text(max_depth_);
      return false;
    }
    frames_.push_back({std::move(v), pending_key_, {}});
    return true;
  }
  bool close() {
    // The frame must be popped before put runs, so that the value lands in its parent and not in
    // itself. Keys read inside the container have overwritten the pending key, so the saved one is
    // restored first. In {"a":{"b":1}}, closing the inner object brings back "a", and the object
    // is stored there.
    Frame f = std::move(frames_.back());
    frames_.pop_back();
    pending_key_ = f.key;
    return put(std::move(f.value));
  }
};

template <typename J>
std::expected<J, std::string> parse_with(std::string_view text, bool refuse_duplicates,
                                         std::size_t max_depth) {
  Builder<J> b(refuse_duplicates, max_depth);
  // Strict mode makes anything but whitespace after the JSON value an error.
  const bool ok = J::sax_parse(text, &b, nlohmann::detail::input_format_t::json, /*strict=*/true);
  if (!ok) return std::unexpected(b.error.empty() ? std::string("invalid JSON") : b.error);
  return std::move(b.result);
}

}  // namespace

std::string_view json_kind(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "boolean";
    case Json::value_t::string:
      return "string";
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    // Integers, unsigned integers and floats are separate types in nlohmann's enum, and is_number
    // covers all three.
    default:
      return v.is_number() ? "number" : "value";
  }
}

std::string too_deep_text(std::size_t max_depth) {
  return "nested deeper than " + std::to_string(max_depth) + " levels";
}

std::expected<Json, std::string> parse_json(std::string_view text, std::size_t max_depth) {
  return parse_with<Json>(text, false, max_depth);
}

std::expected<Json, std::string> parse_json_no_duplicates(std::string_view text,
                                                          std::size_t max_depth) {
  return parse_with<Json>(text, true, max_depth);
}

std::expected<PlainJson, std::string> parse_plain_json(std::string_view text,
                                                       std::size_t max_depth) {
  return parse_with<PlainJson>(text, false, max_depth);
}

}  // namespace vt
