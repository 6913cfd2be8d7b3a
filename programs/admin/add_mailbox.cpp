/*
 * Turns an address into a mailbox with its folders. The address is split before the password is
 * asked for, so a malformed one fails at once. The account is made next, because the folder paths
 * need the post office name that AddMailbox returns.
 */
#include <termios.h>
#include <unistd.h>

#include <iostream>

#include "admin/commands.h"
#include "foundation/errors.h"
#include "foundation/files.h"
#include "foundation/strings.h"
#include "providers/sqlite/account_admin.h"
#include "store/folders/folder_directories.h"
#include "store/folders/folder_paths.h"

namespace ombrelin::admin {
namespace {

std::string ReadLine() {
  std::string line;
  std::getline(std::cin, line);
  return std::string(TrimRight(line, "\r"));
}

// tcgetattr fails when standard input is no terminal, as with a pipe; one line is then taken
// without prompt or repeat.
std::string ReadPassword() {
  termios echoing = {};
  if (tcgetattr(STDIN_FILENO, &echoing) != 0) return ReadLine();

  termios silent = echoing;
  // ECHONL still shows the newline while ECHO is off, so the second prompt starts on its own line.
  silent.c_lflag = (silent.c_lflag & ~ECHO) | ECHONL;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
  std::cerr << "Password: ";
  std::string password = ReadLine();
  std::cerr << "Once more: ";
  const std::string repeated = ReadLine();
  // Restored before the comparison, so that a throw leaves the terminal echoing.
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &echoing);
  if (password != repeated) throw Exception("the passwords differ");
  return password;
}

}  // namespace

void AddMailboxWithFolders(const std::string& address) {
  const auto parts = SplitOnce(address, "@");
  if (!parts) throw Exception(address + " is not an address like jo@example.test");
  const std::string mailbox(parts->first);
  const std::string postoffice =
      AddMailbox({.Mailbox = mailbox, .Domain = std::string(parts->second), .Password = ReadPassword()});

  const std::string root = GetFolderRootPath(postoffice, mailbox).value_or("");
  FileManagement::ensurePathExists(root);
  if (!CreateEssentialMailboxFolders(postoffice, mailbox)) throw Exception("cannot make the folders in " + root);
}

}  // namespace ombrelin::admin
