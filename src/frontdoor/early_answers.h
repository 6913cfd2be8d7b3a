// The requests that are answered for anybody, before any protocol or login is looked at.
#pragma once

#include "http/handler.h"

namespace ombrelin {

/// Answers "/sapi" URLs, Autodiscover's JSON form, URLs that reach for what is not theirs, and the usage pages.
HandlerReply AnswerEarly(const RequestAttributes& attributes, const MESSAGECOMMANDPACK& command);

/// Redirects the well-known names of CalDAV and CardDAV.
HandlerReply RedirectWellKnown(const RequestAttributes& attributes, const MESSAGECOMMANDPACK& command);

}  // namespace ombrelin
