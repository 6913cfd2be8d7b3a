#include "foundation/base64.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "foundation/strings.h"

namespace ombrelin {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kSkipped = " \t\r\n\v\f";

constexpr uint8_t kSkip = 64;
constexpr uint8_t kInvalid = 65;

constexpr std::array<uint8_t, 256> kDigitValues = [] {
  std::array<uint8_t, 256> values{};
  values.fill(kInvalid);
  for (const char c : kSkipped) values[static_cast<unsigned char>(c)] = kSkip;
  for (size_t i = 0; i < kAlphabet.size(); ++i)
    values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<uint8_t>(i);
  return values;
}();

// The two digits of each 12 bits, as they lie in memory, so that three bytes take two lookups: uploads are encoded as
// they arrive.
constexpr auto kDigitPairs = [] {
  std::array<std::array<char, 2>, 4096> pairs{};
  for (size_t i = 0; i < pairs.size(); ++i) pairs[i] = {kAlphabet[i >> 6], kAlphabet[i & 63]};
  return pairs;
}();

// Writes the digits of `data`, with their padding, from `out` on. Six bytes at a time where eight can be read: one
// load gives the four pairs of digits, which go out in one store.
char* EncodeInto(std::string_view data, char* out) {
  const auto* in = reinterpret_cast<const unsigned char*>(data.data());
  size_t at = 0;
  for (; at + 8 <= data.size(); at += 6, out += 8) {
    uint64_t bytes = 0;
    std::memcpy(&bytes, in + at, 8);
    if constexpr (std::endian::native == std::endian::little) bytes = __builtin_bswap64(bytes);
    std::memcpy(out, kDigitPairs[bytes >> 52].data(), 2);
    std::memcpy(out + 2, kDigitPairs[(bytes >> 40) & 0xFFF].data(), 2);
    std::memcpy(out + 4, kDigitPairs[(bytes >> 28) & 0xFFF].data(), 2);
    std::memcpy(out + 6, kDigitPairs[(bytes >> 16) & 0xFFF].data(), 2);
  }
  const size_t whole = data.size() - data.size() % 3;
  for (; at < whole; at += 3, out += 4) {
    const uint32_t group = uint32_t{in[at]} << 16 | uint32_t{in[at + 1]} << 8 | in[at + 2];
    std::memcpy(out, kDigitPairs[group >> 12].data(), 2);
    std::memcpy(out + 2, kDigitPairs[group & 0xFFF].data(), 2);
  }
  if (const size_t rest = data.size() - whole; rest > 0) {
    const uint32_t group = uint32_t{in[whole]} << 16 | (rest == 2 ? uint32_t{in[whole + 1]} << 8 : 0);
    out[0] = kAlphabet[group >> 18];
    out[1] = kAlphabet[(group >> 12) & 63];
    out[2] = rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    out[3] = '=';
    out += 4;
  }
  return out;
}

}  // namespace

std::string ToBase64(std::string_view data) {
  std::string text((data.size() + 2) / 3 * 4, '=');
  EncodeInto(data, text.data());
  return text;
}

std::string ToWrappedBase64(std::string_view data) {
  std::string text;
  AppendWrappedBase64(text, data);
  return text;
}

size_t WrappedBase64Size(size_t bytes) {
  const size_t lines = (bytes + kBase64BytesPerLine - 1) / kBase64BytesPerLine;
  return (bytes + 2) / 3 * 4 + (lines > 0 ? (lines - 1) * 2 : 0);
}

char* WriteWrappedBase64(std::string_view data, char* out) {
  for (size_t start = 0; start < data.size(); start += kBase64BytesPerLine) {
    if (start > 0) out = std::copy_n("\r\n", 2, out);
    out = EncodeInto(data.substr(start, kBase64BytesPerLine), out);
  }
  return out;
}

// Sized once and written in place: a file of many megabytes is neither grown nor copied on the way.
void AppendWrappedBase64(std::string& text, std::string_view data) {
  const size_t start = text.size();
  text.resize(start + WrappedBase64Size(data.size()));
  WriteWrappedBase64(data, text.data() + start);
}

std::optional<std::string> FromBase64(std::string_view text) {
  std::string data;
  data.reserve(text.size() / 4 * 3 + 2);
  Base64Decoder decoder(data);
  if (!decoder.Add(text) || !decoder.Finish()) return std::nullopt;
  return data;
}

// Room for the most that the piece can give is made first and written in place, then cut to what it gave.
bool Base64Decoder::Add(std::string_view text) {
  if (failed_) return false;
  const size_t start = out_.size();
  out_.resize(start + (in_group_ + text.size()) / 4 * 3);
  char* out = out_.data() + start;
  for (const char c : text) {
    const uint8_t value = kDigitValues[static_cast<unsigned char>(c)];
    if (value == kSkip) continue;
    if (c == '=') {
      ++padding_;
      continue;
    }
    if (value == kInvalid || padding_ > 0) {
      failed_ = true;
      break;
    }
    group_ = group_ << 6 | value;
    if (++in_group_ < 4) continue;
    *out++ = static_cast<char>(group_ >> 16);
    *out++ = static_cast<char>(group_ >> 8);
    *out++ = static_cast<char>(group_);
    in_group_ = 0;
  }
  out_.resize(static_cast<size_t>(out - out_.data()));
  return !failed_;
}

bool Base64Decoder::Finish() {
  if (failed_ || in_group_ == 1 || (padding_ > 0 && padding_ != (4 - in_group_) % 4)) return false;
  if (in_group_ > 0) group_ <<= 6 * (4 - in_group_);
  if (in_group_ >= 2) out_.push_back(static_cast<char>(group_ >> 16));
  if (in_group_ == 3) out_.push_back(static_cast<char>(group_ >> 8));
  in_group_ = 0;
  return true;
}

}  // namespace ombrelin
