// A stack whose entries are obtained in blocks of a fixed number and given back when their block
// is empty again: the nesting stack of the recognizer and the frames of the renderer. An entry
// never moves while it is on the stack, so growing copies nothing and the cost of a push does not
// depend on the depth.
#pragma once

#include <array>
#include <memory>
#include <new>
#include <vector>

namespace kvad {

template <typename T, int block_size> class block_stack {
  public:
    // Puts v on top; false when no memory for a new block can be had (the stack is unchanged).
    [[nodiscard]] bool push(const T& v) {
        if (count_ == capacity()) {
            try {
                blocks_.push_back(std::make_unique<block>());
            } catch (const std::bad_alloc&) {
                return false;
            }
        }
        ++count_;
        top_ = &at(count_ - 1);
        *top_ = v;
        return true;
    }

    // Drops the top entry; a block that is empty again is given back, except the first.
    void pop() {
        --count_;
        const int needed = (count_ + block_size - 1) / block_size;
        if (needed > 0 && static_cast<int>(blocks_.size()) > needed) blocks_.pop_back();
        // An emptied stack keeps its first block: top_ stays a place in it.
        top_ = &at(count_ > 0 ? count_ - 1 : 0);
    }

    // Entry i counted from the bottom (0), and the top entry (of a stack that is not empty).
    T& at(int i) {
        return (*blocks_[static_cast<std::size_t>(i / block_size)])[static_cast<std::size_t>(
            i % block_size)];
    }
    T& top() { return *top_; }

    int size() const { return count_; }
    int blocks() const { return static_cast<int>(blocks_.size()); }

    // Empties the stack and gives back every block.
    void clear() {
        blocks_.clear();
        count_ = 0;
        top_ = nullptr;
    }

  private:
    using block = std::array<T, block_size>;
    int capacity() const { return static_cast<int>(blocks_.size()) * block_size; }

    std::vector<std::unique_ptr<block>> blocks_;
    int count_ = 0;
    T* top_ = nullptr; // the top entry, kept so that reaching it needs no arithmetic
};

} // namespace kvad
