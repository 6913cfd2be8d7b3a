/*
 * Uploads contact and group cards into a sandboxed store and reads them back through the store and
 * the vCard conversion. Contacts go through ProcessUploadedContact and groups through
 * ProcessUploadedGroup; both look for an item with the card's UID before they make a new one. The
 * outcome, id and stamp they return feed the later steps, where id and stamp together form the
 * entity tag for a conditional upload.
 */
#include <gmock/gmock.h>

#include "own_folder_put.h"
#include "protocols/dav/caldav/item_versions.h"
#include "protocols/dav/carddav/contact_vcard.h"
#include "protocols/dav/carddav/uploaded_contact.h"
#include "store/items/contacts/contact_groups.h"
#include "store/items/item_values.h"
#include "support/item_sandbox.h"

namespace ombrelin {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// The name appears both as surname and in the full name, so a test can tell from either which
// upload was stored.
std::string Card(std::string_view uid, std::string_view name) {
  return WithCrLf(Concat("BEGIN:VCARD\nVERSION:3.0\nUID:", uid, "\nN:", name, ";Ann;;;\nFN:Ann ", name,
                         "\nEMAIL;TYPE=INTERNET:ann@example.test\nEND:VCARD\n"));
}

// The folder is passed apart from the path, which names Contacts in every request. An upload for
// another folder must therefore give it here.
MESSAGECOMMANDPACK Upload(std::string body, std::string_view headers = {}, std::string_view folder = "Contacts") {
  return OwnFolderPut("/dav/addressbooks/user/jo@po/Contacts/x.vcf", folder, std::move(body), headers);
}

class CardDAVItems : public testing::Test {
 protected:
  // A dash means that there is no such contact, while an empty string means a contact without a
  // surname.
  std::string Surname(std::string_view id) const {
    const auto contacts = ItemSandbox::Open("Contacts", StoreKind::Contacts);
    return contacts->SelectItem(id) ? StoreItem_GetText(contacts->CurrentItem(), "PR_SURNAME").value_or("") : "-";
  }

