// Activity tables, notifications and the search journal all hold lines of fields separated by tabs.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace ombrelin {

/// One line, without its end. A control byte inside a field becomes '_', so that no field can forge another.
std::string JoinTabFields(std::initializer_list<std::string_view> fields);

/// The index-th field, counted from 1; empty when there is none.
std::string_view GetTabField(std::string_view line, int index);

}  // namespace ombrelin
