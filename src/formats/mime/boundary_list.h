// The walk through a message's multiparts. It finds the parts and copies no body.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "formats/mime/body_section.h"
#include "formats/mime/header_block.h"

namespace ombrelin {

inline constexpr std::size_t kMaxMimeParts = 200;
inline constexpr int kMaxMultipartDepth = 32;

/// A part where it stands in the message text, which must outlive it.
struct LocatedSection {
  BodySection Section;   ///< All fields but the body.
  MessagePieces Pieces;  ///< Its headers and its still encoded body.
};

struct BoundaryList {
  std::vector<LocatedSection> Parts;
  std::optional<LocatedSection> Unfinished;  ///< The last part of a message that breaks off before its delimiter.
  bool Complete = false;  ///< False when a delimiter is missing or a limit was reached; what was found stays listed.

  /// The first part, be it the unfinished one, that passes the test; null when none does.
  template <typename Test>
  const LocatedSection* FindIf(Test test) const {
    for (const LocatedSection& part : Parts) {
      if (test(part.Section)) return &part;
    }
    return Unfinished && test(Unfinished->Section) ? &*Unfinished : nullptr;
  }
};

/// Whether preambles, closing delimiters and (after their parts) the multiparts themselves are listed too.
enum class Framing { Skip, Record };

/// The parts of a message in order. A message that is not multipart is its own only part; a text without an empty
/// line has none. A part without a content type is "text/plain".
BoundaryList GetBoundaryList(std::string_view message, Framing framing = Framing::Skip);

enum class BodyDecoding { Keep, Decode };

/// A copy of the part with its body. Decoding undoes quoted-printable and base64 and clears the encoding; any other
/// body, and base64 that does not decode, stays as it is. A textual body that is not (or no longer) encoded is
/// converted to `target_charset` when both that and the part's own charset are given.
BodySection ExtractContent(const LocatedSection& part, BodyDecoding decoding, std::string_view target_charset = {});

}  // namespace ombrelin
