/*
 * Runs the same folder names through six functions that map a postoffice, mailbox and folder to a
 * directory, by way of one table of function pointers. The first tests pin down the names on which
 * the mappings differ, agree or refuse an answer. The others cover which directories are created,
 * how requests are filled in, how folder kinds are found and which parents are flagged after
 * directory operations. Each test has its own sandbox, in which the mailbox jo already exists.
 */
#include "store/folders/folder_paths.h"

#include <gtest/gtest.h>

#include "foundation/files.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "platform/file_system.h"
#include "providers/options.h"
#include "providers/provider_set.h"
#include "store/folders/flag_files.h"
#include "store/folders/folder_directories.h"
#include "store/folders/folder_names.h"
#include "store/folders/folder_options.h"
#include "store/folders/item_files.h"
#include "store/folders/request_paths.h"
#include "store/folders/store_path.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

using Mapping = std::optional<std::string> (*)(std::string_view, std::string_view, std::string_view);

// Supplies the fourth argument, so that this mapping fits the same pointer type as the others.
std::optional<std::string> PhysicalFolderPath(std::string_view po, std::string_view mailbox, std::string_view folder) {
  return StoreIndex_SetPhyscialFolderPath(po, mailbox, folder, CreateMissing::Yes);
}

// The order is that of the Paths columns in EachMappingKeepsItsOwnRules, where one index picks
// both the function and its expected path.
constexpr Mapping kMappings[] = {GetFolderRootPath, PhysicalFolderPath,       GetIndexFolderPath,
                                 GetItemFolderPath, GetEnumerationFolderPath, GetPhysicalStorePath};

class FolderPaths : public testing::Test {
 protected:
  FolderPaths() { CreateDirectories(Path("MAILROOT/jo")); }

  std::string Path(std::string_view below_postoffice) const {
    return sandbox_.Path(Concat("Postoffices/po/", below_postoffice));
  }

  Sandbox sandbox_;
};

TEST_F(FolderPaths, EachMappingKeepsItsOwnRules) {
  // The mappings part ways on special names. An empty folder is the mailbox root for three of them
  // and INBOX for the rest. A leading slash hides $FILEROOT from all but the first and third,
  // while text stuck to it, as in $FILEROOTx, is dropped by all but the first. VCFROOT lies
  // directly under the postoffice, with no mailbox level.
  const struct {
    std::string_view Folder;
    std::string_view Paths[std::size(kMappings)];
  } cases[] = {
      {"",
       {"MAILROOT/jo", "MAILROOT/jo/INBOX", "MAILROOT/jo/INBOX", "MAILROOT/jo/INBOX", "MAILROOT/jo", "MAILROOT/jo"}},
      {"/Public/Sales",
       {"PUBROOT/Sales", "MAILROOT/jo/Public/Sales", "PUBROOT/Sales", "PUBROOT/Sales", "PUBROOT/Sales",
        "PUBROOT/Sales"}},
      {"$VCFROOT/x", {"MAILROOT/jo/$VCFROOT/x", "VCFROOT", "VCFROOT/x", "VCFROOT/x", "VCFROOT/x", "VCFROOT"}},
      {"$FILEROOTx",
       {"MAILROOT/jo/$FILEROOTx", "FILEROOT/jo", "FILEROOT/jo", "FILEROOT/jo", "FILEROOT/jo", "FILEROOT/jo"}},
      {"/$FILEROOT/a",
       {"FILEROOT/jo/a", "MAILROOT/jo/$FILEROOT/a", "FILEROOT/jo/a", "MAILROOT/jo/$FILEROOT/a",
        "MAILROOT/jo/$FILEROOT/a", "MAILROOT/jo/$FILEROOT/a"}},
  };
  for (const auto& [folder, paths] : cases) {
    for (size_t i = 0; i < std::size(kMappings); ++i) {
      EXPECT_EQ(kMappings[i]("po", "jo", folder), Path(paths[i])) << "mapping " << i << " of " << folder;
    }
  }
}

