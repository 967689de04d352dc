#include "entry_support.h"

#include <algorithm>
#include <cstdlib>

namespace tavo_test {

namespace {
constexpr int max_extra_escapes = 16;
} // namespace

std::vector<uint16_t> entry_key::chars(const std::string& text) {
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

KeyScript::KeyScript(TavoMachine& tm, std::vector<uint16_t> keys)
    : tm_(tm), keys_(std::move(keys)) {
    tm_.machine().add_observer(this);
}

KeyScript::~KeyScript() {
    tm_.machine().remove_observer(this);
}

void KeyScript::on_key_request(pc::KeyAsk) {
    pc::Memory& mem = tm_.machine().mem;
    if (mem.read16(pc::bda::linear(pc::bda::kbd_head)) !=
        mem.read16(pc::bda::linear(pc::bda::kbd_tail)))
        return;
    if (next_ < keys_.size()) {
        moments_.push_back(
            {tm_.screen(), tm_.cursor_pos(), tm_.cursor_shape(), bells_in(tm_.output())});
        tm_.push_key(keys_[next_++]);
        return;
    }
    if (extra_escapes_ >= max_extra_escapes) std::abort(); // a loop that ignores ESC
    ++extra_escapes_;
    tm_.push_key(entry_key::esc);
}

std::string chars_at(const Screen& s, int row, int col, int n) {
    std::string text;
    for (int i = 0; i < n; ++i)
        text.push_back(static_cast<char>(s[static_cast<std::size_t>(row * 160 + (col + i) * 2)]));
    return text;
}

std::vector<uint8_t> attrs_at(const Screen& s, int row, int col, int n) {
    std::vector<uint8_t> attrs;
    for (int i = 0; i < n; ++i)
        attrs.push_back(s[static_cast<std::size_t>(row * 160 + (col + i) * 2 + 1)]);
    return attrs;
}

std::size_t bells_in(const std::string& output) {
    return static_cast<std::size_t>(std::count(output.begin(), output.end(), '\a'));
}

} // namespace tavo_test
