// The tables and queues of one search, and the memory kept between searches.
//
//   BitTable     one bit per position: the visited states (node * E + edge) *
//                C' + color, and the nodes already in the result
//   StateQueue   the checked search's FIFO of whole states
//   PackedQueue  the packed search's FIFO of 32-bit entries
//   Workspace    the visited and in-result words and the packed queue's
//                vector, kept by each thread from search to search
//
// Reads and writes here are unchecked; the search checks positions against
// size() where an input can break them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "kept_memory.h"

// One bit per position, in 64-bit words: the visited and in-result tables. A
// bit per state rather than a byte keeps the tables an eighth of the size, so
// that those of a large search stay in the core's own cache (bench/NOTES.md).
class BitTable {
 public:
  // The words come from `storage`, whose capacity is reused: a vector that
  // already holds enough room costs a clear, not fresh pages.
  static std::optional<BitTable> create(uint64_t count, std::vector<uint64_t> storage = {}) {
    if (count > (UINT64_MAX >> 1)) return std::nullopt;
    BitTable table;
    table.count_ = count;
    table.words_ = std::move(storage);
    table.words_.assign(static_cast<size_t>(word_count(count)), 0);
    return table;
  }
  // The words that `count` bits take.
  static uint64_t word_count(uint64_t count) { return count / 64 + (count % 64 != 0); }

  uint64_t size() const { return count_; }
  // Unchecked: pos < size().
  bool test(uint64_t pos) const { return words_[pos >> 6] >> (pos & 63) & 1; }
  void set(uint64_t pos) { words_[pos >> 6] |= uint64_t{1} << (pos & 63); }
  uint64_t* words() { return words_.data(); }
  std::vector<uint64_t> release() { return std::move(words_); }

 private:
  uint64_t count_ = 0;
  std::vector<uint64_t> words_;
};

// FIFO over fixed-size blocks: memory follows the frontier, states are never
// moved once pushed, and blocks emptied at the front are reused at the back.
template <typename Item>
class StateQueue {
 public:
  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  Item pop() {
    const Item state = blocks_.front()[head_];
    --size_;
    if (++head_ == kBlock) {
      spare_.push_back(std::move(blocks_.front()));
      spare_.back().clear();
      blocks_.pop_front();
      head_ = 0;
    }
    return state;
  }
  __attribute__((always_inline)) void push(const Item& state) {
    if (blocks_.empty() || blocks_.back().size() == kBlock) add_block();
    blocks_.back().push_back(state);
    ++size_;
  }

 private:
  static constexpr size_t kShift = 12;
  static constexpr size_t kBlock = size_t{1} << kShift;

  void add_block() {
    if (spare_.empty()) {
      blocks_.emplace_back().reserve(kBlock);
    } else {
      blocks_.push_back(std::move(spare_.back()));
      spare_.pop_back();
    }
  }

  std::deque<std::vector<Item>> blocks_;
  std::vector<std::vector<Item>> spare_;
  size_t head_ = 0;  // in the front block
  size_t size_ = 0;
};

// The packed search's FIFO: one buffer, the position of its head and of its
// tail. Once per batch the states already taken are dropped when they are
// most of the buffer, so memory stays within twice the largest frontier, and
// each state is moved at most once on average. It beat StateQueue on
// d-separation queries at every size measured (bench/NOTES.md). The search
// looks a few states ahead (peek) to start their memory loads early.
//
// The buffer is all of the vector (its size is the room), so that a step
// without branches can write a neighbour's state at the tail whether or not
// it is taken, and move the tail by the outcome (make_room, data, set_tail).
class PackedQueue {
 public:
  explicit PackedQueue(std::vector<uint32_t> storage) : items_(std::move(storage)) {
    items_.resize(items_.capacity());
  }
  bool empty() const { return head_ == tail_; }
  size_t size() const { return tail_ - head_; }
  // The state that the `ahead`-th pop from now returns; ahead < size().
  uint32_t peek(size_t ahead) const { return items_[head_ + ahead]; }
  uint32_t pop() { return items_[head_++]; }
  void push(uint32_t state) {
    if (tail_ == items_.size()) make_room(1);
    items_[tail_++] = state;
  }
  void compact() {
    if (head_ >= kBatch && head_ * 2 >= tail_) {
      std::copy(items_.begin() + static_cast<std::ptrdiff_t>(head_),
                items_.begin() + static_cast<std::ptrdiff_t>(tail_), items_.begin());
      tail_ -= head_;
      head_ = 0;
    }
  }
  uint64_t capacity_bytes() const { return items_.capacity() * sizeof(uint32_t); }
  std::vector<uint32_t> release() { return std::move(items_); }

  // Room for `more` states past the tail, written through data() from
  // position tail(); set_tail() then says how many were pushed.
  void make_room(size_t more) {
    if (items_.size() - tail_ >= more) return;
    items_.resize(std::max({items_.size() * 2, tail_ + more, size_t{1024}}));
  }
  uint32_t* data() { return items_.data(); }
  size_t tail() const { return tail_; }
  void set_tail(size_t tail) { tail_ = tail; }

 private:
  static constexpr size_t kBatch = 4096;
  std::vector<uint32_t> items_;
  size_t head_ = 0;
  size_t tail_ = 0;
};

// Memory one thread keeps from search to search (kept_memory.h): the visited
// and in-result words and the packed queue.
struct Workspace {
  KeptMemory<std::vector<uint64_t>> visited;
  KeptMemory<std::vector<uint64_t>> in_result;
  KeptMemory<std::vector<uint32_t>> queue;
};

// This thread's workspace.
Workspace& workspace();
