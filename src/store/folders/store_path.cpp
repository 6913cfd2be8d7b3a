/*
 * Builds store paths from names, and finds the store's areas in finished paths. Building goes
 * through BuildStorePath, which joins the mail root, postoffice, area directory and, where the
 * area's layout asks for it, the mailbox, then lets AppendFolderPath add the folder; one refused
 * name on the way gives nothing for the whole path. The other direction splits a path and looks
 * for an area's directory name below the mail root. Segments serves both, so doubled, leading and
 * trailing separators count for nothing in either.
 */
#include "store/folders/store_path.h"

#include <algorithm>
#include <vector>

#include "foundation/settings.h"
#include "foundation/strings.h"
#include "platform/paths.h"

namespace ombrelin {
namespace {

struct AreaLayout {
  std::string_view Directory;
  bool ByMailbox = false;
};

constexpr AreaLayout LayoutOf(StoreArea area) {
  switch (area) {
    case StoreArea::Mail:
      return {"MAILROOT", true};
    case StoreArea::Files:
      return {"FILEROOT", true};
    case StoreArea::SearchIndex:
      return {"INDEXROOT", true};
    case StoreArea::Public:
      return {"PUBROOT", false};
    case StoreArea::SharedContacts:
      return {"VCFROOT", false};
  }
  return {};
}

// The views point into the caller's text, which must outlive them. "/Inbox//Sub/" gives "Inbox"
// and "Sub": separators are trimmed before each round, so no segment is empty.
std::vector<std::string_view> Segments(std::string_view path) {
  std::vector<std::string_view> segments;
  for (path = TrimLeft(path, kPathSeparators); !path.empty(); path = TrimLeft(path, kPathSeparators)) {
    segments.push_back(path.substr(0, path.find_first_of(kPathSeparators)));
    path.remove_prefix(segments.back().size());
  }
  return segments;
}

bool NamesArea(std::string_view segment, StoreArea area) { return EqualsNoCase(segment, LayoutOf(area).Directory); }

// The segments of `path` from the first that names an area of folders. The mail root's own do not count.
std::vector<std::string_view> SegmentsFromArea(std::string_view path) {
  const std::string mail_root = GetMailRootDirectory();
  const std::vector<std::string_view> root = Segments(mail_root);
  const std::vector<std::string_view> segments = Segments(path);
  const auto [in_root, below_root] = std::ranges::mismatch(root, segments, EqualsNoCase);
  // With the root "/srv/MailRoot", the path "/srv/MailRoot/po/MAILROOT/ann/Inbox" is searched from
  // "po" on and gives MAILROOT, ann, Inbox. Searched from its start, it would stop at the root's
  // own "MailRoot" and take "po" for the mailbox. A path outside the root is searched whole.
  const auto start = in_root == root.end() ? below_root : segments.begin();
  const auto area = std::find_if(start, segments.end(), [](std::string_view segment) {
    return NamesArea(segment, StoreArea::Mail) || NamesArea(segment, StoreArea::Public) ||
           NamesArea(segment, StoreArea::Files);
  });
  return {area, segments.end()};
}

}  // namespace

bool IsValidStoreName(std::string_view name) { return IsPlainName(name); }

bool IsValidFolderPath(std::string_view folder) { return std::ranges::all_of(Segments(folder), IsValidStoreName); }

std::optional<std::string> GetPostofficeRootPath(std::string_view postoffice) {
  return AppendStoreName(GetMailRootDirectory(), postoffice);
}

std::optional<std::string> BuildStorePath(StoreArea area, std::string_view postoffice, std::string_view mailbox,
                                          std::string_view folder, std::string_view mail_root) {
  const AreaLayout layout = LayoutOf(area);
  const std::optional<std::string> root =
      mail_root.empty() ? GetPostofficeRootPath(postoffice) : AppendStoreName(mail_root, postoffice);
  if (!root) return std::nullopt;
  // Returns before the mailbox is checked, so callers may pass an empty one for a shared area.
  if (!layout.ByMailbox) return AppendFolderPath(JoinPath(*root, layout.Directory), folder);
  if (!IsValidStoreName(mailbox)) return std::nullopt;
  return AppendFolderPath(JoinPath(*root, layout.Directory, mailbox), folder);
}

std::optional<std::string> AppendFolderPath(std::string_view directory, std::string_view folder) {
  std::string path(directory);
  for (const std::string_view segment : Segments(folder)) {
    if (!IsValidStoreName(segment)) return std::nullopt;
    path = JoinPath(path, segment);
  }
  return path;
}

std::optional<std::string> AppendStoreName(std::string_view directory, std::string_view name) {
  if (!IsValidStoreName(name)) return std::nullopt;
  return JoinPath(directory, name);
}

bool IsInsideStoreArea(std::string_view path) { return SegmentsFromArea(path).size() > 1; }

std::optional<std::string> GetEnclosingMailboxPath(std::string_view path) {
  const std::vector<std::string_view> segments = SegmentsFromArea(path);
  if (segments.size() < 3 || !NamesArea(segments[0], StoreArea::Mail)) return std::nullopt;
  const std::string_view mailbox = segments[1];
  // Works because the segments are views into `path`: the text is cut after the mailbox, and all
  // before it stays as it was written.
  return std::string(path.data(), mailbox.data() + mailbox.size());
}

}  // namespace ombrelin
