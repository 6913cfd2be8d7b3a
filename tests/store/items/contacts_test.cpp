/*
 * Stores vCards as contacts and checks that their fields survive each way a contact can be read
 * again: after an upload, an edit, a rescan, a rebuilt index or a file placed there from outside.
 * Most of it works on a single contact, anna.vcf, whose file and index row have to agree.
 * Modification stamps are compared as well, since they must rise when the content changes and stay
 * put when it does not. Contact groups share the folder and are tested last.
 */
#include <array>

#include <gmock/gmock.h>

#include "formats/vdata/reformat.h"
#include "foundation/encoded_words.h"
#include "foundation/files.h"
#include "store/index/direct_operations.h"
#include "store/items/contacts/contact_groups.h"
#include "store/items/contacts/vcard_conversion.h"
#include "store/items/item_values.h"
#include "store/items/one_shot.h"
#include "support/item_sandbox.h"

namespace ombrelin {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using Fields = std::map<std::string, std::string>;

// Long enough that the photo has to be folded over several lines. At 404 characters, a multiple of
// four, it needs no base64 padding.
const std::string kPhoto = "/9j/" + std::string(400, 'A');
const std::string kLongLine(1500, 'x');

// The values contain characters that an encoding could damage: underscores, equals signs and
// question marks, escaped commas and semicolons, an emoji and a percent escape. The note's \n sits
// in a raw string, so it is an escaped break and the long line after it still belongs to the note.
// The photo is folded after 60 characters.
std::string FullCard() {
  return WithCrLf(Concat(R"(BEGIN:VCARD
VERSION:3.0
UID:a_b=c%40d
N:Müller;Anna;Marie;Dr.;Jr.
FN:Anna Müller 😀
NICKNAME:An_ni?
X-EPOCSECONDNAME:Second
ORG:Smith\, Jones;Research
TITLE:Chief
TEL;TYPE=WORK,FAX:+1 4
TEL;TYPE=WORK,VOICE:+1 1
TEL;TYPE=HOME,VOICE:+1 2
TEL;TYPE=CELL:+1 3
TEL;TYPE=PAGER:+1 5
EMAIL;TYPE=INTERNET;TYPE=WORK:a_m@work.test
EMAIL;TYPE=INTERNET;TYPE=HOME:anna@home.test
EMAIL;TYPE=OTHER:anna@other.test
ADR;TYPE=HOME:;;Hauptstraße 1\nHof;Köln;NRW;50667;Germany
ADR;TYPE=WORK:;;1 Main St;Town;;12345;
URL;TYPE=WORK:https://example.test/?a=b
BDAY:1965-05-17
X-ANNIVERSARY:20010203
X-SPOUSE:Bob
X-ASSISTANT:Carol
X-MS-IMADDRESS:anna@im.test
REV:20240131T120000Z
NOTE:One\; two\, drei ü\n)",
                         kLongLine, "\nPHOTO;ENCODING=b;TYPE=JPEG:", kPhoto.substr(0, 60), "\n ", kPhoto.substr(60),
                         "\nEND:VCARD\n"));
}

// Where a value lands depends on its type and not on its position. The work fax is listed before
// the work phone yet does not take the office number, and the home address becomes the first
// e-mail address although the work one precedes it. The escaped comma stays within the company
// name, and %40 in the UID is decoded.
Fields FullCardFields() {
  return {{"PR_CONTACTUID", "a_b=c@d"},
          {"PR_SURNAME", "Müller"},
          {"PR_GIVEN_NAME", "Anna"},
          {"PR_MIDDLE_NAME", "Marie"},
          {"PR_DISPLAY_NAME_PREFIX", "Dr."},
          {"PR_GENERATION", "Jr."},
          {"PR_DISPLAY_NAME", "Anna Müller 😀"},
          {"PR_NICKNAME", "An_ni?"},
          {"PR_NICKNAME_X", "Second"},
          {"PR_COMPANY_NAME", "Smith, Jones"},
          {"PR_DEPARTMENT_NAME", "Research"},
          {"PR_TITLE", "Chief"},
          {"PR_OFFICE_TELEPHONE_NUMBER", "+1 1"},
          {"PR_HOME_TELEPHONE_NUMBER", "+1 2"},
          {"PR_CELLULAR_TELEPHONE_NUMBER", "+1 3"},
          {"PR_BUSINESS_FAX_NUMBER", "+1 4"},
          {"PR_PAGER_TELEPHONE_NUMBER", "+1 5"},
          {"PR_EMAIL_ADDRESS", "anna@home.test"},
          {"PR_BNP_Email2Address", "a_m@work.test"},
          {"PR_BNP_Email3Address", "anna@other.test"},
          {"PR_HOME_STREET_ADDRESS", "Hauptstraße 1\r\nHof"},
          {"PR_HOME_LOCALITY", "Köln"},
          {"PR_HOME_COUNTRY", "Germany"},
          {"PR_POSTAL_CODE", "12345"},
          {"PR_OTHER_LOCALITY", ""},
          {"PR_BUSINESS_HOME_PAGE", "https://example.test/?a=b"},
          {"PR_BIRTHDAY", "1965-05-17T00:00:00"},
          {"PR_ANNIVERSARY", "2001-02-03T00:00:00"},
          {"PR_SPOUSE", "Bob"},
          {"PR_ASSISTANT", "Carol"},
          {"PR_MSMESSENGER", "anna@im.test"},
          {"PR_REVISION", "20240131T120000Z"},
          {"PR_NOTE", "One; two, drei ü\r\n" + kLongLine},
          {"PR_ATTACHMENT_CONTACTPHOTO", kPhoto}};
}

