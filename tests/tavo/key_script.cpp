#include "key_script.h"

#include <algorithm>
#include <cstdlib>

namespace tavo_test {

namespace {
constexpr int max_extra_escapes = 64;
} // namespace

std::vector<uint16_t> key::chars(const std::string& text) {
    std::vector<uint16_t> keys;
    for (const char c : text)
        keys.push_back(ch(c));
    return keys;
}

std::vector<uint16_t> keys_of(std::initializer_list<std::vector<uint16_t>> parts) {
    std::vector<uint16_t> keys;
    for (const auto& part : parts)
        keys.insert(keys.end(), part.begin(), part.end());
    return keys;
}

std::size_t bells_in(const std::string& output) {
    return static_cast<std::size_t>(std::count(output.begin(), output.end(), '\a'));
}

KeyScript::KeyScript(TavoMachine& tm, std::vector<uint16_t> keys)
    : tm_(tm), keys_(std::move(keys)) {
    tm_.machine().add_observer(this);
}

KeyScript::~KeyScript() {
    tm_.machine().remove_observer(this);
}

bool KeyScript::key_waiting() {
    pc::Memory& mem = tm_.machine().mem;
    return mem.read16(pc::bda::linear(pc::bda::kbd_head)) !=
           mem.read16(pc::bda::linear(pc::bda::kbd_tail));
}

void KeyScript::on_key_request(pc::KeyAsk) {
    if (key_waiting()) return;
    if (next_ < keys_.size()) {
        moments_.push_back(
            {tm_.screen(), tm_.cursor_pos(), tm_.cursor_shape(), bells_in(tm_.output())});
        tm_.push_key(keys_[next_++]);
        return;
    }
    if (extra_escapes_ >= max_extra_escapes) std::abort(); // a loop that ignores ESC
    ++extra_escapes_;
    tm_.push_key(key::esc);
}

} // namespace tavo_test
