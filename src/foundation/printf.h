// printf-style texts with checked arguments.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace ombrelin {

/// A text, a number or an enum (as its number). Erasing the type here keeps the formatter out of every other file.
struct PrintArgument {
  enum class Kind { Text, Character, Int32, UInt32, Int64, UInt64, Real };

  template <typename T>
  PrintArgument(const T& value) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      Text = value;
    } else if constexpr (std::is_floating_point_v<T>) {
      Type = Kind::Real;
      Real = value;
    } else {
      static_assert(std::is_integral_v<T> || std::is_enum_v<T>, "only texts, numbers and enums can be printed");
      constexpr bool is_unsigned = std::is_unsigned_v<T>;
      Type = std::is_same_v<T, char> ? Kind::Character
             : sizeof(T) <= 4        ? (is_unsigned ? Kind::UInt32 : Kind::Int32)
                                     : (is_unsigned ? Kind::UInt64 : Kind::Int64);
      Number = static_cast<int64_t>(value);
    }
  }

  Kind Type = Kind::Text;
  std::string_view Text;
  int64_t Number = 0;
  double Real = 0;
};

enum class TextArguments { AsGiven, OnOneLine };

/// A format that does not fit its arguments is returned as it stands.
std::string PrintArguments(std::string_view format, std::initializer_list<PrintArgument> arguments,
                           TextArguments texts);

/// A number is as wide as its argument's type, whatever length the format gives it: "%ld" of an `int32_t` has 32 bits.
template <typename... Arguments>
std::string Printf(std::string_view format, const Arguments&... arguments) {
  return PrintArguments(format, {PrintArgument(arguments)...}, TextArguments::AsGiven);
}

}  // namespace ombrelin
