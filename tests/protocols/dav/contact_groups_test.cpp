// The vCards that the property engine makes of contact groups.
#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/xml_document.h"
#include "protocols/dav/framework/item_listing.h"
#include "store/items/contacts/vcard_conversion.h"
#include "store/items/one_shot.h"
#include "support/http_requests.h"
#include "support/item_sandbox.h"

namespace ombrelin {
namespace {

using testing::HasSubstr;
using testing::Not;

// The result has one part more than there are separators, so its size minus one counts
// occurrences. Empty text gives a single empty part.
std::vector<std::string> Split(std::string_view text, std::string_view separator) {
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    const size_t found = text.find(separator, start);
    // Without a further separator the length is far too large, and substr cuts it to the rest of
    // the text.
    parts.emplace_back(text.substr(start, found - start));
    if (found == std::string_view::npos) return parts;
    start = found + separator.size();
  }
}

class ContactGroupCards : public testing::Test {
 protected:
  // The contact's id, anna.VCF, differs from its UID, anna-uid, so a card shows which of the two a
  // group member was written with. The index lock is held until the contact is committed.
  ContactGroupCards() {
    const auto contacts = ItemSandbox::Open("/Contacts", StoreKind::Contacts);
    const StoreIndexLock lock(*contacts);
    EXPECT_TRUE(contacts->CreateItem("anna.VCF"));
    EXPECT_TRUE(SetStoreItemPropsFromVCARD(contacts->EditItem(),
                                           "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:anna-uid\r\nFN:Anna\r\nEND:VCARD\r\n"));
    EXPECT_TRUE(contacts->CommitItem());
  }

  // Writes a group in its stored form, a NAME line, a UID line and one line for each member, and
  // then adds the index entry by hand, because no commit does so here.
  void AddGroup(std::string_view id, std::string_view text) {
    sandbox_.Write(sandbox_.ItemPath("Contacts", id), text);
    ASSERT_TRUE(Lib_Direct_StoreIndex_InsertItemEx("po", "jo", "Contacts", id, "$TQGROUP"));
  }

  /// The address data of each listed item, by its href's last segment.
  std::map<std::string, std::string> Cards() {
    // Sends an addressbook query through the listing code without a server. The login and the
    // resolved folder, which a real request would bring along, are filled in by hand.
    MESSAGECOMMANDPACK command = InitMessageCommandPack(
        RawRequest("REPORT /dav/addressbooks/user/jo@po/Contacts/", {},
                   R"(<V:addressbook-query xmlns:V="urn:ietf:params:xml:ns:carddav" xmlns:D="DAV:">)"
                   R"(<D:prop><V:address-data/></D:prop></V:addressbook-query>)"));
    command.Postoffice = command.Resource.ResourcePostoffice = "po";
    command.Mailbox = command.Resource.ResourceMailbox = "jo";
    command.Resource.ResourceFolder = "Contacts";
    command.AuthState = CredentialState::Authenticated;
    RequestAttributes attributes;
    attributes.ParseRequest(command);
    Multistatus answer(attributes, command, QueryType::AddressbookQuery, MultistatusRoot::Report);
    // Contacts and groups are asked for together, so anna's own card is in the result too.
    EXPECT_TRUE(ReportFolderItems(answer, nullptr, "Contacts", ObjectClass::ContactOrGroup));
    const auto document = XmlDocument::Parse(answer.Finish());
    std::map<std::string, std::string> cards;
    for (const XmlNode response : document->SelectAll("//D:response")) {
      const std::string href = response.ChildText("D:href").value_or("");
      // The text after the last slash of the href is the item's id, which becomes the key of the
      // map.
      cards[href.substr(href.rfind('/') + 1)] = response.Select("D:propstat/D:prop/V:address-data").Text();
    }
    return cards;
  }

  // CardDAV is switched on in the configuration. The member is built before the constructor's body
  // runs, which already needs the store.
  ItemSandbox sandbox_{"[Services.HTTPMail]\n\"CardDAV Status\" = 1\n"};
};

TEST_F(ContactGroupCards, NameTheirMembersByUidOrAddress) {
  // The three members are a contact id that exists, an address with a display name, and a contact
  // id that does not exist.
  AddGroup("TEAM.GRP", "NAME:Team\r\nUID:g1\r\nanna.VCF\r\nCN=Bob:mailto:bob@example.test\r\nmissing.VCF\r\n");
  AddGroup("EMPTY.GRP", "NAME:Empty\r\nUID:g2\r\n");
  const auto cards = Cards();

  const std::string& team = cards.at("TEAM.GRP");
  EXPECT_THAT(team, HasSubstr("X-ADDRESSBOOKSERVER-KIND:group"));
  EXPECT_THAT(team, HasSubstr("FN:Team"));
  // The stored id anna.VCF has been exchanged for the contact's UID, the name by which a client
  // knows her.
  EXPECT_THAT(team, HasSubstr("X-ADDRESSBOOKSERVER-MEMBER:urn:uuid:anna-uid"));
  EXPECT_THAT(team, HasSubstr("X-ADDRESSBOOKSERVER-MEMBER;CN=Bob:mailto:bob@example.test"));
  EXPECT_THAT(team, HasSubstr("UID:g1"));
  // The member whose contact is gone is left out.
  EXPECT_EQ(Split(team, "X-ADDRESSBOOKSERVER-MEMBER").size(), 3u);

  const std::string& empty = cards.at("EMPTY.GRP");
  EXPECT_THAT(empty, HasSubstr("X-ADDRESSBOOKSERVER-KIND:group"));
  // A group without members has no member line at all, not an empty one.
  EXPECT_THAT(empty, Not(HasSubstr("MEMBER")));
  EXPECT_TRUE(cards.contains("anna.VCF"));
}

}  // namespace
}  // namespace ombrelin