TEST_F(FolderPaths, AllMappingsAgreeOnOrdinaryNames) {
  // Names that merely contain Public, $FILEROOT or two dots are ordinary folders; $FILEROOT itself
  // is recognised in any case. Unlike an empty name, "/" is the mailbox root for every mapping.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"\\Inbox\\Work/", "MAILROOT/jo/Inbox/Work"},
      {"/", "MAILROOT/jo"},
      {"Publicity", "MAILROOT/jo/Publicity"},
      {"APublic", "MAILROOT/jo/APublic"},
      {"A$FILEROOT", "MAILROOT/jo/A$FILEROOT"},
      {"$fileroot\\Docs", "FILEROOT/jo/Docs"},
      {"a..b", "MAILROOT/jo/a..b"},
  };
  for (const auto& [folder, path] : cases) {
    for (const Mapping map : kMappings) EXPECT_EQ(map("po", "jo", folder), Path(path)) << folder;
  }
}

TEST_F(FolderPaths, NoNameLeadsOutOfItsMailbox) {
  using namespace std::string_view_literals;
  for (const Mapping map : kMappings) {
    // The sv suffix keeps the length of "a\0b"; as a plain C string it would end at the zero and
    // pass for the valid name "a".
    for (const auto folder : {".."sv, "../bob"sv, "a\\..\\..\\bob"sv, "."sv, "Public/../MAILROOT"sv,
                              "$FILEROOT/../bob"sv, "a\nb"sv, "a\0b"sv}) {
      EXPECT_EQ(map("po", "jo", folder), std::nullopt) << folder;
    }
    for (const auto name : {""sv, "."sv, ".."sv, "a/b"sv, "a\\b"sv, "a\0"sv}) {
      EXPECT_EQ(map(name, "jo", "Inbox"), std::nullopt) << name;
      // If an empty or "." mailbox were let through, "bob/Inbox" would move up a level and lead
      // into bob's mailbox.
      EXPECT_EQ(map("po", name, "bob/Inbox"), std::nullopt) << name;
      EXPECT_EQ(GetPhysicalMessageFileName_Ex2("po", "jo", "Inbox", name), std::nullopt) << name;
    }
  }
  // Refused names must not leave directories behind either; MAILROOT is the one that the fixture
  // made.
  EXPECT_EQ(ListNames(Path("")).value_or({}), std::vector<std::string>{"MAILROOT"});
}

TEST_F(FolderPaths, CreatesOnlyWhatEachMappingPromises) {
  // Asking for the store path creates no VCFROOT, while asking for the name of an item in it does.
  GetPhysicalStorePath("po", "jo", "$VCFROOT");
  EXPECT_FALSE(FolderExists(Path("VCFROOT")));
  EXPECT_EQ(GetPhysicalMessageFileName_Ex2("po", "jo", "$VCFROOT", "X.VCF"), Path("VCFROOT/X.VCF"));
  EXPECT_TRUE(FolderExists(Path("VCFROOT")));

  // Here the store path creates the mailbox's file area but not the folder below it; the index
  // mapping creates that too.
  GetPhysicalStorePath("po", "jo", "$FILEROOT/Docs");
  EXPECT_TRUE(FolderExists(Path("FILEROOT/jo")));
  EXPECT_FALSE(FolderExists(Path("FILEROOT/jo/Docs")));
  GetIndexFolderPath("po", "jo", "$FILEROOT/Docs");
  EXPECT_TRUE(FolderExists(Path("FILEROOT/jo/Docs")));

  // The index mapping creates folders in the file area only: a missing mail folder stays missing,
  // and a mistyped postoffice does not come into being.
  GetIndexFolderPath("po", "jo", "Work");
  EXPECT_FALSE(FolderExists(Path("MAILROOT/jo/Work")));
  GetIndexFolderPath("typo", "jo", "$FILEROOT");
  EXPECT_FALSE(FolderExists(sandbox_.Path("Postoffices/typo")));
}

