#include "formats/mime/recipients.h"

#include <algorithm>
#include <vector>

#include "foundation/encoded_words.h"
#include "foundation/strings.h"

namespace ombrelin {
namespace {

constexpr std::string_view kEntrySeparators = ",;";
constexpr std::string_view kEntryEnds = "<,;";

struct ListEntry {
  std::string_view Name;
  std::string_view Address;
  bool IsBare = false;  // written without angle brackets
};

std::string_view Unquote(std::string_view name) {
  const bool quoted = name.size() >= 2 && name.starts_with('"') && name.ends_with('"');
  return quoted ? name.substr(1, name.size() - 2) : name;
}

// Where the first "<", "," or ";" outside double quotes stands; the length when there is none.
size_t FindUnquotedSeparator(std::string_view text) {
  return std::min(FindOutsideQuotes(text, kEntryEnds), text.size());
}

// Removes the first entry and its separator from the list.
ListEntry TakeEntry(std::string_view& list) {
  const size_t separator = FindUnquotedSeparator(list);
  const std::string_view gathered = Trim(list.substr(0, separator));
  list.remove_prefix(separator);

  ListEntry entry{.Name = {}, .Address = gathered, .IsBare = true};
  if (list.starts_with('<')) {
    const std::string_view address = TerminateAtChar(list.substr(1), '>');
    entry = {.Name = Unquote(gathered), .Address = Trim(address), .IsBare = false};
    list.remove_prefix(1 + address.size());
  }
  const size_t end = list.find_first_of(kEntrySeparators);
  list.remove_prefix(end == npos ? list.size() : end + 1);
  return entry;
}

bool IsAcceptable(const ListEntry& entry, const RecipientParseOptions& options) {
  if (options.AcceptAnyAddress) return !entry.Address.empty() || !entry.Name.empty();
  return IsSpoolableAddress(entry.Address) && (!entry.IsBare || ValidEmail(entry.Address));
}

bool Passes(const Recipient& recipient, RecipientFilter filter) {
  if (filter == RecipientFilter::All) return true;
  if (filter == RecipientFilter::ToCcAndBcc) return recipient.Type != RecipientType::From;
  return static_cast<int>(recipient.Type) == static_cast<int>(filter);
}

std::string FormatRecipient(const Recipient& recipient, RecipientFormat format) {
  if (format == RecipientFormat::Address) return recipient.Address;
  if (format == RecipientFormat::Smtp) return Concat("[SMTP:", recipient.Address, "]");
  const std::string& name = recipient.DisplayName;
  if (format == RecipientFormat::DisplayName) return std::string(Unquote(name));
  const std::string_view quote = name.empty() || name.starts_with('"') ? "" : "\"";
  return Concat(quote, name, quote, " <", recipient.Address, ">");
}

}  // namespace

bool RecipientComparison::operator()(const Recipient& left, const Recipient& right) const {
  return CompareNoCase(left.Address, right.Address) < 0;
}

RecipientSet AS_ParseRecipientString(std::string_view text, RecipientType type, const RecipientParseOptions& options) {
  RecipientSet recipients;
  for (size_t count = 0; !text.empty() && count < options.MaxCount;) {
    const ListEntry entry = TakeEntry(text);
    if (!IsAcceptable(entry, options)) continue;
    std::string name = options.DecodeNames ? RemoveQPMarkup(entry.Name) : std::string(entry.Name);
    recipients.insert({std::move(name), std::string(entry.Address), type});
    ++count;
  }
  return recipients;
}

bool IsSpoolableAddress(std::string_view address) { return !address.empty() && address.find_first_of("[];") == npos; }

std::string GetRecipientListAsString(const RecipientSet& recipients, RecipientFilter filter, RecipientFormat format,
                                     std::string_view separator) {
  std::vector<std::string> entries;
  for (const Recipient& recipient : recipients) {
    if (format == RecipientFormat::Smtp && !IsSpoolableAddress(recipient.Address)) continue;
    if (Passes(recipient, filter)) entries.push_back(FormatRecipient(recipient, format));
  }
  return stringVectorJoin(entries, separator);
}

}  // namespace ombrelin
