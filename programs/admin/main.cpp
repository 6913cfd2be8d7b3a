// ombrelin-admin: stands in for a mail server's administration and delivery.

#include <cstdio>
#include <cstdlib>

#include <CLI/CLI.hpp>

#include "admin/commands.h"

// The try block spans the whole function: a command's exception and a faulty command line both end
// as one line on standard error and EXIT_FAILURE.
int main(int argc, char** argv) try {
  using namespace ombrelin::admin;

  CLI::App program("Looks after a data folder and its mailboxes.", "ombrelin-admin");
  std::string data_folder;
  std::string address;
  program.add_option("--data", data_folder, "The data folder")->required();
  program.require_subcommand(1);

  program.add_subcommand("init", "Make the data folder; what exists is kept")->callback([&] { Init(data_folder); });

  const auto add_address_command = [&](const char* name, const char* summary, void (*run)(const std::string&)) {
    CLI::App* command = program.add_subcommand(name, summary);
    command->add_option("address", address, "As jo@example.test")->required();
    // The callback outlives this call, so `run` is copied. `data_folder` and `address` belong to
    // main and are read by reference, as they are filled only during parsing.
    command->callback([&, run] {
      OpenDataFolder(data_folder);
      run(address);
    });
  };
  add_address_command("add-mailbox", "Add a mailbox; the password comes from a prompt or standard input",
                      AddMailboxWithFolders);
  add_address_command("deliver", "Deliver the message on standard input", Deliver);

  try {
    // The chosen command runs inside parse, so its exceptions come out here too.
    program.parse(argc, argv);
  } catch (const CLI::Success& request) {
    // CLI11 throws a request for help as a Success; exit prints the text and returns 0.
    return program.exit(request);
  }
  return EXIT_SUCCESS;
} catch (const std::exception& error) {
  std::fprintf(stderr, "ombrelin-admin: %s\n", error.what());
  return EXIT_FAILURE;
}
