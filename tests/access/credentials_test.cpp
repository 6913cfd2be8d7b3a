/*
 * Checks that logins by Basic and Digest are accepted or refused as they should be, including the
 * cache, impersonation and abuse blocking. LogIn sends credentials with a fixed PUT request
 * through ValidateCredential and returns the postoffice and target mailbox, or an empty string.
 * The Digest struct computes the header a client would send, and a test spoils one field at a
 * time. Time moves by the fake clock alone, which makes the limits on cache entries and nonces
 * exact.
 */
#include "access/credentials.h"

#include <gtest/gtest.h>

#include "access/credential_cache.h"
#include "access/digest_login.h"
#include "access/digests.h"
#include "providers/sqlite/account_admin.h"
#include "support/account_sandbox.h"
#include "support/http_requests.h"

namespace ombrelin {
namespace {

std::string Basic(std::string_view login) { return "Basic " + ToBase64(login); }

struct Digest {
  std::string Password = "jo-secret";
  // Made when the object is built, so a Digest that is kept, like `captured` below, ages with the
  // clock.
  std::string Nonce = GetMD5TimeStamp_Nonce();
  std::string URI = "/calendar/";
  std::string Qop{};

  // The method "PUT" and the text "body" must match what LogIn sends, or the hashes differ.
  // Without a qop, the counter and client nonce stay out of the response hash. The client nonce
  // "c,n" has a comma inside its quotes, which a plain split at commas would tear apart.
  std::string Credentials() const {
    const std::string ha1 = GetMD5String("jo@example.test:po/jo:" + Password);
    const std::string ha2 = GetMD5String("PUT:" + URI + (Qop == "auth-int" ? ":" + GetMD5String("body") : ""));
    const std::string counted = Qop.empty() ? "" : "00000001:c,n:" + Qop + ":";
    return Concat(R"(Digest username="jo@example.test", realm="po/jo", nonce=")", Nonce, R"(", uri=")", URI,
                  R"(", nc=00000001, cnonce="c,n", qop=")", Qop, R"(", response=")",
                  GetMD5String(Concat(ha1, ":", Nonce, ":", counted, ha2)), "\"");
  }
};

class Credentials : public testing::Test {
 protected:
  // The cache outlives a single test, so it is emptied here; otherwise a login stored by an
  // earlier test could be accepted again.
  Credentials() { CredentialCache().InitialiseCache(); }

  /// "postoffice/target mailbox", or empty when refused.
  std::string LogIn(std::string_view credentials, std::string_view uri = "/calendar/") {
    command_ = InitMessageCommandPack(RawRequest(Concat("PUT ", uri), "", "body"));
    command_.ClientAddress = address_;
    if (ValidateCredential(credentials, command_, kHTTPMailService) == AuthResult::Granted) {
      return command_.Postoffice + "/" + command_.TargetMailbox;
    }
    // A refused login must leave no names behind in the pack.
    EXPECT_EQ(command_.Mailbox + command_.TargetMailbox + command_.Postoffice, "");
    return "";
  }

