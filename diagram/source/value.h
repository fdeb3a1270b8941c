// A configuration value as diagram sources write it (front matter, directives):
// null, boolean, number, text, list or object with keys in insertion order.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace pw::diagram {

class Value {
 public:
  using List = std::vector<Value>;
  using Object = std::vector<std::pair<std::string, Value>>;  // unique keys, insertion order
  enum class Kind { Null, Bool, Number, String, List, Object };

  Value() = default;
  static Value boolean(bool b) { return Value(Data(std::in_place_index<1>, b)); }
  static Value number(double n) { return Value(Data(std::in_place_index<2>, n)); }
  static Value string(std::string s) { return Value(Data(std::in_place_index<3>, std::move(s))); }
  static Value list(List items = {}) { return Value(Data(std::in_place_index<4>, std::move(items))); }
  static Value object(Object entries = {}) {
    return Value(Data(std::in_place_index<5>, std::move(entries)));
  }

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool isNull() const { return kind() == Kind::Null; }
  bool isBool() const { return kind() == Kind::Bool; }
  bool isNumber() const { return kind() == Kind::Number; }
  bool isString() const { return kind() == Kind::String; }
  bool isList() const { return kind() == Kind::List; }
  bool isObject() const { return kind() == Kind::Object; }

  // Callers check the kind first.
  bool asBool() const { return std::get<1>(data_); }
  double asNumber() const { return std::get<2>(data_); }
  const std::string& asString() const { return std::get<3>(data_); }
  const List& asList() const { return std::get<4>(data_); }
  List& asList() { return std::get<4>(data_); }
  const Object& asObject() const { return std::get<5>(data_); }
  Object& asObject() { return std::get<5>(data_); }

  // The member `key` of an object; null for a missing key or a non-object.
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);
  // Sets `key` of an object (appended when new, replaced in place otherwise).
  Value& set(std::string key, Value value);

  bool operator==(const Value&) const = default;

 private:
  using Data = std::variant<std::monostate, bool, double, std::string, List, Object>;
  explicit Value(Data data) : data_(std::move(data)) {}
  Data data_;
};

// The number `key` of a configuration section (null: none): the fallback when absent or not a
// finite number, else rounded to a whole number when `whole`, then clamped to [lo, hi].
double clampedNumber(const Value* section, std::string_view key, double fallback, double lo,
                     double hi, bool whole = false);

// clampedNumber of the section `config[section]`, whole numbers by default.
double numberSetting(const Value& config, std::string_view section, std::string_view key,
                     double fallback, double lo, double hi, bool whole = true);

// A setting that must be exactly `false` to switch off.
bool switchSetting(const Value& config, std::string_view section, std::string_view key);

}  // namespace pw::diagram
