// Notices on their whole way: from the sender, through the activity table and the socket, to the receiver's actions.
#include <sys/stat.h>

#include <future>
#include <mutex>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/files.h"
#include "foundation/locks.h"
#include "foundation/printf.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "platform/local_rpc.h"
#include "platform/socket.h"
#include "store/notify/activity_table.h"
#include "store/notify/client_state.h"
#include "store/notify/notification_provider.h"
#include "store/notify/notification_receiver.h"
#include "store/notify/notification_server.h"
#include "store/notify/notify_clients.h"
#include "support/sandbox.h"

namespace ombrelin {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;
using testing::UnorderedElementsAreArray;

// Turns each call into a line of text, in order of arrival. The calls can come from a server's
// threads while the test runs, hence the mutex.
class RecordedActions : public NotificationActions {
 public:
  void NotifySubscriber(std::string_view text) override {
    // Waits before the mutex is taken, so a held-up callback does not block `Record` or `Take`. A
    // default-constructed `Gate` is not valid and holds up nothing.
    if (Gate.valid()) Gate.wait();
    Record(std::string(text));
  }
  void DumpConnections(StatusDirection direction, std::string_view service) override {
    Record(Concat(direction == StatusDirection::Outbound ? "outbound " : "inbound ", service));
  }
  void CloseConnection(int64_t connection) override { Record(Printf("close %d", connection)); }
  void ReleaseLibrary() override { Record("release"); }
  void ProcessAbuseCommand(std::string_view text) override { Record(Concat("abuse ", text)); }

  std::vector<std::string> Take() {
    const std::lock_guard lock(mutex_);
    return std::exchange(calls_, {});
  }

  std::shared_future<void> Gate;  // holds up the subscriber's callback

 private:
  void Record(std::string call) {
    const std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }

  std::mutex mutex_;
  std::vector<std::string> calls_;
};

// Members are built before the constructor's body runs, so the provider configuration is loaded
// with the sandbox in place, and unloaded while it still stands.
class Notifications : public testing::Test {
 protected:
  Notifications() { LoadNotificationProviderConfiguration(); }
  ~Notifications() override { UnLoadNotificationProviderConfiguration(); }

  // The port doubles as the signal address, by which a notice shows whom it was for.
  void Attach(int32_t port, std::string protocol, std::string_view status = kSubscribeStatus,
              std::string_view folder = {}) const {
    ASSERT_TRUE(SetClientState(CallingRequest{.Postoffice = "po", .NotifyConnection = port}, root_,
                               {GetNodeNetBIOSName(), "10.0.0.1", port, std::move(protocol)}, status, folder));
  }

  // The sender's protocol is HTTPMAIL, which matters wherever a test attaches a subscriber of that
  // same service.
  ClientNotification Added(std::string_view ids = "A.MAI") const {
    return {.FolderPath = root_,
            .Protocol = "HTTPMAIL",
            .Folder = "Inbox",
            .GenericNotification = BuildNotificationStream({"ADD", "MSG", "po", "jo", "Inbox", "", ids})};
  }

  // What a server of that name was asked to do while `send` ran.
  std::vector<std::string> Received(std::string_view service, const std::function<void()>& send) const {
    {
      // The server is destroyed before the calls are taken, so that notices it has accepted but
      // not yet handed on are still counted.
      const NotificationServer server(service, actions_);
      send();
    }
    return actions_->Take();
  }

  std::vector<int32_t> AttachedPorts() const {
    std::vector<int32_t> ports;
    // A missing table reads as no ports.
    for (const std::string& line : ReadActivityTable(root_ + "/_activity.tab").value_or({})) {
      ports.push_back(NotificationEntry::ParseFromString(line).PortNumber);
    }
    return ports;
  }

  // Sleeps in real time, also under a `FakeClock`: up to 10000 waits of a millisecond or more, so
  // at least ten seconds before it gives up.
  static bool Eventually(const std::function<bool()>& condition) {
    for (int tries = 0; tries < 10000 && !condition(); ++tries) std::this_thread::sleep_for(Milliseconds(1));
    return condition();
  }

