// A parsed header block that can be changed and written back.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "formats/mime/header_parameters.h"

namespace ombrelin {

struct Header {
  std::string Name;
  std::string Value;                                  ///< Unfolded, in UTF-8.
  std::map<std::string, HeaderParameter> Parameters;  ///< Only of Content-Type and Content-Disposition.
  bool NotDecoded = false;                            ///< Encoded words were left as they stood.

  /// Raw header text as UTF-8: unchanged when it is valid UTF-8, otherwise read as Windows-1252.
  static std::string toUtf8(std::string text);
};

enum class EncodedWords { Keep, Decode };

class HeaderCollection {
 public:
  /// Replaces the collection by the headers of a header block. An empty text changes nothing.
  void Load(std::string_view header_text, EncodedWords words = EncodedWords::Keep);

  /// The headers joined by CR LF, with no line end after the last. Non-ASCII words become encoded words, and long
  /// values are folded at blanks.
  std::string Serialise() const;

  /// The first header of that name, in any case, or null. Valid until the collection changes.
  const Header* Find(std::string_view name) const;
  bool HeaderExists(std::string_view name) const { return Find(name) != nullptr; }

  /// Gives the first header of that name a new value, without parameters, or appends a new header.
  /// Line breaks in the value are dropped.
  void SetHeaderValue(std::string_view name, std::string_view value);

  const std::vector<Header>& Headers() const { return headers_; }
  bool IsModified() const { return modified_; }

 private:
  void Add(std::string_view name, std::string value, EncodedWords words);

  std::vector<Header> headers_;
  bool modified_ = false;
};

}  // namespace ombrelin