  ItemSandbox sandbox_;
};

TEST_F(CardDAVItems, ContactsAreNamedByTheClientOrAnewAndFoundByTheirUID) {
  const StoredContact named = ProcessUploadedContact(Upload(Card("u-1", "One")), "u-1.vcf");
  EXPECT_EQ(named.Outcome, ContactUpload::Created);
  EXPECT_EQ(named.ItemID, "u-1.vcf");
  // The stamp goes into the entity tag, so a created contact must come back with a real one.
  EXPECT_NE(named.Stamp, 0U);

  // A name that may not be an id gets a fresh one.
  for (const std::string_view name :
       {"u-2.VCF", "../u-2.vcf", "_u-2.vcf", "a-very-long-name-that-is-over-forty-1.vcf"}) {
    // The UID is built from the name, so each round uploads a different contact and none runs into
    // a conflict. The names fail in different ways: an extension in capitals, a path, a leading
    // underscore, and a length of 41 characters.
    const StoredContact fresh = ProcessUploadedContact(Upload(Card(Concat("u-", name), "Two")), name);
    EXPECT_EQ(fresh.Outcome, ContactUpload::Created) << name;
    // The fresh id is 32 hexadecimal digits in capitals followed by .VCF, with nothing of the
    // client's name in it.
    EXPECT_THAT(fresh.ItemID, testing::MatchesRegex("[0-9A-F]{32}\\.VCF")) << name;
  }

  // A UID belongs to one contact: another name for it takes nothing over, and is told which contact holds it.
  const StoredContact refused = ProcessUploadedContact(Upload(Card("u-1", "Uno")), "elsewhere.vcf");
  EXPECT_EQ(refused.Outcome, ContactUpload::Conflict);
  EXPECT_THAT(refused.Holder, testing::EndsWith("/u-1.vcf"));
  EXPECT_EQ(Surname("u-1.vcf"), "One");
  const StoredContact replaced = ProcessUploadedContact(Upload(Card("u-1", "Uno")), "u-1.vcf");
  EXPECT_EQ(replaced.Outcome, ContactUpload::Replaced);
  EXPECT_EQ(replaced.ItemID, "u-1.vcf");
  EXPECT_EQ(Surname("u-1.vcf"), "Uno");
  // Text without a card fails as a whole, and the contact keeps what it had, as the card read
  // below shows.
  EXPECT_EQ(ProcessUploadedContact(Upload("no card here"), "u-1.vcf").Outcome, ContactUpload::Failed);

  const auto contacts = ItemSandbox::Open("Contacts", StoreKind::Contacts);
  ASSERT_TRUE(contacts->SelectItem("u-1.vcf"));
  const auto card = ReturnVCARDProp(contacts->CurrentItem());
  ASSERT_TRUE(card);
  EXPECT_THAT(*card, HasSubstr("VERSION:3.0"));
  EXPECT_THAT(*card, HasSubstr("UID:u-1"));
  EXPECT_THAT(*card, HasSubstr("FN:Ann Uno"));
}

TEST_F(CardDAVItems, AnOlderEntityTagChangesNothing) {
  const StoredContact first = ProcessUploadedContact(Upload(Card("u-1", "One")), "u-1.vcf");
  const std::string old_tag = GetFormattedETag(first.ItemID, first.Stamp);
  const StoredContact second =
      ProcessUploadedContact(Upload(Card("u-1", "Two"), Concat("If-Match: ", old_tag, "\r\n")), "u-1.vcf");
  ASSERT_EQ(second.Outcome, ContactUpload::Replaced);
  // The tag was valid for the second upload, which changed the stamp, so its reuse is refused.
  EXPECT_EQ(
      ProcessUploadedContact(Upload(Card("u-1", "Three"), Concat("If-Match: ", old_tag, "\r\n")), "u-1.vcf").Outcome,
      ContactUpload::Refused);
  // A tag can only match an item that exists. The upload is refused and must not create the
  // contact either, which the dash for u-9.vcf confirms.
  EXPECT_EQ(ProcessUploadedContact(Upload(Card("u-9", "Nine"), "If-Match: \"u-9.vcf-1\"\r\n"), "u-9.vcf").Outcome,
            ContactUpload::Refused);
  EXPECT_EQ(Surname("u-1.vcf"), "Two");
  EXPECT_EQ(Surname("u-9.vcf"), "-");
}

TEST_F(CardDAVItems, GroupsKeepTheirMembersAsContactIdsInTheResourceFolder) {
  // The group and its member live in a folder other than Contacts, so a lookup in the wrong folder
  // would show.
  CreateDirectories(sandbox_.ItemPath("Friends"));
  const auto contact = ProcessUploadedContact(Upload(Card("u-1", "One"), {}, "Friends"), "u-1.vcf");
  ASSERT_EQ(contact.Outcome, ContactUpload::Created);

  const std::string group = WithCrLf(
      "BEGIN:VCARD\nVERSION:3.0\nUID:g-1\nFN:Team\nX-ADDRESSBOOKSERVER-KIND:group\n"
      "X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:u-1\nX-ADDRESSBOOKSERVER-MEMBER;CN=Bob:mailto:bob@example.test\n"
      "X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:unknown\nEND:VCARD\n");
  const StoredContact stored = ProcessUploadedGroup(Upload(group, {}, "Friends"), "G1.GRP");
  ASSERT_EQ(stored.Outcome, ContactUpload::Created);
  EXPECT_EQ(stored.ItemID, "G1.GRP");

  // Found again by its UID.
  EXPECT_EQ(ProcessUploadedGroup(Upload(group, {}, "Friends"), "G2.GRP").ItemID, "G1.GRP");
  const auto groups = ItemSandbox::Open("Friends", StoreKind::ContactGroups);
  ASSERT_TRUE(groups && groups->SelectItem("G1.GRP"));
  EXPECT_EQ(StoreItem_GetText(groups->CurrentItem(), "PR_GROUP_NAME"), "Team");
  // The UID u-1 is resolved to the id of the contact stored above. Bob is kept as parameters and
  // address, since no contact is involved, and a UID that no contact has is kept without its
  // urn:uuid: prefix.
  EXPECT_THAT(GetGroupMembers(groups->CurrentItem()),
              ElementsAre("u-1.vcf", "CN=Bob:mailto:bob@example.test", "unknown"));
  // The same group id must not turn up in the Contacts folder.
  EXPECT_FALSE(ItemSandbox::Open("Contacts", StoreKind::ContactGroups)->SelectItem("G1.GRP"));
}

}  // namespace
}  // namespace ombrelin