class ContactsTest : public testing::Test {
 protected:
  // Creates the contact the first time and replaces it afterwards, so a second upload in a test
  // runs against the fields of the first. A failed ASSERT leaves just this helper, and the test
  // itself goes on.
  void Upload(std::string_view card) {
    const auto folder = sandbox_.Open("/Contacts");
    ASSERT_TRUE(folder->SelectItem("anna.vcf") || folder->CreateItem("anna.vcf"));
    ASSERT_TRUE(SetStoreItemPropsFromVCARD(folder->EditItem(), card));
    ASSERT_TRUE(folder->CommitItem());
  }

  void Edit(const Fields& fields) {
    const auto folder = sandbox_.Open("/Contacts");
    ASSERT_TRUE(folder->SelectItem("anna.vcf"));
    for (const auto& [name, value] : fields) ASSERT_TRUE(folder->SetProperty(name, value));
    // There is no explicit commit here: closing the folder has to save the edit, as the tests that
    // read the values back confirm.
    ASSERT_TRUE(folder->Close());
  }

  /// Gives the contact's stamp.
  uint32_t Expect(const Fields& fields, std::string_view when) {
    const auto folder = sandbox_.Open("/Contacts");
    EXPECT_TRUE(folder->SelectItem("anna.vcf")) << when;
    for (const auto& [name, value] : fields) {
      EXPECT_EQ(RemoveQPMarkup(StoreItem_GetText(folder->CurrentItem(), name).value_or("")), value)
          << name << " " << when;
    }
    return folder->GetItemModifiedDate();
  }

  std::string File() const { return sandbox_.Read(path_); }

  // Must be declared before path_, whose initialiser calls it.
  ItemSandbox sandbox_;
  const std::string path_ = sandbox_.ItemPath("Contacts", "anna.vcf");
};

TEST_F(ContactsTest, KeepsEveryFieldThroughRescanEditAndRebuild) {
  Fields fields = FullCardFields();
  Upload(FullCard());
  const uint32_t stamp = Expect(fields, "after the upload");
  // Umlauts in the card file must not be written as encoded words, the form used in mail headers.
  EXPECT_THAT(File(), Not(HasSubstr("=?UTF-8?")));

  sandbox_.RaiseChangeFlag("Contacts");
  // A rescan that finds nothing new may not move the stamp, whereas the edit below must raise it.
  EXPECT_EQ(Expect(fields, "after a rescan"), stamp);

  Edit({{"PR_AIM", "anna-aim"}});
  fields["PR_AIM"] = "anna-aim";
  const uint32_t edited = Expect(fields, "after an edit");
  EXPECT_GT(edited, stamp);

  // Taken before the index is dropped, to show that the rebuild only reads the card. Its stamp
  // also has to come out as it was after the edit.
  const auto file = GetFileInfo(path_);
  sandbox_.LoseIndex("Contacts");
  EXPECT_EQ(Expect(fields, "after a rebuild"), edited);
  EXPECT_TRUE(GetFileInfo(path_)->SameVersion(*file));

  const std::string before = File();
  // Setting a field to the value it already has must leave the file as it is.
  Edit({{"PR_TITLE", "Chief"}});
  EXPECT_EQ(File(), before);
  EXPECT_TRUE(sandbox_.Open("/Contacts")->SelectItemByField("CONTACTUID", GetContactUIDFromVCARD(FullCard())));
}

