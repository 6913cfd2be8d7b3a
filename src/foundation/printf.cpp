#include "foundation/printf.h"

#include <algorithm>

#include <fmt/args.h>
#include <fmt/printf.h>

#include "platform/ascii.h"

namespace ombrelin {
namespace {

using ArgumentStore = fmt::dynamic_format_arg_store<fmt::printf_context>;

void AddText(ArgumentStore& store, std::string_view text, TextArguments texts) {
  if (texts == TextArguments::AsGiven || std::ranges::none_of(text, IsControl)) {
    return store.push_back(text.empty() ? fmt::string_view("") : fmt::string_view(text));
  }
  std::string line(text);
  std::ranges::replace_if(line, IsControl, ' ');
  store.push_back(line);
}

void Add(ArgumentStore& store, const PrintArgument& argument, TextArguments texts) {
  using Kind = PrintArgument::Kind;
  switch (argument.Type) {
    case Kind::Text:
      return AddText(store, argument.Text, texts);
    case Kind::Character:
      return store.push_back(static_cast<char>(argument.Number));
    case Kind::Int32:
      return store.push_back(static_cast<int32_t>(argument.Number));
    case Kind::UInt32:
      return store.push_back(static_cast<uint32_t>(argument.Number));
    case Kind::Int64:
      return store.push_back(argument.Number);
    case Kind::UInt64:
      return store.push_back(static_cast<uint64_t>(argument.Number));
    case Kind::Real:
      return store.push_back(argument.Real);
  }
}

// Given an "l", the formatter would widen a 32-bit number to this platform's 64-bit long.
std::string WithoutLengths(std::string_view format) {
  std::string plain;
  bool in_conversion = false;
  for (const char c : format) {
    if (in_conversion && c == 'l') continue;
    plain += c;
    in_conversion = in_conversion ? !IsLetter(c) && c != '%' : c == '%';
  }
  return plain;
}

}  // namespace

std::string PrintArguments(std::string_view format, std::initializer_list<PrintArgument> arguments,
                           TextArguments texts) {
  ArgumentStore store;
  for (const PrintArgument& argument : arguments) Add(store, argument, texts);
  try {
    return fmt::vsprintf(WithoutLengths(format), fmt::printf_args(store));
  } catch (const fmt::format_error&) {
    return std::string(format);
  }
}

}  // namespace ombrelin
