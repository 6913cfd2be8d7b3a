// Walks XML text tag by tag for the WBXML encoders. Unlike a parser it builds no tree, decodes no
// entities and accepts any byte in a text, so message bodies pass through it unchanged.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

/// One tag, and for a start tag the text that follows it.
struct ScannedTag {
  enum class Kind {
    Start,  ///< Has content; an End follows in due course.
    Empty,  ///< `<a/>`, or `<a></a>` taken as one tag.
    End,
  };

  Kind Type = Kind::End;
  std::string_view Name;  ///< With its prefix, without attributes.
  std::string_view Text;  ///< Valid until the scanner's next step.
  bool TextIsCData = false;
};

class TagScanner {
 public:
  /// `xml` must outlive the scanner.
  explicit TagScanner(std::string_view xml) : rest_(xml) {}

  /// The next tag; none at the end. Declarations, comments and text that does not directly follow
  /// a start tag are passed over. Adjacent CDATA sections are joined.
  std::optional<ScannedTag> Next();

  /// Passes over the rest of the element whose Start tag was just returned.
  void SkipElement();

 private:
  std::optional<std::string_view> NextMarkup();
  std::string_view TakeUntil(std::string_view terminator);
  std::string_view TakeCData();

  std::string_view rest_;
  std::string joined_;
};

/// False when `text`, which follows a start tag, begins with an end tag.
bool HasChildContent(std::string_view text);

/// The text of the first element called `name`, byte for byte; none when there is no such element.
std::optional<std::string> FindElementBytes(std::string_view xml, std::string_view name);

}  // namespace ombrelin
