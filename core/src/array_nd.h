// Dense, row-major n-dimensional arrays: the ruletable's lookup tables and the
// search's per-call tables.
//
// The element at indices (i0, ..., i(n-1)) lives at the flat position
// ((i0 * s1 + i1) * s2 + i2) ... where sk is the extent of dimension k; the
// extent of dimension 0 enters only through the length of the data. Single
// indices are not checked against their extents: callers check the flat
// position (`at`), which is what keeps every read inside the table even when a
// graph or sets handle was built against another ruletable.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

template <typename T>
class ArrayNd {
 public:
  ArrayNd() = default;

  // An array of the given shape with every element a copy of `fill`, or nothing
  // when the element count overflows 64 bits or the data would exceed the
  // largest allocatable size (2^63 - 1 bytes). Allocation failure itself
  // throws std::bad_alloc, like any container.
  static std::optional<ArrayNd> create(std::vector<uint64_t> shape, const T& fill) {
    uint64_t count = 1;
    for (uint64_t extent : shape) {
      if (extent != 0 && count > UINT64_MAX / extent) return std::nullopt;
      count *= extent;
    }
    const uint64_t max_bytes = UINT64_MAX >> 1;
    if (count > max_bytes / sizeof(T) || count > std::vector<T>().max_size()) {
      return std::nullopt;
    }
    ArrayNd array;
    array.shape_ = std::move(shape);
    array.data_.assign(static_cast<size_t>(count), fill);
    return array;
  }

  const std::vector<uint64_t>& shape() const { return shape_; }
  uint64_t size() const { return data_.size(); }

  // Row-major flat position of an index tuple (unchecked arithmetic).
  uint64_t position(std::initializer_list<uint64_t> indices) const {
    uint64_t pos = 0;
    size_t k = 0;
    for (uint64_t i : indices) {
      pos = (k == 0 ? i : pos * shape_[k] + i);
      ++k;
    }
    return pos;
  }

  // The first element, for loops whose positions are known to be inside.
  const T* data() const { return data_.data(); }
  T* data() { return data_.data(); }

  // The element at a flat position, or nullptr when the position lies past
  // the end of the data.
  const T* at(uint64_t pos) const { return pos < data_.size() ? &data_[pos] : nullptr; }
  T* at(uint64_t pos) { return pos < data_.size() ? &data_[pos] : nullptr; }

  // The element at an index tuple, checked on its flat position.
  const T* get(std::initializer_list<uint64_t> indices) const { return at(position(indices)); }
  T* get(std::initializer_list<uint64_t> indices) { return at(position(indices)); }

 private:
  std::vector<uint64_t> shape_;
  std::vector<T> data_;
};
