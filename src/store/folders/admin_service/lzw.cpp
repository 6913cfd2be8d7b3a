#include "store/folders/admin_service/lzw.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/process.h"

namespace ombrelin {
namespace {

constexpr size_t kSingleByteCodes = 256;
constexpr size_t kMaxCodes = 1023;
constexpr size_t kMaxPhraseLength = 62;
constexpr size_t kNoCode = 0xFFFF;

void AppendCode(std::string& codes, size_t code) {
  codes += static_cast<char>(code & 0xFF);
  codes += static_cast<char>(code >> 8);
}

size_t ReadCode(std::string_view codes, size_t at) {
  return static_cast<uint8_t>(codes[at]) + 256U * static_cast<uint8_t>(codes[at + 1]);
}

}  // namespace

std::string LZWCompress(std::string_view data) {
  std::string codes;
  if (data.empty()) return codes;

  // An entry is known by the code of its phrase and the byte that follows.
  std::unordered_map<size_t, size_t> entries;
  size_t next_code = kSingleByteCodes;
  size_t phrase = static_cast<uint8_t>(data.front());
  size_t phrase_length = 1;
  for (const char c : data.substr(1)) {
    const size_t byte = static_cast<uint8_t>(c);
    const size_t key = phrase * kSingleByteCodes + byte;
    const auto longer = entries.find(key);
    if (longer != entries.end() && phrase_length < kMaxPhraseLength) {
      phrase = longer->second;
      ++phrase_length;
      continue;
    }
    AppendCode(codes, phrase);
    // A duplicate uses up a code too, as it does on the other side.
    if (next_code < kMaxCodes) entries.emplace(key, next_code++);
    phrase = byte;
    phrase_length = 1;
  }
  AppendCode(codes, phrase);
  return codes;
}

std::optional<std::string> LZWExpand(std::string_view codes, size_t max_size) {
  if (codes.size() % 2 != 0) return std::nullopt;

  std::vector<std::string> entries;
  for (size_t byte = 0; byte < kSingleByteCodes; ++byte) {
    entries.emplace_back(1, static_cast<char>(byte));
  }

  std::string data;
  std::string previous;
  for (size_t at = 0; at < codes.size(); at += 2) {
    const size_t code = ReadCode(codes, at);
    const bool adds_entry = !previous.empty() && entries.size() < kMaxCodes;
    std::string phrase;
    if (code < entries.size()) {
      phrase = entries[code];
    } else if (code == entries.size() && adds_entry) {
      phrase = previous + previous.front();
    } else {
      if (code == kNoCode) WriteStandardOutput("Something wrong\n");
      return std::nullopt;
    }
    if (data.size() + phrase.size() > max_size) return std::nullopt;
    if (adds_entry) entries.push_back(previous + phrase.front());
    data += phrase;
    previous = std::move(phrase);
  }
  return data;
}

}  // namespace ombrelin
