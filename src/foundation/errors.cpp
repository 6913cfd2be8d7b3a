#include "foundation/errors.h"

#include <mutex>

#include "foundation/debug_log.h"
#include "foundation/strings.h"

namespace ombrelin {
namespace {

std::mutex display_name_mutex;
std::string display_name = "Tessaroute HTTPMail Service";

std::string ServiceDisplayName() {
  const std::lock_guard lock(display_name_mutex);
  return display_name;
}

// Where the library was built is nobody's business.
std::string_view SourceFile(std::source_location where) {
  const std::string_view path = where.file_name();
  const size_t root = path.rfind("src/");
  return root == npos ? path : path.substr(root);
}

// "bool ombrelin::Index::Save(int)" gives "Index::Save".
std::string FunctionName(std::source_location where) {
  const std::string signature = ReplaceMultipleStrings(
      where.function_name(), {{"ombrelin::", ""}, {"{anonymous}::", ""}, {"(anonymous namespace)::", ""}});
  const std::string_view head = TerminateAtChar(signature, '(');
  return std::string(head.substr(head.find_last_of(" *&") + 1));
}

std::string DescribeCurrentException(std::source_location where) {
  constexpr std::string_view kHandled = " handled an exception; session will be dropped.\nThe exception was: ";
  const std::string location = Printf("\nThe exception occurred in : %s, line %d\n", SourceFile(where), where.line());
  try {
    throw;
  } catch (const ComError& error) {
    return Concat(" handled a COM error.\n", error.what());
  } catch (const Exception& error) {
    return Concat(kHandled, StripLineBreaks(error.description()), location);
  } catch (const std::exception& error) {
    return Concat(" raised an exception.\nThe exception was: ", StripLineBreaks(error.what()), location);
  } catch (...) {
    return Concat(" raised an exception.", location);
  }
}

}  // namespace

Exception::Exception(std::string message, std::source_location where)
    : Exception(std::move(message), std::string(SourceFile(where)), static_cast<int>(where.line())) {}

Exception::Exception(std::string message, std::string file, int line)
    : message_(std::move(message)), file_(std::move(file)), line_(line) {}

std::string Exception::description() const {
  std::string text = message_.empty() ? "" : message_ + ' ';
  if (!file_.empty()) text += line_ > 0 ? Printf("(%s:%d)", file_, line_) : Printf("(%s)", file_);
  return text;
}

ComError::ComError(uint32_t code, const std::string& meaning, const std::string& source, const std::string& description)
    : lines_(PrintArguments("Code = 0x%08x\nCode meaning = %s\nSource = %s\nError Description = %s\n",
                            {code, meaning, source, description}, TextArguments::OnOneLine)) {}

void RaiseError(EventType type, std::string_view message, std::string_view source, uint32_t event_id) {
  const int last_error = LastSystemError();
  WriteEventLog(type, source.empty() ? "Tessaroute" : source, event_id,
                Printf("%s (%s) error: %d\n%s", ServiceDisplayName(), ProgramPath(), last_error, message));
}

void SetServiceDisplayName(std::string_view name) {
  const std::lock_guard lock(display_name_mutex);
  display_name = name;
}

void ReportCurrentException(std::source_location where) noexcept {
  try {
    const std::string report = FunctionName(where) + DescribeCurrentException(where);
    RaiseError(EventType::Information, report);
    DebugMessage(report);
  } catch (...) {
    // Without memory for the report there is nobody left to tell.
  }
}

}  // namespace ombrelin
