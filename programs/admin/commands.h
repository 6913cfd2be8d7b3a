// What the admin program can do. Each command throws `Exception`, with a line for the operator, when it fails.
#pragma once

#include <string>

namespace ombrelin::admin {

/// Makes what is missing of a data folder. Overwrites nothing.
void Init(const std::string& data_folder);

/// Opens the settings of an existing data folder, which all other commands need.
void OpenDataFolder(const std::string& data_folder);

/// The password comes from a prompt, or is the first line of standard input.
void AddMailboxWithFolders(const std::string& address);

/// Puts the message on standard input into the Inbox that the address leads to.
void Deliver(const std::string& address);

}  // namespace ombrelin::admin
