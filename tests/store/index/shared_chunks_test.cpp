/*
 * Checks a chunked sequence whose copies share chunks until one of them changes. One test applies
 * the same random operations to the sequence and to a plain vector, keeps the generations, and
 * compares them again after later changes. The other uses a fixed sequence to check the search,
 * the splitting of a full chunk and the report of which chunks two copies still share.
 */
#include "store/index/table/shared_chunks.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace ombrelin {
namespace {

// Chunks of four, so that a few dozen elements cross many edges.
using Chunks = SharedChunks<int, 4>;

std::vector<int> Contents(const Chunks& chunks) { return {chunks.begin(), chunks.end()}; }

// Every generation is a copy of the one before, changed at random; none may see a later one's changes.
TEST(SharedChunks, EachCopyChangesAloneAndMatchesAPlainVector) {
  // The fixed seed repeats the same operations on each run, so a failure can be reproduced from
  // its generation and step.
  std::mt19937 random(17);
  std::vector<Chunks> generations(1);
  std::vector<std::vector<int>> models(1);
  int next = 0;
  for (int generation = 0; generation < 40; ++generation) {
    Chunks chunks = generations.back();
    std::vector<int> model = models.back();
    for (int step = 0; step < 12; ++step) {
      // An existing position, or 0 when there is none yet. Insert therefore adds at the end only
      // into an empty sequence; PushBack covers the rest.
      const size_t at = model.empty() ? 0 : random() % model.size();
      switch (random() % 6) {
        case 0:
        case 1:
          chunks.PushBack(++next);
          model.push_back(next);
          break;
        case 2:
          chunks.Insert(at, ++next);
          model.insert(model.begin() + static_cast<ptrdiff_t>(at), next);
          break;
        case 3:
          if (model.empty()) break;
          chunks.Edit(at) = ++next;
          model[at] = next;
          break;
        case 4: {
          std::vector<size_t> places;
          // The places rise strictly, in gaps of one to five, and are empty when the model is.
          for (size_t place = at; place < model.size(); place += 1 + random() % 5) places.push_back(place);
          chunks.Erase(places);
          // Erasing from the back keeps the remaining, smaller places valid in the vector.
          for (auto place = places.rbegin(); place != places.rend(); ++place) model.erase(model.begin() + *place);
          break;
        }
        case 5:
          // Three times out of four nothing is cut, otherwise the sequence would hardly grow past
          // a few chunks.
          if (random() % 4 != 0) break;
          chunks.Truncate(at);
          model.resize(std::min(at, model.size()));
          break;
      }
      ASSERT_EQ(Contents(chunks), model) << "generation " << generation << ", step " << step;
      ASSERT_EQ(chunks.size(), model.size());
      for (size_t place = 0; place < model.size(); ++place) ASSERT_EQ(chunks[place], model[place]);
    }
    generations.push_back(std::move(chunks));
    models.push_back(std::move(model));
    // Going back over the earlier generations is what exposes a write into a chunk that is still
    // shared.
    for (size_t earlier = 0; earlier < generations.size(); ++earlier) {
      ASSERT_EQ(Contents(generations[earlier]), models[earlier]) << "generation " << earlier;
    }
  }
}

TEST(SharedChunks, FindsPlacesAndSharedChunksAcrossEdges) {
  Chunks chunks;
  for (int value = 0; value < 40; value += 2) chunks.PushBack(value);
  for (int value = -1; value <= 40; ++value) {
    // The elements are 0, 2, 4 and so on, so 7 gives place 4, where 8 stands, and 39 and 40 give
    // 20, the end.
    EXPECT_EQ(chunks.LowerBound(value, [](int element) { return element; }), static_cast<size_t>((value + 1) / 2))
        << value;
  }

  Chunks copy = chunks;
  // Place 9 lies in the third chunk, between 16 and 18, so the order is kept.
  copy.Insert(9, 17);  // into a full chunk, which splits
  copy.Erase(std::vector<size_t>{0});
  size_t shared = 0;
  copy.ForEachSharedChunk(
      chunks, [](int element) { return element; },
      [&](size_t place, size_t their_place, size_t count) {
        // The places differ between the two: the original's second chunk starts at 4, but at 3 in
        // the copy, which lost its first element.
        for (size_t element = 0; element < count; ++element)
          EXPECT_EQ(copy[place + element], chunks[their_place + element]);
        shared += count;
      });
  // The first chunk lost an element and the third split; the other three are still the original's.
  EXPECT_EQ(shared, 12u);
  EXPECT_TRUE(copy.IsOwn(0));
  EXPECT_FALSE(copy.IsOwn(12));
  EXPECT_TRUE(chunks.IsOwn(12));
}

}  // namespace
}  // namespace ombrelin
