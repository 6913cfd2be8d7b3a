// A sequence kept in chunks that its copies share until one of them changes a chunk.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace ombrelin {

/// A new mark for the chunks that one sequence makes: the chunks that bear it are its own to change.
inline uint64_t NewChunkOwner() {
  static std::atomic<uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

/// Leaves an element as it is when its chunk is copied.
struct KeepOnCopy {
  template <typename T>
  void operator()(T& /*element*/) const {}
};

/// Copying costs a pointer for each chunk, and the first change of a chunk in the copy copies that
/// chunk alone: a change of one element in a long sequence touches none of the others. `Forget` is
/// applied to each element of a chunk that a copy takes for itself.
///
/// Any number of threads may read a sequence that nobody changes. A copy may change; the sequence
/// it was copied from must not change afterwards, as the chunks that it still counts as its own are
/// the copy's too. Chunks hold from one to `kChunkSize` elements.
template <typename T, size_t kChunkSize, typename Forget = KeepOnCopy>
class SharedChunks {
  struct Chunk {
    uint64_t Owner = 0;
    std::vector<T> Items{};
  };

 public:
  class Iterator {
   public:
    using value_type = T;
    using difference_type = std::ptrdiff_t;

    Iterator() = default;
    Iterator(const SharedChunks* chunks, size_t chunk, size_t item) : chunks_(chunks), chunk_(chunk), item_(item) {}
    const T& operator*() const { return chunks_->chunks_[chunk_]->Items[item_]; }
    const T* operator->() const { return &**this; }
    Iterator& operator++() {
      if (++item_ == chunks_->chunks_[chunk_]->Items.size()) {
        ++chunk_;
        item_ = 0;
      }
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& other) const { return chunk_ == other.chunk_ && item_ == other.item_; }

   private:
    const SharedChunks* chunks_ = nullptr;
    size_t chunk_ = 0;
    size_t item_ = 0;
  };

  SharedChunks() = default;
  SharedChunks(const SharedChunks& other) : chunks_(other.chunks_), starts_(other.starts_), size_(other.size_) {}
  SharedChunks(SharedChunks&& other) noexcept
      : chunks_(std::move(other.chunks_)),
        starts_(std::move(other.starts_)),
        size_(std::exchange(other.size_, 0)),
        owner_(std::exchange(other.owner_, NewChunkOwner())) {}
  SharedChunks& operator=(const SharedChunks& other) {
    if (this != &other) *this = SharedChunks(other);
    return *this;
  }
  SharedChunks& operator=(SharedChunks&& other) noexcept {
    chunks_ = std::move(other.chunks_);
    starts_ = std::move(other.starts_);
    size_ = std::exchange(other.size_, 0);
    owner_ = std::exchange(other.owner_, NewChunkOwner());
    return *this;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  const T& operator[](size_t at) const {
    const size_t chunk = ChunkOf(at);
    return chunks_[chunk]->Items[at - starts_[chunk]];
  }
  const T& back() const { return chunks_.back()->Items.back(); }

  Iterator begin() const { return {this, 0, 0}; }
  Iterator end() const { return {this, chunks_.size(), 0}; }

  /// The first place whose element's `key` is not below `value`; size() when there is none. The
  /// keys must ascend.
  template <typename Value, typename Key>
  size_t LowerBound(const Value& value, Key key) const {
    const auto below = [&](const T& element) { return key(element) < value; };
    // The last chunk whose first element is below the value holds the place, or ends just before it.
    const auto after = std::ranges::partition_point(chunks_, [&](const auto& chunk) { return below(chunk->Items[0]); });
    if (after == chunks_.begin()) return 0;
    const size_t chunk = static_cast<size_t>(after - chunks_.begin()) - 1;
    const std::vector<T>& items = chunks_[chunk]->Items;
    return starts_[chunk] + static_cast<size_t>(std::ranges::partition_point(items, below) - items.begin());
  }

  /// The element, to change; its chunk becomes this sequence's own.
  T& Edit(size_t at) {
    const size_t chunk = ChunkOf(at);
    return Own(chunk).Items[at - starts_[chunk]];
  }

  /// Whether the element's chunk was made or copied by this sequence since it was copied itself.
  bool IsOwn(size_t at) const { return chunks_[ChunkOf(at)]->Owner == owner_; }

  /// Calls `visit(place, element)` for each element of the chunks that are this sequence's own.
  template <typename Visit>
  void ForEachOwn(Visit&& visit) const {
    for (size_t chunk = 0; chunk < chunks_.size(); ++chunk) {
      if (chunks_[chunk]->Owner != owner_) continue;
      const std::vector<T>& items = chunks_[chunk]->Items;
      for (size_t item = 0; item < items.size(); ++item) visit(starts_[chunk] + item, items[item]);
    }
  }

  /// Calls `visit(place, their_place, count)` for each chunk that this and `other` share, in order.
  /// Both must ascend in `key`, which a shared chunk's first element has in both.
  template <typename Key, typename Visit>
  void ForEachSharedChunk(const SharedChunks& other, Key key, Visit&& visit) const {
    size_t theirs = 0;
    for (size_t chunk = 0; chunk < chunks_.size(); ++chunk) {
      // Mostly the next chunk of each is the same one, and the keys need no reading.
      if (theirs == other.chunks_.size() || other.chunks_[theirs] != chunks_[chunk]) {
        const auto first = key(chunks_[chunk]->Items.front());
        while (theirs < other.chunks_.size() && key(other.chunks_[theirs]->Items.front()) < first) ++theirs;
        if (theirs == other.chunks_.size()) return;
        if (other.chunks_[theirs] != chunks_[chunk]) continue;
      }
      visit(starts_[chunk], other.starts_[theirs], chunks_[chunk]->Items.size());
      ++theirs;
    }
  }

  void PushBack(T element) {
    if (chunks_.empty() || chunks_.back()->Items.size() == kChunkSize) {
      starts_.push_back(size_);
      chunks_.push_back(NewChunk());
    }
    Own(chunks_.size() - 1).Items.push_back(std::move(element));
    ++size_;
  }

  /// Puts the element at `at`, before the one that was there.
  void Insert(size_t at, T element) {
    if (at == size_) return PushBack(std::move(element));
    size_t chunk = ChunkOf(at);
    if (chunks_[chunk]->Items.size() == kChunkSize) {
      Split(chunk);
      if (at >= starts_[chunk + 1]) ++chunk;
    }
    std::vector<T>& items = Own(chunk).Items;
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at - starts_[chunk]), std::move(element));
    ++size_;
    for (size_t later = chunk + 1; later < starts_.size(); ++later) ++starts_[later];
  }

  /// Removes the elements at these places, which ascend, and joins the chunks that they leave small.
  void Erase(std::span<const size_t> places) {
    if (places.empty()) return;
    std::vector<std::shared_ptr<Chunk>> chunks;
    chunks.reserve(chunks_.size());
    auto place = places.begin();
    for (size_t chunk = 0; chunk < chunks_.size(); ++chunk) {
      const size_t end = starts_[chunk] + chunks_[chunk]->Items.size();
      if (place == places.end() || *place >= end) {
        chunks.push_back(std::move(chunks_[chunk]));
        continue;
      }
      std::vector<T>& items = Own(chunk).Items;
      size_t kept = 0;
      for (size_t item = 0; item < items.size(); ++item) {
        if (place != places.end() && *place == starts_[chunk] + item) {
          ++place;
          continue;
        }
        if (kept != item) items[kept] = std::move(items[item]);
        ++kept;
      }
      items.resize(kept);
      JoinOrKeep(chunks, std::move(chunks_[chunk]));
    }
    chunks_ = std::move(chunks);
    Reindex();
  }

  /// Keeps the first `count` elements.
  void Truncate(size_t count) {
    if (count >= size_) return;
    const size_t chunk = ChunkOf(count);
    const size_t kept = count - starts_[chunk];
    chunks_.resize(kept == 0 ? chunk : chunk + 1);
    starts_.resize(chunks_.size());
    if (kept > 0) Own(chunk).Items.resize(kept);
    size_ = count;
  }

 private:
  std::shared_ptr<Chunk> NewChunk() const {
    auto chunk = std::make_shared<Chunk>();
    chunk->Owner = owner_;
    return chunk;
  }

  std::shared_ptr<Chunk> CopyOf(const Chunk& shared) const {
    auto copy = NewChunk();
    copy->Items = shared.Items;
    for (T& element : copy->Items) Forget{}(element);
    return copy;
  }

  size_t ChunkOf(size_t at) const {
    // Chunks that grew at the end are full, so the place usually tells its chunk.
    if (const size_t guess = at / kChunkSize;
        guess < starts_.size() && starts_[guess] <= at && (guess + 1 == starts_.size() || at < starts_[guess + 1])) {
      return guess;
    }
    return static_cast<size_t>(std::ranges::upper_bound(starts_, at) - starts_.begin()) - 1;
  }

  Chunk& Own(size_t chunk) {
    if (chunks_[chunk]->Owner != owner_) chunks_[chunk] = CopyOf(*chunks_[chunk]);
    return *chunks_[chunk];
  }

  void Split(size_t chunk) {
    std::vector<T>& items = Own(chunk).Items;
    auto second = NewChunk();
    const auto middle = items.begin() + static_cast<std::ptrdiff_t>(items.size() / 2);
    second->Items.assign(std::make_move_iterator(middle), std::make_move_iterator(items.end()));
    items.erase(middle, items.end());
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(chunk) + 1, std::move(second));
    starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(chunk) + 1, starts_[chunk] + items.size());
  }

  // A chunk of this sequence's own that fits into the one before it moves there, so that many
  // removals cannot leave a chunk for every few elements.
  void JoinOrKeep(std::vector<std::shared_ptr<Chunk>>& chunks, std::shared_ptr<Chunk> chunk) const {
    if (chunk->Items.empty()) return;
    if (chunks.empty() || chunks.back()->Items.size() + chunk->Items.size() > kChunkSize) {
      chunks.push_back(std::move(chunk));
      return;
    }
    if (chunks.back()->Owner != owner_) chunks.back() = CopyOf(*chunks.back());
    std::ranges::move(chunk->Items, std::back_inserter(chunks.back()->Items));
  }

  void Reindex() {
    starts_.resize(chunks_.size());
    size_ = 0;
    for (size_t chunk = 0; chunk < chunks_.size(); ++chunk) {
      starts_[chunk] = size_;
      size_ += chunks_[chunk]->Items.size();
    }
  }

  std::vector<std::shared_ptr<Chunk>> chunks_;
  std::vector<size_t> starts_;  // the place of each chunk's first element
  size_t size_ = 0;
  uint64_t owner_ = NewChunkOwner();
};

}  // namespace ombrelin