TEST_F(FolderPaths, PublicFoldersObeyBothSwitches) {
  struct PublicFoldersOn : OptionProvider {
    std::optional<std::string> GetOption(OptionScope, std::string_view, std::string_view name) override {
      return name == "Public Folders" ? "1" : "";
    }
    void SetOption(OptionScope, std::string_view, std::string_view, std::string_view) override {}
  };
  InstallProviders({.Options = std::make_shared<PublicFoldersOn>()});
  EXPECT_EQ(StoreIndex_SetPhyscialFolderPath("po", "jo", "Public/x", CreateMissing::No), std::nullopt);
  // A public folder belongs to no mailbox, so the empty name is accepted here, and the missing
  // directory is created.
  EXPECT_EQ(StoreIndex_SetPhyscialFolderPath("po", "", "Public/x", CreateMissing::Yes), Path("PUBROOT/x"));
  EXPECT_TRUE(FolderExists(Path("PUBROOT/x")));

  // With this switch off, "Public/x" is an ordinary mail folder even though the provider still
  // says yes.
  SetRegistryWord(kServerKey, "Public Folders Enabled", 0);
  for (const Mapping map : kMappings) EXPECT_EQ(map("po", "jo", "Public/x"), Path("MAILROOT/jo/Public/x"));
  // Providers stay installed beyond this test's objects, so they are removed before other tests
  // run.
  UnloadProviders();
}

TEST_F(FolderPaths, ARequestFallsBackToWhoLoggedIn) {
  // ResourceMailbox is empty, so the mailbox that logged in is used; once it is set to "al" below,
  // it takes precedence. The temporary name is the item's name with an underscore in front.
  RequestFolder request{.Postoffice = "po", .Mailbox = "jo", .Folder = "Inbox"};
  EXPECT_EQ(GetPhysicalMessageTempFileName(request, "X.MAI"), Path("MAILROOT/jo/Inbox/_X.MAI"));
  request.ResourceMailbox = "al";
  EXPECT_EQ(GetPhysicalMessageFileName(request, "X.MAI"), Path("MAILROOT/al/Inbox/X.MAI"));

  request = {.Postoffice = "po", .Mailbox = "jo@example.test", .Folder = "$FILEROOT/a"};
  EXPECT_EQ(GetPhysicalMailboxRootPath(request), Path("FILEROOT/jo"));
  // The call also writes to the request: the mailbox name, without its domain, is filled in for
  // later use.
  EXPECT_EQ(request.TargetMailbox, "jo");
  EXPECT_EQ(request.ResourceMailbox, "jo");
}

TEST_F(FolderPaths, SetsAHeaderOfAnItemByName) {
  const std::string file = sandbox_.Write(Path("PUBROOT/Sales/X.MAI"), "Subject: a\r\n\r\nbody");
  EXPECT_TRUE(SetHeaderItem("po", "jo", "/Public/Sales", "X.MAI", "Keywords", "red"));
  EXPECT_EQ(sandbox_.Read(file), "Subject: a\r\nKeywords: red\r\n\r\nbody");
  // The joined path would lead to the very file changed above, but an item name may not contain a
  // slash.
  EXPECT_FALSE(SetHeaderItem("po", "jo", "Public", "Sales/X.MAI", "Keywords", "blue"));
}

TEST_F(FolderPaths, KindsComeFromTheNameAndThenTheContainerClass) {
  CreateDirectories(Path("MAILROOT/jo/Calendar/Work"));
  EXPECT_EQ(GetFolderTypeFromRelativePath("", "", "/calendar"), StoreKind::Calendar);
  // A subfolder does not inherit its parent's kind: it is mail until its own container class says
  // otherwise.
  EXPECT_EQ(GetFolderTypeFromRelativePath("po", "jo", "Calendar/Work"), StoreKind::Mail);
  ASSERT_TRUE(SetFolderOption("po", "jo", "Calendar/Work", "container-class", "IPF.Task"));
  EXPECT_EQ(GetFolderTypeFromRelativePath("po", "jo", "\\calendar\\work"), StoreKind::Tasks);
}

TEST_F(FolderPaths, AFolderOfTheFileAreaIsOfItsKindWhateverLiesAmongTheMailFolders) {
  // Where the options of a mail folder of that name would lie: the file area's folders never look there.
  CreateDirectories(Path("MAILROOT/jo/$FILEROOT/Docs"));
  ASSERT_TRUE(SetFolderOption("po", "jo", "$FILEROOT/Docs", "container-class", "IPF.Task"));
  for (const std::string_view folder : {"$FILEROOT", "$FILEROOT/Docs", "/$FILEROOT\\Docs\\Old"}) {
    EXPECT_EQ(GetFolderTypeFromRelativePath("po", "jo", folder), StoreKind::FileArea) << folder;
  }
  // Kinds need the exact name $FILEROOT, whereas most path mappings send $FILEROOTx to the file
  // area.
  EXPECT_EQ(GetFolderTypeFromRelativePath("po", "jo", "$FILEROOTS"), StoreKind::Mail);
}

