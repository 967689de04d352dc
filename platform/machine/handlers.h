// Native handlers behind far addresses, and the object through which a handler is hooked into
// the vector table.
//
// Errors: HandlerTable::add returns std::nullopt when the reserved segment is full. A far call to
// an address that holds no handler does nothing (as a stray IRET would) and is counted in
// stray_calls(), so a test can see it.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "memory.h"
#include "regs.h"

namespace pc {

class Machine;

struct HandlerEntry {
    Handler fn = nullptr;
    const char* description = ""; // static text: "BIOS keyboard", "kernel timer" ...
};

// Every native handler has one far address in handler_segment (F000h), so that the vector table
// holds real far pointers: getvect, setvect, chaining and comparing vectors behave as on a PC.
// Each address holds an IRET byte (CFh) in memory, for a program that looks there.
class HandlerTable {
  public:
    explicit HandlerTable(Memory& mem) : mem_(mem) {}

    // The far address of fn, given one on its first registration (the same fn gets the same
    // address).
    [[nodiscard]] std::optional<FarPtr> add(Handler fn, const char* description);
    const HandlerEntry* find(FarPtr address) const;
    const char* describe(FarPtr address) const; // "" when none

    uint32_t stray_calls() const { return stray_calls_; }
    FarPtr last_stray() const { return last_stray_; }
    void note_stray(FarPtr at) {
        ++stray_calls_;
        last_stray_ = at;
    }
    void clear();

  private:
    static constexpr uint16_t first_offset = 0x0100;
    static constexpr uint16_t step = 4;
    static constexpr uint16_t last_offset =
        0xDFFC; // F000:E000 and up stay for the BIOS's own tables
    Memory& mem_;
    std::unordered_map<uint32_t, HandlerEntry> by_address_;
    std::unordered_map<Handler, FarPtr> by_fn_;
    uint16_t next_offset_ = first_offset;
    uint32_t stray_calls_ = 0;
    FarPtr last_stray_{};
};

// A handler hooked into vector n: records its description and the vector it replaced, so
// chaining to the previous handler is one call and unhooking puts it back. Hooks do not unhook
// themselves when destroyed: a resident program's vectors outlive the program, as on DOS.
class VectorHook {
  public:
    VectorHook() = default;

    // Hooks fn into vector n of m. Returns false (and hooks nothing) when no far address is left
    // or when vector n already holds fn (chaining would call itself).
    [[nodiscard]] bool install(Machine& m, uint8_t n, Handler fn, const char* description);
    [[nodiscard]] bool install(uint8_t n, Handler fn, const char* description); // current machine

    // Calls the previous handler as an interrupt is chained on a PC (flags pushed, far call; the
    // interrupt flag is left as it is) and returns how it returned.
    ReturnKind chain(Regs& regs) const;

    // Puts the previous vector back if the vector still points at this handler; returns false
    // (and changes nothing) when another program has hooked it since, or when not installed.
    [[nodiscard]] bool unhook();

    bool installed() const { return machine_ != nullptr; }
    uint8_t vector() const { return vector_; }
    FarPtr address() const { return address_; }
    FarPtr previous() const { return previous_; }
    const char* description() const { return description_; }

  private:
    Machine* machine_ = nullptr;
    uint8_t vector_ = 0;
    FarPtr address_{};
    FarPtr previous_{};
    const char* description_ = "";
};

} // namespace pc
