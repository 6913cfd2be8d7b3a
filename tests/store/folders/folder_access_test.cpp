/*
 * Writes access lists and share lists as XML into a sandbox and checks which rights are read back
 * from them. GetAccess takes one key that names postoffice, mailbox and folder, whose splitting
 * has a test of its own; MAPI_GetMailboxResourceAccessLevel takes the names separately and also
 * heeds the mailbox's share list. Grant and Share each write a whole file, so a later call for the
 * same place replaces the earlier entries.
 */
#include "store/folders/folder_access.h"

#include <gtest/gtest.h>

#include "foundation/strings.h"
#include "store/folders/shared_folder_key.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

class FolderAccess : public testing::Test {
 protected:
  // Users are given as postoffice and name, such as "PO/AL". Nothing is escaped, so entries must
  // not contain markup.
  void Grant(std::string_view directory, std::initializer_list<std::pair<std::string_view, std::string_view>> entries) {
    std::string list;
    for (const auto& [user, rights] : entries) {
      list += Concat("<ITEM USER=\"", user, "\"><ACL>", rights, "</ACL></ITEM>");
    }
    sandbox_.Write(Concat("Postoffices/po/", directory, "/_Access.XML"), Concat("<LIST>", list, "</LIST>"));
  }

  void Share(std::initializer_list<std::string_view> folders) {
    std::string list;
    for (const std::string_view folder : folders) list += Concat("<SHARE><RESOURCE>", folder, "</RESOURCE></SHARE>");
    sandbox_.Write("Postoffices/po/MAILROOT/jo/_Shares.xml", Concat("<SHARES>", list, "</SHARES>"));
  }

  static ShareLevel LevelOf(std::string_view user, std::string_view folder) {
    return MAPI_GetMailboxResourceAccessLevel("po", user, "jo", folder).Level;
  }

  Sandbox sandbox_;
};

TEST(SharedFolderKey, SplitsEveryForm) {
  // The prefix is optional and counts only at the start: in "po/jo/SF:x/y" it belongs to the
  // folder. A key without a mailbox yields three empty parts, not a postoffice alone.
  const std::string_view cases[][4] = {
      {"SF:po/jo/a/b", "po", "jo", "/a/b"}, {"URI=po\\jo\\a\\b", "po", "jo", "/a/b"}, {"po/jo", "po", "jo", ""},
      {"SF:po/jo/", "po", "jo", "/"},       {"po/jo/SF:x/y", "po", "jo", "/SF:x/y"},  {"SF:po", "", "", ""},
  };
  for (const auto& [key, postoffice, mailbox, folder] : cases) {
    EXPECT_EQ(GetSharedFolderPostoffice(key), postoffice) << key;
    EXPECT_EQ(GetSharedFolderMailbox(key), mailbox) << key;
    EXPECT_EQ(GetSharedFolderPath(key), folder) << key;
  }
}

TEST_F(FolderAccess, RightsAreExactlyThoseGranted) {
  Grant("MAILROOT/jo/Calendar", {{"PO/{$EVERYONE}", "R"}, {"PO/AL", "F"}, {"OTHER/{$EVERYONE}", "F"}});
  // The "po/al" entry grants nothing: the user asked about is put into capitals, but the entries
  // are matched as written.
  Grant("MAILROOT/jo/Tasks", {{"po/al", "F"}, {"PO/O'NEIL", "F"}, {"PO/{$ANONYMOUS}", "R"}});
  Grant("FILEROOT/jo/Docs", {{"PO/AL", "R"}});
  // The closing LIST tag is missing, and a list that cannot be parsed grants nothing, not even the
  // entry that looks complete.
  sandbox_.Write("Postoffices/po/MAILROOT/jo/Notes/_Access.XML", "<LIST><ITEM USER='PO/AL'><ACL>F</ACL></ITEM>");

  // The columns are key, user, the user's postoffice and the expected rights. A user's own entry
  // goes before that for everyone, so al has F and bo has R on the Calendar. Rights do not pass
  // down to Calendar/Sub, and everyone does not include the anonymous user. The owner needs no
  // list, but the anonymous user owns no mailbox, not even one of that name.
  const std::string_view cases[][4] = {
      {"", "al", "po", "F"},
      {"", "", "po", "none"},
      {"SF:PO/JO/Anything", "jo", "po", "F"},
      {"SF:po/jo/calendar", "al", "po", "F"},
      {"SF:po/jo/calendar", "bo", "po", "R"},
      {"SF:po/jo/$FILEROOT/Docs", "al", "po", "R"},
      {"SF:po/jo/$FILEROOTDocs", "al", "po", "none"},
      {"SF:po/jo/Calendar/Sub", "al", "po", "none"},
      {"SF:po/jo/Notes", "al", "po", "none"},
      {"SF:po/jo/Tasks", "al", "po", "none"},
      {"SF:po/jo/Tasks", "o'neil", "po", "F"},
      {"SF:po/jo/Tasks", "x' or '1'='1", "po", "none"},
      {"SF:po/jo/Calendar", "al", "other", "none"},
      {"SF:other/jo/Calendar", "al", "po", "none"},
      {"SF:other/al/Calendar", "al", "po", "none"},
      {"SF:po/al/../jo/Inbox", "al", "po", "none"},
      {"SF:po//jo/Calendar", "al", "po", "none"},
      {"SF:po/jo/Calendar", "{$ANONYMOUS}", "po", "none"},
      {"SF:po/jo/Tasks", "{$ANONYMOUS}", "po", "R"},
      {"SF:po/{$ANONYMOUS}/Inbox", "{$ANONYMOUS}", "po", "none"},
  };
  for (const auto& [key, user, postoffice, rights] : cases) {
    EXPECT_EQ(GetAccess(key, user, postoffice).value_or("none"), rights) << user << " on " << key;
  }
  EXPECT_EQ(GetResourceAccessAsString("po", "jo", "$FILEROOT/Docs"),
            "<LIST><ITEM USER=\"PO/AL\"><ACL>R</ACL></ITEM></LIST>");
}

TEST_F(FolderAccess, OnlyAFullShareOfTheWholeMailboxOpensAllOfIt) {
  Grant("MAILROOT/jo/Inbox", {{"PO/AL", "R"}, {"PO/BO", "F"}});
  Grant("MAILROOT/jo", {{"PO/AL", "F"}});
  // Only the Inbox is shared, so al's F on the mailbox itself does not count yet, and each folder
  // is judged by its own list.
  Share({"\\Inbox"});
  const MailboxAccess access = MAPI_GetMailboxResourceAccessLevel("po", "al", "jo", "inbox");
  EXPECT_EQ(access.Level, ShareLevel::Partial);
  EXPECT_EQ(access.AccessMask, "R");
  EXPECT_EQ(LevelOf("al", "Calendar"), ShareLevel::None);
  EXPECT_EQ(LevelOf("bo", "Inbox"), ShareLevel::Full);
  EXPECT_EQ(LevelOf("bo", ""), ShareLevel::None);
  EXPECT_EQ(LevelOf("JO", ""), ShareLevel::Full);

  // Sharing "\\" brings the mailbox's own list into play: al's F there now outweighs the R on the
  // Inbox. bo has no entry in that list and still gets nothing for the whole mailbox.
  Share({"\\Inbox", "\\"});
  for (const char* folder : {"", "Inbox", "Calendar"}) EXPECT_EQ(LevelOf("al", folder), ShareLevel::Full);
  EXPECT_EQ(LevelOf("al", "../bo"), ShareLevel::None);
  EXPECT_EQ(LevelOf("bo", ""), ShareLevel::None);
}

}  // namespace
}  // namespace ombrelin