TEST_F(ContactsTest, TakesBackTheCardsThatItServes) {
  Upload(FullCard());
  // The stored file is itself a 2.1 card, so uploading it again tests reader and writer against
  // each other. The same is then done with its 3.0 form, and neither pass may lose a field.
  Upload(File());
  Expect(FullCardFields(), "as 2.1");
  Upload(ReformatVData(File(), 3.0));
  Expect(FullCardFields(), "as 3.0");
}

TEST_F(ContactsTest, AnUploadClearsWhatItLacks) {
  Upload(FullCard());
  // The name arrives in ISO-8859-1, where FC is ü, and is written in UTF-8 as C3 BC. The missing
  // FN is composed as given name and surname, and N is filled up to its five parts. Comparing the
  // whole file shows that nothing from the full card is left.
  Upload("BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;Anna\nREV:1\nEND:VCARD\n");
  EXPECT_EQ(File(), WithCrLf("BEGIN:VCARD\nVERSION:2.1\n"
                             "FN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Anna M=C3=BCller\n"
                             "N;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:M=C3=BCller;Anna;;;\nREV:1\nEND:VCARD\n"));
  IndexItem unused;
  // A card without its END line is refused.
  EXPECT_FALSE(SetStoreItemPropsFromVCARD(unused, "BEGIN:VCARD\r\nFN:cut off"));
}

TEST_F(ContactsTest, NoValueStartsALineOfItsOwn) {
  Upload(FullCard());
  const std::string attack = "x\r\nROLE:forged\r\n\r\nROLE:forged";
  // These fields are written in different ways, as text, identifier, revision and photo data, and
  // the nickname already begins like an encoded word. No line of the file may begin with ROLE, yet
  // title and note must read back with their line breaks intact.
  Edit({{"PR_TITLE", attack},
        {"PR_NOTE", attack},
        {"PR_CONTACTUID", attack},
        {"PR_REVISION", attack},
        {"PR_ATTACHMENT_CONTACTPHOTO", attack},
        {"PR_NICKNAME", "=?UTF-8?Q?" + attack}});
  EXPECT_THAT(File(), Not(HasSubstr("\nROLE")));
  Expect({{"PR_TITLE", attack}, {"PR_NOTE", attack}}, "");
}

TEST_F(ContactsTest, IndexesAndNormalisesTheFilesOfOtherServices) {
  sandbox_.Write(path_, WithCrLf("BEGIN:VCARD\nVERSION:3.0\nID:../x\nFN:Ö\nTEL;TYPE=HOME,FAX:7\nBDAY:19900517\n"
                                 "NOTE:a\\nb\nEND:VCARD\n"));
  sandbox_.Write(sandbox_.ItemPath("Contacts", "_hidden.vcf"), File());
  sandbox_.Write(sandbox_.ItemPath("Contacts", "UPPER.VCF"), File());
  // The id comes from the file name and not from the ID line in the card. With no voice number
  // present, the home fax fills the home telephone field.
  const uint32_t stamp = Expect({{"TQ_ITEM_ID", "anna.vcf"},
                                 {"PR_DISPLAY_NAME", "Ö"},
                                 {"PR_NOTE", "a\r\nb"},
                                 {"PR_HOME_TELEPHONE_NUMBER", "7"},
                                 {"PR_BIRTHDAY", "1990-05-17T00:00:00"}},
                                "");
  // Indexing rewrites the 3.0 card as 2.1. Of the three files two are indexed: the name with a
  // leading underscore is left out, while the upper-case suffix is accepted.
  EXPECT_THAT(File(), HasSubstr("VERSION:2.1"));
  EXPECT_EQ(sandbox_.Open("/Contacts")->Index().SortedIndex.getLength(), 2u);

  // Within the same two seconds.
  sandbox_.Write(path_, WithCrLf("BEGIN:VCARD\nVERSION:2.1\nFN:New\nEND:VCARD\n"));
  sandbox_.RaiseChangeFlag("Contacts");
  // The stamp has to rise even though the file time may not have advanced, or the change would go
  // unnoticed.
  EXPECT_GT(Expect({{"PR_DISPLAY_NAME", "New"}, {"PR_HOME_TELEPHONE_NUMBER", ""}}, "after a foreign edit"), stamp);
}