  Sandbox sandbox_;
  const std::string root_ = *GetNotficationRootPath("po", "jo", "Inbox");
  const std::shared_ptr<RecordedActions> actions_ = std::make_shared<RecordedActions>();
};

TEST_F(Notifications, ASubscriberHearsOfAChangeInAnotherProcess) {
  Attach(0, "HTTP(IIS)");
  const std::string go = sandbox_.Path("go");
  // The child starts before the server exists and waits for the file `go`, which is written once
  // the server is up. Sending earlier could find nobody listening.
  ChildProcess sender([&] {
    ClientNotification added = Added();
    added.ServerSession = "OTHER";
    return Eventually([&] { return FileExists(go); }) && NotifyClients(added) == NotifyResult::Done ? 0 : 1;
  });
  const auto received = Received("HTTP(IIS)", [&] {
    sandbox_.Write(go, "");
    EXPECT_EQ(sender.Wait(), 0);
  });
  EXPECT_THAT(received, ElementsAre("[TQ_NOTIFY]\t0\t" + ServiceUID() + "\tADD\tMSG\tpo\tjo\tInbox\t\tA.MAI\r\n\r\n"));
}

TEST_F(Notifications, FolderScopeAndStatusDecideWhoHears) {
  Attach(1, "IMAP-a");
  // The leading backslash and the lower case must not keep this from matching the notice's folder
  // "Inbox".
  Attach(2, "IMAP-b", kListenStatus, "\\inbox");
  Attach(3, "IMAP", kSubscribeStatus, "Calendar");
  Attach(4, "HTTPMAIL");  // the sender's own service
  const auto expect_hearers = [&](const ClientNotification& notice, std::vector<int64_t> expected) {
    std::vector<int64_t> hearers;
    for (const std::string& text : Received("IMAP", [&] { EXPECT_EQ(NotifyClients(notice), NotifyResult::Done); })) {
      hearers.push_back(ParseGenericNotificationData(text).SignalAddress);
    }
    EXPECT_THAT(hearers, UnorderedElementsAreArray(expected));
    EXPECT_THAT(AttachedPorts(), ElementsAre(1, 2, 3, 4));
  };

  ClientNotification notice = Added();
  expect_hearers(notice, {1, 2});
  // A notice without a folder concerns them all, so the Calendar subscriber hears it as well.
  notice.Folder = "";
  expect_hearers(notice, {1, 2, 3});
  // Address and port identify connection 2 as the caller, which the two scopes below leave out or
  // single out.
  notice.IPAddress = "10.0.0.1";
  notice.Port = 2;
  notice.Scope = NotificationScope::AllButCaller;
  expect_hearers(notice, {1, 3});
  notice.Scope = NotificationScope::CallerOnly;
  expect_hearers(notice, {2});
  // A commit notice reaches only the connection in listen status, which is number 2.
  expect_hearers({.FolderPath = root_, .GenericNotification = std::string(kCommitNotification)}, {2});
}

TEST_F(Notifications, UnreachableLinesArePrunedAndTheRestKeptInDeliveryOrder) {
  Attach(1, "IMAP", kListenStatus);
  for (const int port : {2, 3, 4}) Attach(port, "IMAP");
  Attach(5, "DEAD");
  Received("IMAP", [&] { NotifyClients(Added()); });
  EXPECT_THAT(AttachedPorts(), ElementsAre(4, 3, 2, 1));

  UnLoadNotificationProviderConfiguration();
  NotifyClients(Added());
  EXPECT_EQ(AttachedPorts().size(), 4U) << "without a provider nobody counts as unreachable";

  // The provider is back but no server runs, so now all four lines are unreachable. The call still
  // reports `Done`; after it the table is gone, and the next call says so.
  LoadNotificationProviderConfiguration();
  EXPECT_EQ(NotifyClients(Added()), NotifyResult::Done);
  EXPECT_FALSE(FolderIsSubscribed(root_));
  EXPECT_EQ(NotifyClients(Added()), NotifyResult::NoActivityTable);
}

TEST_F(Notifications, ATableThatComesAfterALookFoundNoneIsReached) {
  ASSERT_TRUE(CreateDirectories(root_));
  FakeClock clock;
  EXPECT_EQ(NotifyClients(Added()), NotifyResult::NoActivityTable);
  clock.Advance(Seconds(3));
  EXPECT_EQ(NotifyClients(Added()), NotifyResult::NoActivityTable);
  // Asked twice in the same instant, and the clock stands still through `Attach` too. An earlier
  // look that found no table must therefore not hide the new one.
  EXPECT_EQ(NotifyClients(Added()), NotifyResult::NoActivityTable);
  Attach(1, "IMAP");
  EXPECT_THAT(Received("IMAP", [&] { EXPECT_EQ(NotifyClients(Added()), NotifyResult::Done); }), SizeIs(1));
}

TEST_F(Notifications, ALockedTableFailsOnlyWhenTheWaitIsLimited) {
  sandbox_.Configure("'Notify Clients TimeOut' = 0");
  // The only subscriber belongs to the sender's own service, so the result depends on the lock and
  // not on a delivery.
  Attach(1, "HTTPMAIL");
  const FakeClock clock;
  BlockFileLock held(root_ + "/_activity.blk");
  EXPECT_EQ(NotifyClients(Added()), NotifyResult::Failed);
  // The caller hands over the lock it already holds, so the call has nothing to wait for.
  EXPECT_EQ(NotifyClients_Ex(held, Added()), NotifyResult::Done);
}

TEST_F(Notifications, AHostIsReachedUnderTheNameItListensOn) {
  // Pairs of the name in the table and the name the server listens on, which must meet although
  // they differ.
  const std::pair<const char*, const char*> names[] = {
      {"HTTP(IIS)", "HTTP"}, {"Pool", "HTTP(Pool)"}, {"TessarouteEASPool", "HTTP(IIS)"}};
  for (const auto& [subscribed_as, listens_as] : names) {
    // The address and port are the same each time, so each turn replaces the line before it and
    // one notice is due.
    Attach(0, subscribed_as);
    EXPECT_EQ(Received(listens_as, [&] { NotifyClients(Added()); }).size(), 1U) << subscribed_as;
  }
  // A service name that would lead out of the endpoint directory has to be refused.
  EXPECT_NE(NotifyRemote("", "../../x", "text"), 0);
}

TEST_F(Notifications, LongTextsArriveWholeWhereverTheyAreCut) {
  std::vector<std::string> sent;
  // Six hundred lengths, each one longer than the last, move every cut through the text, including
  // its end. The ids themselves begin with "{!}", which must not be mistaken for the mark of a
  // partial message.
  for (size_t length = 400; length < 1000; ++length) {
    sent.push_back(
        BuildRemoteNotification(0, ServiceUID(), Added("{!}" + std::string(length, 'x') + "\r\n").GenericNotification));
  }
  std::vector<std::string> received = Received("IMAP", [&] {
    for (const std::string& text : sent) ASSERT_EQ(NotifyRemote(GetNodeNetBIOSName(), "IMAP", text), 0);
  });
  // Texts may arrive in another order than they were sent in. No two have the same length, so
  // sorting by size restores the sent order exactly.
  std::ranges::sort(received, {}, &std::string::size);
  EXPECT_TRUE(received == sent);
}

TEST_F(Notifications, NeitherABusySubscriberNorASilentSenderHoldsUpANotice) {
  std::promise<void> gate;
  // Set before the server starts, because its threads read it without a lock.
  actions_->Gate = gate.get_future();
  Attach(0, "IMAP");
  const auto received = Received("IMAP", [&] {
    // Stays connected with an unfinished request until the lambda ends. The request must have no
    // effect either: a "release" would make 51 calls.
    const Descriptor silent = ConnectToUnixSocket(*GetNotificationEndpoint("IMAP"), Seconds(5));
    EXPECT_TRUE(SendToSocket(silent, "0[TQ_ACTION]\tSHUTDOWN"));
    // The gate opens only after all fifty sends. If a send waited for the subscriber's callback,
    // this loop would never end.
    for (int i = 0; i < 50; ++i) NotifyClients(Added());
    gate.set_value();
  });
  EXPECT_EQ(received.size(), 50U);
}

TEST_F(Notifications, RequestsReachTheirActions) {
  // Calls the receiver directly, without a socket, so a text's effect does not depend on how it
  // was transported.
  NotificationReceiver receiver(actions_);
  const std::string own = "[tq_notify]\t0\t" + ServiceUID() + "\tADD\t{!x}\r\n\r\n";
  // Tags count in either case. A kill without a number does nothing, and a notice for another
  // session is ignored. The last three texts deliver `own` in two parts marked "{!a}", split
  // before its final newline, with a part of "{!b}" in between that must not mix with them.
  for (const std::string& text :
       std::vector<std::string>{"[TQ_STATUS]\tSMTP-ou", "[tq_status]\tHTTP\r\n", "[TQ_ACTION]\tshutdown\t",
                                "[TQ_ACTION]\tABUSE-UNBLOCKIP\t::1", "[TQ_KILL]\tx\t42", "[TQ_KILL]\tx\t", own,
                                "[TQ_NOTIFY]\t0\tOTHER\tADD\r\n\r\n", "{!unclosed",
                                "{!a}" + own.substr(0, own.size() - 1), "{!b}rubbish", "{!a}\n"}) {
    receiver.ProcessNotification(text);
  }
  // `own` appears twice: once received whole, once put together from its parts. The "{!x}" inside
  // it is content and stays.
  EXPECT_THAT(actions_->Take(), ElementsAre("outbound SMTP-ou", "inbound HTTP", "release",
                                            "abuse [TQ_ACTION]\tABUSE-UNBLOCKIP\t::1", "close 42", own, own));
  EXPECT_EQ(sandbox_.Output(OutputChannel::StandardOutput),
            "Received crappy multi-part notificaton\nInvalid Method\nInvalid Method\n");
}

TEST_F(Notifications, TheEndpointIsOwnerOnlyAndShutdownEndsItsService) {
  const std::string endpoint = *GetNotificationEndpoint("HTTP");
  const auto call = [&](RpcCall call) { return CallLocalRpc(endpoint, {&call, 1}, Seconds(5)); };
  const auto received = Received("HTTP", [&] {
    struct stat status = {};
    ASSERT_EQ(stat(endpoint.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600U);
    // This status request is too long and is rejected before it reaches an action, hence the empty
    // list at the end.
    EXPECT_EQ(call({0, "[TQ_STATUS]\t" + std::string(500, 'x')}), RpcStatus::ProtocolError);
    EXPECT_EQ(call({1, ""}), RpcStatus::Ok);
    // Polled, because the service may go on for a moment after the shutdown call has returned.
    EXPECT_TRUE(Eventually([&] { return call({0, ""}) == RpcStatus::UnknownInterface; }));
  });
  EXPECT_THAT(received, IsEmpty());
}

TEST_F(Notifications, ASecondServerTakesOverWhenTheFirstDies) {
  sandbox_.Configure("'Debug RPC Server' = 1");
  const auto is_served = [] { return NotifyRemote("", "HTTP", "") == 0; };
  ChildProcess first([&] {
    const NotificationServer server("HTTP", actions_);
    // Keeps the server alive until the process is killed; the condition never holds.
    return Eventually([] { return false; });
  });
  // The first server must be up before the second is made, or the second could get the endpoint.
  ASSERT_TRUE(Eventually(is_served));

  const FakeClock clock;
  const NotificationServer second("HTTP", actions_);
  EXPECT_TRUE(Eventually(
      [&] { return Contains(sandbox_.Output(OutputChannel::EventLog), "HTTP:RPC_S_NO_PROTSEQS_REGISTERED"); }));
  // The second server object already exists and has reported that it could not register. It has to
  // go on trying by itself, as nothing here starts it again.
  first.Kill();
  EXPECT_TRUE(Eventually(is_served));
}

}  // namespace
}  // namespace ombrelin
