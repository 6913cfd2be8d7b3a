/*
 * Changes case, compares and hashes text one byte at a time, treating only the ASCII letters as
 * having case.
 */
#include "platform/ascii.h"

#include <algorithm>

namespace ombrelin {

std::string ToUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = ToUpper(c);
  return upper;
}

std::string ToLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = ToLower(c);
  return lower;
}

int CompareNoCase(std::string_view a, std::string_view b) {
  const size_t shared = std::min(a.size(), b.size());
  for (size_t i = 0; i < shared; ++i) {
    // Unsigned, so that bytes from 128 up sort after ASCII instead of before it.
    const int difference = static_cast<unsigned char>(ToUpper(a[i])) - static_cast<unsigned char>(ToUpper(b[i]));
    if (difference != 0) return difference;
  }
  // With the shared part equal, the shorter text sorts first.
  return (a.size() > b.size()) - (a.size() < b.size());
}

size_t HashNoCase::operator()(std::string_view text) const {
  size_t hash = 0xCBF29CE484222325;  // FNV-1a
  // Folding case first gives texts that EqualNoCase calls equal the same hash.
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(ToUpper(c))) * 0x100000001B3;
  return hash;
}

}  // namespace ombrelin