TEST(FolderNames, CleansingStopsAtTheFirstStepThatChangesSomething) {
  // Collapsing the doubled slash is already a change, so the slashes are not turned into
  // backslashes; "a/b" has nothing to collapse and reaches that step.
  EXPECT_EQ(CleanseServerRelativeFolderPath("a//b/c", FolderCleansing::ToBackslashes), "a/b/c");
  EXPECT_EQ(CleanseServerRelativeFolderPath("a\\\\b/c", FolderCleansing::ToBackslashes), "a\\b/c");
  EXPECT_EQ(CleanseServerRelativeFolderPath("a/b", FolderCleansing::ToBackslashes), "a\\b");
  EXPECT_EQ(CleanseServerRelativeFolderPath("a/b", FolderCleansing::DoubledSlashes), "a/b");
}

TEST_F(FolderPaths, FindsTheMailboxOfAPathWhateverItsFoldersAreCalled) {
  // The outer MAILROOT counts, not a folder of the same name inside the mailbox. The path must
  // also go on below the mailbox: "MAILROOT/jo/" alone has no enclosing one.
  EXPECT_EQ(GetEnclosingMailboxPath(Path("MAILROOT/jo/MAILROOT/al/x")), Path("MAILROOT/jo"));
  EXPECT_EQ(GetEnclosingMailboxPath("D:\\po\\mailroot\\jo\\Inbox"), "D:\\po\\mailroot\\jo");
  EXPECT_EQ(GetEnclosingMailboxPath(Path("MAILROOT/jo/")), std::nullopt);
  EXPECT_EQ(GetEnclosingMailboxPath(Path("FILEROOT/jo/MAILROOT/al/x")), std::nullopt);
}

TEST_F(FolderPaths, DirectoryOperationsFlagTheirParents) {
  // Asking deletes the flag, so each call tells only of what happened since the folder was last
  // asked about.
  const auto was_flagged = [&](std::string_view folder) {
    return TestDirtyFlag(Path(Concat("MAILROOT/jo/", folder)), DirtyFlag::Subfolders, FlagFiles::Delete);
  };
  EXPECT_TRUE(CreateEssentialMailboxFolders("po", "jo"));
  EXPECT_TRUE(was_flagged(""));
  // Everything exists by now, so the call succeeds without flagging the mailbox again.
  EXPECT_TRUE(CreateEssentialMailboxFolders("po", "jo"));
  EXPECT_FALSE(was_flagged(""));
  EXPECT_TRUE(CreateMailboxFolder("po", "jo", "INBOX", ForceCreation::Yes));
  EXPECT_TRUE(was_flagged(""));

  // The trailing slash must not make "a" its own parent; the flag belongs on the Inbox.
  EXPECT_EQ(TQ_CreateDirectory_Ex(Path("MAILROOT/jo/Inbox/a/")), DirectoryCreation::Created);
  EXPECT_TRUE(was_flagged("Inbox"));
  // The target differs from the existing Tasks folder only in case and so counts as taken.
  EXPECT_FALSE(TQ_MoveDirectory(Path("MAILROOT/jo/Inbox/a"), Path("MAILROOT/jo/tasks")));
  EXPECT_TRUE(TQ_MoveDirectory(Path("MAILROOT/jo/Inbox/a"), Path("MAILROOT/jo/Tasks/b")));
  EXPECT_TRUE(was_flagged("Inbox") && was_flagged("Tasks"));

  const std::string file = sandbox_.Write(Path("MAILROOT/jo/Tasks/b/X.TSK"), "x");
  EXPECT_EQ(TQ_CreateDirectory_Ex(file), DirectoryCreation::Failed);
  // The directory still holds X.TSK; removal takes the contents along.
  EXPECT_TRUE(TQ_RemoveDirectory(Path("MAILROOT/jo/Tasks/b")));
  EXPECT_TRUE(was_flagged("Tasks"));
  EXPECT_FALSE(TQ_MoveDirectory(Path("MAILROOT"), Path("ELSEWHERE")));
}

}  // namespace
}  // namespace ombrelin