  FakeClock clock_;
  AccountSandbox sandbox_;
  MESSAGECOMMANDPACK command_;
  std::string address_;
};

TEST_F(Credentials, BasicTakesEveryFormOfUserNameAlsoFromTheCache) {
  // The bare name "jo" needs the default account to find its postoffice.
  sandbox_.Configure("[Providers.Authentication]\n'Default Account Enabled' = 1\n'Default Account' = 'po'\n");
  for (const std::string_view user : {"jo@po", "jo@example.test", "po/jo", "example.test\\jo", "jo"}) {
    EXPECT_EQ(LogIn(Basic(Concat(user, ":jo-secret"))), "po/jo") << user;
    // The same login again, this time with an entry in the cache.
    EXPECT_EQ(LogIn(Basic(Concat(user, ":jo-secret"))), "po/jo") << user;
  }
}

TEST_F(Credentials, BasicRefusesWhatIsWrongMalformedOrTooLong) {
  // A password made of 63 colons shows that the login is split at its first colon, and that 63
  // characters are still accepted. One more character is refused.
  const std::string longest(63, ':');
  AddMailbox({.Mailbox = "max", .Domain = "example.test", .Password = longest, .Postoffice = "po", .DisplayName = ""});
  EXPECT_EQ(LogIn(Basic("max@po:" + longest)), "po/max");
  for (const std::string& credentials :
       {Basic("max@po:" + longest + "x"), Basic("jo@po:wrong"), Basic("jo@po:"), Basic("jo@po"), Basic(":jo-secret"),
        Basic("jo@other:jo-secret"), Basic("jo|al@po:jo-secret"), std::string("Basic !!"), std::string("Basic"),
        std::string("NTLM abc"), std::string("Bearer abc")}) {
    EXPECT_EQ(LogIn(credentials), "") << credentials;
  }
}

// Disabling the account stops Digest at once, but Basic goes on from the cache for 1800 seconds.
// The hit at 1799 does not extend the entry, which is gone one second later.
TEST_F(Credentials, ACachedLoginOutlivesItsAccountUntilItTimesOut) {
  ASSERT_EQ(LogIn(Basic("jo@po:jo-secret")), "po/jo");
  SetLoginEnabled("po", "jo", false);
  clock_.Advance(Seconds(1799));
  EXPECT_EQ(LogIn(Basic("jo@po:jo-secret")), "po/jo");
  EXPECT_EQ(LogIn(Digest().Credentials()), "");
  clock_.Advance(Seconds(1));
  EXPECT_EQ(LogIn(Basic("jo@po:jo-secret")), "");
}

// A full cache turns new entries away rather than push out old ones, and has room again once these
// reach 1800 seconds.
TEST_F(Credentials, AFullCacheStoresNothingUntilEntriesExpire) {
  CredentialCacheManager cache;
  for (size_t i = 0; i < cache.kCapacity; ++i) ASSERT_TRUE(cache.CacheEntry_Add("po", std::to_string(i), "a"));
  EXPECT_FALSE(cache.CacheEntry_Add("po", "more", "a"));
  EXPECT_FALSE(cache.FindCredentialEntry("0", "another service"));
  clock_.Advance(Seconds(1800));
  EXPECT_TRUE(cache.CacheEntry_Add("po", "more", "a"));
}

TEST_F(Credentials, ImpersonationTakesAFullShareOfTheWholeMailbox) {
  sandbox_.Configure("[Services.HTTPMail]\n'Allow Mailbox Impersonation' = 1\n");
  // Writes both halves of a share: the mailbox's list of shared folders and the access list in the
  // folder itself.
  const auto share = [&](std::string_view folder, std::string_view rights) {
    sandbox_.Write("Postoffices/po/MAILROOT/jo/_Shares.xml",
                   Concat("<SHARES><SHARE><RESOURCE>", folder, "</RESOURCE></SHARE></SHARES>"));
    sandbox_.Write(Concat("Postoffices/po/MAILROOT/jo", folder, "/_Access.XML"),
                   Concat("<LIST><ITEM USER='PO/AL'><ACL>", rights, "</ACL></ITEM></LIST>"));
  };
  const std::string al_as_jo = Basic("al|jo@po:al-secret");
  // Neither full rights to the Inbox nor read rights to the root are enough; it takes both "/" and
  // "F". The login then has jo as its target, while Mailbox remains al.
  share("/Inbox", "F");
  EXPECT_EQ(LogIn(al_as_jo), "");
  share("/", "R");
  EXPECT_EQ(LogIn(al_as_jo), "");
  share("/", "F");
  EXPECT_EQ(LogIn(al_as_jo), "po/jo");
  EXPECT_EQ(command_.Mailbox, "al");
}

TEST_F(Credentials, DigestHoldsForOneURIAndWhileItsNonceIsGood) {
  // The hash is checked against a known value first, because the struct above uses the same
  // function and an error there could cancel out.
  EXPECT_EQ(GetMD5String("abc"), "900150983cd24fb0d6963f7d28e17f72");
  for (const char* qop : {"", "auth", "auth-int"}) EXPECT_EQ(LogIn(Digest{.Qop = qop}.Credentials()), "po/jo") << qop;
  const std::string long_uri = "/" + std::string(1500, 'a');
  EXPECT_EQ(LogIn(Digest{.URI = long_uri}.Credentials(), long_uri), "po/jo");

  EXPECT_EQ(LogIn(Digest{.Qop = "other"}.Credentials()), "");
  EXPECT_EQ(LogIn(Digest{.Password = "wrong"}.Credentials()), "");
  const Digest captured;
  EXPECT_EQ(LogIn(captured.Credentials(), "/contacts/"), "");

  // The nonce is good at 299 seconds and stale at 300, which is reported apart from a wrong
  // password.
  clock_.Advance(Seconds(299));
  EXPECT_EQ(LogIn(captured.Credentials()), "po/jo");
  clock_.Advance(Seconds(1));
  EXPECT_EQ(LogIn(captured.Credentials()), "");
  EXPECT_EQ(command_.AuthState, CredentialState::StaleNonce);

  // Puts the current tick in place of the old one. The login still fails, so a nonce cannot be
  // renewed by changing its time.
  const std::string old_tick(*GetDelimitedItemEx(captured.Nonce, ".", 2));
  const std::string redated = StringReplaceAll(captured.Nonce, old_tick, std::to_string(TickCount()));
  EXPECT_EQ(LogIn(Digest{.Nonce = redated}.Credentials()), "");
}

TEST_F(Credentials, OnlyWrongLoginsCountTowardsABlock) {
  sandbox_.Configure("[Security]\n'Abuse Detection Status' = 1\n'Abuse Instance Threshold' = 2\n");
  // The address has to be set, since the abuse register exempts an empty one.
  address_ = "192.0.2.41";
  for (int i = 0; i < 3; ++i) {
    LogIn("Bearer token");
    LogIn(Digest{.Nonce = "<outdated>"}.Credentials());
  }
  // The six refusals above do not count, so these two wrong logins just reach the threshold of 2
  // and the right password still works. That success does not reset the count: the next wrong
  // login is the third and blocks the address, even for a login that is in the cache.
  LogIn(Basic("jo@po:wrong"));
  LogIn(Digest{.Password = "wrong"}.Credentials());
  EXPECT_EQ(LogIn(Basic("jo@po:jo-secret")), "po/jo");

  LogIn(Basic("jo@po:wrong"));
  EXPECT_EQ(LogIn(Basic("jo@po:jo-secret")), "");
  EXPECT_EQ(LogIn(Digest().Credentials()), "");
  address_ = "192.0.2.42";
  EXPECT_EQ(LogIn(Basic("jo@po:jo-secret")), "po/jo");
}

}  // namespace
}  // namespace ombrelin
