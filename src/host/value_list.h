// The elements of a host array: a sequence of values that inserts and
// removes in the middle without moving every later element.
//
// A document is a host array of some 30,000 lines, and every line the layout
// adds or takes out is an insertion or removal somewhere in the middle. A
// plain vector moves every later element for each of them; at 30,000 lines
// that is most of the time a typed character takes. Here the elements live
// in blocks of kBlockSize values, each block a ring: every block but the
// last holds exactly kBlockSize elements, so element i lies in block
// i / kBlockSize and reading it stays a constant-time look-up. An insertion
// shifts the elements after it within its own block (at most kBlockSize),
// and then passes one element from each later block to the next by turning
// that block's ring one slot (one move per block). At n elements that is
// kBlockSize + n / kBlockSize moves instead of n: with blocks of 256, about
// 370 moves for 30,000 lines instead of 30,000, and no reallocation of the
// whole array when it grows. A gap buffer would be as cheap only for edits
// close to the previous one; these costs hold wherever the edit is.
//
// Small arrays stay small: the first block grows by doubling, as a vector
// does, up to kBlockSize; later blocks are made whole.
//
// The interface is the part of std::vector's that host arrays use, with
// random-access iterators. As with a vector, an insertion or removal makes
// pointers and references to the elements at and after it (in this
// structure: to any element) stale; the element at an index is what counts.
#ifndef BUREAU_HOST_VALUE_LIST_H_
#define BUREAU_HOST_VALUE_LIST_H_

#include <compare>
#include <cstddef>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace bureau::host {

class Value;

template <class V>
class BasicValueList {
 public:
  static constexpr std::size_t kBlockShift = 8;
  static constexpr std::size_t kBlockSize = std::size_t{1} << kBlockShift;  // 256

  template <bool kConst>
  class Iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = V;
    using difference_type = std::ptrdiff_t;
    using List = std::conditional_t<kConst, const BasicValueList, BasicValueList>;
    using reference = std::conditional_t<kConst, const V&, V&>;
    using pointer = std::conditional_t<kConst, const V*, V*>;

    Iterator() = default;
    Iterator(List* list, std::size_t index) : list_(list), index_(index) {}
    // A mutable iterator converts to a constant one.
    operator Iterator<true>() const
      requires(!kConst)
    {
      return Iterator<true>(list_, index_);
    }

