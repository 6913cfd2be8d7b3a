// One folder under several processes at once, some of which die.
#include <csignal>
#include <list>
#include <random>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "each_serialiser.h"
#include "foundation/files.h"
#include "foundation/printf.h"
#include "foundation/strings.h"
#include "store/folders/flag_files.h"
#include "store/index/direct_operations.h"
#include "store/index/index_rows.h"
#include "store/index/item_properties.h"
#include "support/indexed_folder.h"

namespace ombrelin {
namespace {

using testing::HasSubstr;

// Whether each message that should exist is flagged.
using Model = std::map<std::string, bool>;

// PlanWork casts a random number below six to this type, so the number there must follow the count
// of actions here.
enum class Action { Deliver, Flag, Unflag, FlagInSnapshot, Remove, Rescan };

struct Step {
  Action What;
  std::string Id;
};

// Each worker has messages of its own, so the outcome is known whatever the interleaving.
std::vector<Step> PlanWork(int worker, Model& model) {
  // Seeding with the worker's number gives each worker a different plan that is the same on each
  // run.
  std::mt19937 random(worker);
  std::vector<std::string> alive;
  std::vector<Step> steps;
  for (int i = 0; i < 40; ++i) {
    // With nothing alive there is nothing to act on, so a delivery is forced. Otherwise one draw
    // in three delivers, and the rest are spread over the six actions.
    const auto what = alive.empty() || random() % 3 == 0 ? Action::Deliver : static_cast<Action>(random() % 6);
    // The worker's number is part of the name, as in W2-07.MAI, which keeps the workers off each
    // other's messages.
    if (what == Action::Deliver) alive.push_back(Printf("W%d-%02d.MAI", worker, i));
    const std::string id = what == Action::Deliver ? alive.back() : alive[random() % alive.size()];
    steps.push_back({what, id});
    // A new or unflagged message is entered as false. A removed one is entered too, but erased
    // again just below.
    if (what != Action::Rescan) model[id] = what == Action::Flag || what == Action::FlagInSnapshot;
    if (what == Action::Remove) {
      model.erase(id);
      std::erase(alive, id);
    }
  }
  return steps;
}

bool Perform(const IndexedFolder& folder, const Step& step) {
  STOREINDEXTYPE index;
  IndexItem item;
  switch (step.What) {
    case Action::Deliver:
      return folder.Deliver(step.Id) != 0;
    case Action::Flag:
      return folder.ChangeFlags(step.Id, "+FLAGGED");
    case Action::Unflag:
      return folder.ChangeFlags(step.Id, "-FLAGGED");
    case Action::FlagInSnapshot:
      // Changes a snapshot and saves it afterwards, so another worker may save in between; the
      // save has to merge with that.
      return folder.Snapshot(index) &&
             StoreIndex_SetItemProperty(index, item, step.Id, "PR_TQ_FLAGSTATUS", "\\FLAGGED") &&
             StoreIndex_SaveChanges(index);
    case Action::Remove:
      return folder.Remove(step.Id);
    case Action::Rescan:
      return folder.Snapshot(index, {.Scan = Rescan::Always});
  }
  return false;
}

class SharedFolder : public EachSerialiser {};

// Two Booleans combined give four runs of each test.
INSTANTIATE_TEST_SUITE_P(Serialisers, SharedFolder, testing::Combine(testing::Bool(), testing::Bool()));

TEST_P(SharedFolder, WorkersAtOnceGiveWhatTheModelSays) {
  Model model;
  std::list<ChildProcess> workers;
  for (int worker = 0; worker < 4; ++worker) {
    // Planned in the parent, so that the model here receives the steps of each worker.
    const std::vector<Step> steps = PlanWork(worker, model);
    // The result becomes the exit code, so success has to be false, that is 0. The first step that
    // fails ends the work and gives 1.
    workers.emplace_back(
        [&] { return !std::ranges::all_of(steps, [&](const Step& s) { return Perform(folder_, s); }); });
  }
  for (ChildProcess& worker : workers) EXPECT_EQ(worker.Wait(), 0);

  Model found;
  // Read without a rescan: the saved index itself must be right, as a rescan could hide rows that
  // a save had lost.
  for (auto& [id, row] : folder_.ColdRows(Rescan::Never)) found[id] = Contains(row["FLAGSTATUS"], "FLAGGED");
  EXPECT_EQ(found, model);
  EXPECT_FALSE(folder_.Has("_index.xml.bad"));
}

TEST_P(SharedFolder, MessagesDeliveredDuringLoadsAppearOnceAndKeepTheirUids) {
  constexpr size_t kMessages = 200;
  folder_.Deliver("OLD.MAI", "\\FLAGGED");
  const PropertyTexts old_row = folder_.ColdRows()["OLD.MAI"];

  ChildProcess deliverer([&] {
    for (size_t i = 0; i < kMessages; ++i) {
      // The names count down from 200.MAI to 001.MAI, so the order of delivery is the reverse of
      // the order of names.
      const std::string id = Printf("%03d.MAI", kMessages - i);
      folder_.Drop(id, ShortMessage(id));
      // Some services insert what they deliver, others only flag the folder.
      if (i % 4 != 0) SetDirtyPathNotification(folder_.Path());
      if (i % 4 == 0 && !Direct_StoreIndex_InsertItem("po", "jo", "Inbox", id)) break;
    }
    // Written after the last delivery, or after a failed insert, so that the loop below ends in
    // both cases.
    folder_.Drop("done", "");
    return 0;
  });

  std::map<std::string, int32_t> uids;
  STOREINDEXTYPE index;
  for (bool done = false; !done;) {
    // Must be asked before the snapshot. Asked afterwards, it could be true although the last
    // messages arrived after the folder was read.
    done = folder_.Has("done");
    ASSERT_TRUE(folder_.Snapshot(index));
    for (const IndexItem& item : index.SortedIndex.SelectAll()) {
      const int32_t uid = item.GetPropertyAsInteger("UID");
      // try_emplace keeps the UID that was seen first, so a later load that numbers the message
      // differently fails here.
      ASSERT_EQ(uids.try_emplace(item.Id(), uid).first->second, uid);
    }
  }
  // The extra one is OLD.MAI. The last UID equals the number of messages, so no number was skipped
  // or given twice.
  EXPECT_EQ(index.SortedIndex.getLength(), kMessages + 1);
  EXPECT_EQ(index.SortedIndex.getLastUID(), kMessages + 1);
  EXPECT_EQ(folder_.ColdRows()["OLD.MAI"], old_row);
}

TEST_P(SharedFolder, AProcessKilledAtAnyFileOperationLeavesARightIndex) {
  // Has no upper bound: if the victim makes 30 file operations, rounds 1 to 30 kill it and round
  // 31 lets it finish and leaves the loop.
  for (int fatal = 1;; ++fatal) {
    const IndexedFolder folder(sandbox_, Printf("Kill%d", fatal));
    for (const auto* id : {"GOES.MAI", "STAYS.MAI", "SHRINKS.MAI"}) folder.Deliver(id, "\\FLAGGED");
    folder.Drop("FLAGGED.MAI", ShortMessage("s"));
    SetDirtyPathNotification(folder.Path());

    ChildProcess victim([&] {
      STOREINDEXTYPE index;
      int operations = 0;
      SetFileFaultHook([&](FileOperation, std::string_view) {
        // SIGKILL can't be caught, so no destructor runs and locks and half-written files stay as
        // they are.
        if (++operations == fatal) std::raise(SIGKILL);
        return FileError::None;
      });
      if (!folder.Lock(index)) return true;
      folder.Drop("NEW.MAI", ShortMessage("s"));
      return !(StoreIndex_DeleteItem(index, "GOES.MAI") && StoreIndex_InsertItem(index, "NEW.MAI") &&
               StoreIndex_CreateItem(index, "SHRINKS.MAI")->SetNodeText("TO", "") &&
               StoreIndex_SaveAndClose(index, SaveIndex::Yes));
    });
    const int exit_code = victim.Wait();

    auto rows = folder.ColdRows();
    std::vector<std::string> ids;
    for (const auto& [id, row] : rows) ids.push_back(id);
    // GOES.MAI and NEW.MAI may or may not exist, depending on the moment of death. What must hold
    // is that the rows match the files.
    ASSERT_EQ(ids, *ListNames(folder.Path(), "*.MAI")) << "killed at operation " << fatal;
    ASSERT_EQ(rows["STAYS.MAI"]["UID"], "2");
    ASSERT_THAT(rows["SHRINKS.MAI"]["FLAGSTATUS"], HasSubstr("FLAGGED"));
    // A killed victim reports -1, and the next round lets it live one operation longer.
    if (exit_code == -1) continue;
    EXPECT_EQ(exit_code, 0);
    // Guards against a hook that is not called, which would let the first round pass without a
    // kill.
    EXPECT_GT(fatal, 10);
    break;
  }
}

}  // namespace
}  // namespace ombrelin