// The store has three places for addresses: each line fills one, and none is filled twice.
TEST_F(ContactsTest, EveryAddressTakesOnePlace) {
  // WORK belongs to the second place and OTHER to the third, and untyped addresses take what is
  // free. In the fourth case b@x gets the second place because o@x holds the third. In the last
  // one w@x holds the second, b@x moves to the third, and c@x finds no room.
  const std::pair<std::string_view, std::array<std::string_view, 3>> cases[] = {
      {"VERSION:3.0\nEMAIL;TYPE=INTERNET:a@x\nEMAIL;TYPE=INTERNET:b@x", {"a@x", "b@x", ""}},
      {"VERSION:2.1\nEMAIL:a@x\nEMAIL:b@x", {"a@x", "b@x", ""}},
      {"VERSION:3.0\nEMAIL;TYPE=WORK:w@x", {"", "w@x", ""}},
      {"VERSION:3.0\nEMAIL;TYPE=INTERNET:a@x\nEMAIL;TYPE=OTHER:o@x\nEMAIL:b@x", {"a@x", "b@x", "o@x"}},
      {"VERSION:3.0\nEMAIL:a@x\nEMAIL;TYPE=WORK:w@x\nEMAIL:b@x\nEMAIL:c@x", {"a@x", "w@x", "b@x"}},
  };
  for (const auto& [lines, places] : cases) {
    Upload(WithCrLf(Concat("BEGIN:VCARD\n", lines, "\nN:Doe;Ann\nEND:VCARD\n")));
    Expect({{"PR_EMAIL_ADDRESS", std::string(places[0])},
            {"PR_BNP_Email2Address", std::string(places[1])},
            {"PR_BNP_Email3Address", std::string(places[2])}},
           lines);
  }

  // A file of another service is read the same way, and its first three addresses are kept.
  sandbox_.Write(path_, WithCrLf("BEGIN:VCARD\nVERSION:2.1\nN:Doe;Ann\nEMAIL;INTERNET:a@x\nEMAIL;INTERNET:b@x\n"
                                 "EMAIL;INTERNET:c@x\nEMAIL;INTERNET:d@x\nEND:VCARD\n"));
  sandbox_.RaiseChangeFlag("Contacts");
  Expect({{"PR_EMAIL_ADDRESS", "a@x"}, {"PR_BNP_Email2Address", "b@x"}, {"PR_BNP_Email3Address", "c@x"}},
         "a file of another service");
}

TEST_F(ContactsTest, GroupsKeepNameAndMembersThroughRescans) {
  Upload(FullCard());
  const std::string path = sandbox_.ItemPath("Contacts", "G.GRP");
  sandbox_.Write(path, "NAME:Team\r\nUID:g1\r\nanna.vcf\r\n");
  // Inserting the group takes the NAME and UID lines out of the file and leaves the members. The
  // name is still found after the index is lost, so it cannot be kept in the index alone.
  ASSERT_TRUE(Lib_Direct_StoreIndex_InsertItemEx("po", "jo", "Contacts", "G.GRP", "$TQGROUP"));
  EXPECT_EQ(sandbox_.Read(path), "anna.vcf\r\n");

  sandbox_.RaiseChangeFlag("Contacts");
  ASSERT_TRUE(sandbox_.Open("/Contacts", StoreKind::ContactGroups)->SelectItemByField("CONTACTUID", "g1"));
  sandbox_.LoseIndex("Contacts");
  // Opened this way, the folder shows contacts and groups together, and the item class tells them
  // apart: 1 for a contact, 54 for a group. A group can be read here but not deleted.
  const auto both = sandbox_.Open("/Contacts", StoreKind::ContactsWithGroups);
  ASSERT_TRUE(both->SelectItem("anna.vcf"));
  EXPECT_EQ(StoreItem_GetInteger(both->CurrentItem(), "TQ_ITEM_CLASS"), 1);
  ASSERT_TRUE(both->SelectItem("G.GRP"));
  EXPECT_EQ(StoreItem_GetInteger(both->CurrentItem(), "TQ_ITEM_CLASS"), 54);
  EXPECT_EQ(StoreItem_GetText(both->CurrentItem(), "PR_GROUP_NAME"), "Team");
  EXPECT_THAT(GetGroupMembers(both->CurrentItem()), ElementsAre("anna.vcf"));
  EXPECT_FALSE(both->DeleteItem("G.GRP"));

  sandbox_.Write(path, "NAME:Crew\r\nUID:g1\r\n");
  ASSERT_TRUE(Direct_StoreIndex_UpdateItemEx("po", "jo", "Contacts", "G.GRP", "$TQGROUP"));
  const auto groups = sandbox_.Open("/Contacts", StoreKind::ContactGroups);
  ASSERT_TRUE(groups->SelectItem("G.GRP"));
  EXPECT_EQ(StoreItem_GetText(groups->CurrentItem(), "PR_GROUP_NAME"), "Crew");
  // The combined folder was opened before the update and still gives the older stamp, which makes
  // it the value to compare with.
  EXPECT_GT(groups->GetItemModifiedDate(), both->GetItemModifiedDate());
}

}  // namespace
}  // namespace ombrelin
