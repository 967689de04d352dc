#include "keyboard.h"

namespace pc {

void KeyboardController::reset() {
    *this = KeyboardController{};
}

bool KeyboardController::push(uint8_t scan) {
    if (count_ == capacity) return false;
    queue_[(head_ + count_) % capacity] = scan;
    ++count_;
    return true;
}

bool KeyboardController::load_next() {
    if (full_ || count_ == 0) return false;
    data_ = queue_[head_];
    head_ = (head_ + 1) % capacity;
    --count_;
    full_ = true;
    return true;
}

} // namespace pc