    reference operator*() const { return (*list_)[index_]; }
    pointer operator->() const { return &(*list_)[index_]; }
    reference operator[](difference_type d) const { return (*list_)[index_ + d]; }
    Iterator& operator++() { ++index_; return *this; }
    Iterator operator++(int) { Iterator old = *this; ++index_; return old; }
    Iterator& operator--() { --index_; return *this; }
    Iterator operator--(int) { Iterator old = *this; --index_; return old; }
    Iterator& operator+=(difference_type d) { index_ += d; return *this; }
    Iterator& operator-=(difference_type d) { index_ -= d; return *this; }
    friend Iterator operator+(Iterator it, difference_type d) { return it += d; }
    friend Iterator operator+(difference_type d, Iterator it) { return it += d; }
    friend Iterator operator-(Iterator it, difference_type d) { return it -= d; }
    friend difference_type operator-(const Iterator& a, const Iterator& b) {
      return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }
    friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.index_ <=> b.index_; }
    std::size_t index() const { return index_; }

   private:
    List* list_ = nullptr;
    std::size_t index_ = 0;
  };
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;
  using value_type = V;
  using size_type = std::size_t;

  BasicValueList() = default;
  BasicValueList(const BasicValueList& other) { *this = other; }
  BasicValueList(BasicValueList&&) noexcept = default;
  ~BasicValueList() = default;
  BasicValueList& operator=(BasicValueList&&) noexcept = default;
  BasicValueList& operator=(const BasicValueList& other) {
    if (this == &other) return *this;
    BasicValueList copy;
    for (const V& v : other) copy.push_back(v);
    *this = std::move(copy);
    return *this;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  V& operator[](std::size_t i) { return Slot(i); }
  const V& operator[](std::size_t i) const { return const_cast<BasicValueList*>(this)->Slot(i); }
  V& at(std::size_t i) {
    if (i >= size_) throw std::out_of_range("host array index out of range");
    return Slot(i);
  }
  const V& at(std::size_t i) const { return const_cast<BasicValueList*>(this)->at(i); }
  V& back() { return Slot(size_ - 1); }

  iterator begin() { return {this, 0}; }
  iterator end() { return {this, size_}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }

  // Appends; may throw std::bad_alloc, and then nothing changed.
  void push_back(V value) {
    MakeRoomAtEnd();
    Slot(size_) = std::move(value);
    ++size_;
  }

  // Takes the last element off; the array must not be empty.
  void pop_back() {
    Slot(size_ - 1) = V();
    --size_;
    if ((size_ & kMask) == 0 && size_ > 0) ReleaseLastBlock();
    if (size_ == 0 && blocks_.size() > 1) ReleaseLastBlock();
  }

  // Puts `value` in front of `pos` (end() appends) and returns its place.
  // May throw std::bad_alloc, and then nothing changed.
  iterator insert(const_iterator pos, V value) {
    const std::size_t i = pos.index();
    MakeRoomAtEnd();
    ++size_;  // the new last slot holds a NIL and is free to be moved into
    const std::size_t first_block = i >> kBlockShift;
    for (std::size_t k = LastBlock(); k > first_block; --k) {
      // The last element of block k - 1 becomes the first of block k; the
      // last slot of block k is free (passed on already, or the new one).
      V carry = std::move(Slot((k << kBlockShift) - 1));
      PushFront(k, std::move(carry));
    }
    // Within the first block: the elements from i on move up by one.
    const std::size_t block_end = std::min(size_, (first_block + 1) << kBlockShift);
    for (std::size_t j = block_end - 1; j > i; --j) Slot(j) = std::move(Slot(j - 1));
    Slot(i) = std::move(value);
    return {this, i};
  }

  // Takes the element at `pos` out; the later ones move down by one.
  // Returns the place of the element that followed it.
  iterator erase(const_iterator pos) {
    const std::size_t i = pos.index();
    const std::size_t first_block = i >> kBlockShift;
    const std::size_t block_end = std::min(size_, (first_block + 1) << kBlockShift);
    for (std::size_t j = i; j + 1 < block_end; ++j) Slot(j) = std::move(Slot(j + 1));
    for (std::size_t k = first_block + 1; k <= LastBlock(); ++k) {
      // The first element of block k becomes the last of block k - 1.
      Slot((k << kBlockShift) - 1) = PopFront(k);
    }
    pop_back();
    return {this, i};
  }

  // Grows with NIL elements or shrinks to `count`. On std::bad_alloc the
  // array keeps its old size.
  void resize(std::size_t count) {
    const std::size_t old = size_;
    try {
      if (blocks_.empty() && count > 0 && count <= kBlockSize) NewBlock(RoundUp(count));
      while (size_ < count) push_back(V());
    } catch (...) {
      while (size_ > old) pop_back();
      throw;
    }
    while (size_ > count) pop_back();
  }

  // `count` copies of `fill`; on std::bad_alloc the array is left empty.
  void assign(std::size_t count, const V& fill) {
    clear();
    try {
      if (count > 0 && count <= kBlockSize) NewBlock(RoundUp(count));
      while (size_ < count) push_back(fill);
    } catch (...) {
      clear();
      throw;
    }
  }

  void clear() {
    blocks_.clear();
    spare_.reset();
    size_ = 0;
  }

 private:
  static constexpr std::size_t kMask = kBlockSize - 1;

  // A ring of `capacity` slots (a power of two); element j of the block is
  // slot (head + j) mod capacity.
  struct Block {
    std::unique_ptr<V[]> slots;
    std::size_t capacity = 0;
    std::size_t head = 0;
    V& At(std::size_t j) { return slots[(head + j) & (capacity - 1)]; }
  };

  static std::size_t RoundUp(std::size_t n) {
    std::size_t c = 4;
    while (c < n) c <<= 1;
    return c;
  }

  V& Slot(std::size_t i) { return blocks_[i >> kBlockShift].At(i & kMask); }
  std::size_t LastBlock() const { return blocks_.size() - 1; }

  void NewBlock(std::size_t capacity) {
    blocks_.reserve(blocks_.size() + 1);  // may throw before anything changed
    Block b;
    b.slots = capacity == kBlockSize && spare_ != nullptr ? std::move(spare_) : std::make_unique<V[]>(capacity);
    b.capacity = capacity;
    blocks_.push_back(std::move(b));
  }

  // Makes sure slot size_ exists (holding a NIL), growing or adding a block.
  void MakeRoomAtEnd() {
    const std::size_t in_last = size_ - (blocks_.empty() ? 0 : LastBlock() << kBlockShift);
    if (blocks_.empty() || in_last == kBlockSize) {
      NewBlock(blocks_.empty() ? 4 : kBlockSize);
      return;
    }
    Block& last = blocks_.back();
    if (in_last < last.capacity) return;
    // The first block doubles.
    Block grown;
    grown.slots = std::make_unique<V[]>(last.capacity * 2);
    grown.capacity = last.capacity * 2;
    for (std::size_t j = 0; j < in_last; ++j) grown.slots[j] = std::move(last.At(j));
    last = std::move(grown);
  }

  // The count of elements in block k.
  std::size_t CountIn(std::size_t k) const {
    return k < LastBlock() ? kBlockSize : size_ - (k << kBlockShift);
  }

  // Puts `value` first in block k, whose last element has been moved out.
  void PushFront(std::size_t k, V value) {
    Block& b = blocks_[k];
    const std::size_t count = CountIn(k);
    if (count == b.capacity) {
      b.head = (b.head - 1) & (b.capacity - 1);  // the free last slot turns to the front
    } else {
      for (std::size_t j = count - 1; j > 0; --j) b.At(j) = std::move(b.At(j - 1));
    }
    b.At(0) = std::move(value);
  }

  // Takes the first element out of block k; its last slot is then free.
  V PopFront(std::size_t k) {
    Block& b = blocks_[k];
    const std::size_t count = CountIn(k);
    V first = std::move(b.At(0));
    if (count == b.capacity) {
      b.head = (b.head + 1) & (b.capacity - 1);  // the old front is now the free last slot
    } else {
      for (std::size_t j = 0; j + 1 < count; ++j) b.At(j) = std::move(b.At(j + 1));
    }
    return first;
  }

  // Keeps a whole block's slots (all NIL by now) for the next block, so
  // that an array whose size goes back and forth across a block boundary
  // does not allocate every time.
  void ReleaseLastBlock() {
    if (blocks_.back().capacity == kBlockSize) spare_ = std::move(blocks_.back().slots);
    blocks_.pop_back();
  }

  std::vector<Block> blocks_;
  std::unique_ptr<V[]> spare_;  // a released block's slots, or null
  std::size_t size_ = 0;
};

}  // namespace bureau::host

#endif  // BUREAU_HOST_VALUE_LIST_H_
