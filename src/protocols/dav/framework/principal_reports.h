// The reports about principals, which every REPORT URL answers.
#pragma once

#include <string>

#include "http/request_attributes.h"

namespace ombrelin {

/// principal-property-search: the principals of the caller's postoffice whose names hold the match text, or the
/// resource's own.
std::string PrincipalPropertySearch(const RequestAttributes& attributes, const MESSAGECOMMANDPACK& command);

/// expand-property: the calendar user's principal URL.
std::string ExpandPropertyReport(const RequestAttributes& attributes, const MESSAGECOMMANDPACK& command);

/// principal-search-property-set.
std::string PrincipalSearchPropertySet();

/// A multistatus without responses.
std::string EmptyReport(const RequestAttributes& attributes, const MESSAGECOMMANDPACK& command);

}  // namespace ombrelin
