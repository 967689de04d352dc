#include "handlers.h"

#include "machine.h"

namespace pc {

namespace {
constexpr uint8_t iret_opcode = 0xCF;
}

std::optional<FarPtr> HandlerTable::add(Handler fn, const char* description) {
    if (const auto it = by_fn_.find(fn); it != by_fn_.end()) return it->second;
    if (next_offset_ > last_offset) return std::nullopt;
    const FarPtr at{handler_segment, next_offset_};
    next_offset_ = static_cast<uint16_t>(next_offset_ + step);
    by_fn_.emplace(fn, at);
    by_address_.emplace(at.raw(), HandlerEntry{fn, description ? description : ""});
    mem_.write8(at, iret_opcode);
    return at;
}

const HandlerEntry* HandlerTable::find(FarPtr address) const {
    const auto it = by_address_.find(address.raw());
    return it == by_address_.end() ? nullptr : &it->second;
}

const char* HandlerTable::describe(FarPtr address) const {
    const HandlerEntry* e = find(address);
    return e ? e->description : "";
}

void HandlerTable::clear() {
    by_address_.clear();
    by_fn_.clear();
    next_offset_ = first_offset;
    stray_calls_ = 0;
    last_stray_ = {};
}

bool VectorHook::install(Machine& m, uint8_t n, Handler fn, const char* description) {
    const std::optional<FarPtr> at = m.handlers.add(fn, description);
    if (!at || m.getvect(n) == *at) return false;
    machine_ = &m;
    vector_ = n;
    address_ = *at;
    description_ = description ? description : "";
    previous_ = m.getvect(n);
    m.setvect(n, address_);
    return true;
}

bool VectorHook::install(uint8_t n, Handler fn, const char* description) {
    return install(machine(), n, fn, description);
}

ReturnKind VectorHook::chain(Regs& regs) const {
    if (machine_ == nullptr) return ReturnKind::iret;
    return machine_->cpu.call_as_interrupt(previous_, regs);
}

bool VectorHook::unhook() {
    if (machine_ == nullptr || machine_->getvect(vector_) != address_) return false;
    machine_->setvect(vector_, previous_);
    machine_ = nullptr;
    return true;
}

} // namespace pc
