// The memory arena: a chain of memory control blocks from the first MCB to the top of
// conventional memory, each "M" (another follows) or "Z" (the last), its owner (0 free) and its
// size in paragraphs. Free neighbours are joined while an allocation looks for room, as DOS
// does, not when a block is freed.
#include <cctype>

#include "state.h"

namespace pc::dos {

namespace {

// Blocks beyond this many mean the chain loops: a trashed arena.
constexpr int max_blocks = 0xA000;

uint8_t type_of(Dos::State& st, uint16_t m) {
    return st.r8(m, mcb::type);
}
uint16_t owner_of(Dos::State& st, uint16_t m) {
    return st.r16(m, mcb::owner);
}
uint16_t size_of(Dos::State& st, uint16_t m) {
    return st.r16(m, mcb::size);
}
uint16_t next_of(Dos::State& st, uint16_t m) {
    return static_cast<uint16_t>(m + size_of(st, m) + 1);
}

void write_mcb(Dos::State& st, uint16_t m, uint8_t type, uint16_t owner, uint16_t size) {
    st.w8(m, mcb::type, type);
    st.w16(m, mcb::owner, owner);
    st.w16(m, mcb::size, size);
    for (uint16_t i = 5; i < 16; ++i)
        st.w8(m, i, 0);
}

// Calls fn(mcb) for each block in order; false when the chain is broken (a type byte that is
// neither "M" nor "Z", or a block running past the top of memory).
template <typename Fn> bool walk(Dos::State& st, Fn fn) {
    uint16_t m = st.r16(layout::data_segment, layout::list_of_lists - 2);
    for (int i = 0; i < max_blocks; ++i) {
        const uint8_t t = type_of(st, m);
        if (t != mcb::middle && t != mcb::last) return false;
        if (uint32_t{m} + size_of(st, m) + 1 > st.memory_top()) return false;
        if (!fn(m)) return true;
        // fn may have joined the free blocks behind m, making m the last block.
        if (type_of(st, m) == mcb::last) return true;
        m = next_of(st, m);
    }
    return false;
}

// Joins the free blocks that follow free block m into it.
void join_free(Dos::State& st, uint16_t m) {
    if (owner_of(st, m) != mcb::owner_free) return;
    while (type_of(st, m) == mcb::middle) {
        const uint16_t n = next_of(st, m);
        if (owner_of(st, n) != mcb::owner_free) return;
        const uint8_t t = type_of(st, n);
        if (t != mcb::middle && t != mcb::last) return;
        write_mcb(st, m, t, mcb::owner_free,
                  static_cast<uint16_t>(size_of(st, m) + size_of(st, n) + 1));
    }
}

// Gives block m exactly `paragraphs`, making the rest (if any) a free block after it.
void split(Dos::State& st, uint16_t m, uint16_t paragraphs) {
    const uint16_t size = size_of(st, m);
    if (size <= paragraphs) return;
    const uint16_t rest = static_cast<uint16_t>(m + paragraphs + 1);
    write_mcb(st, rest, type_of(st, m), mcb::owner_free,
              static_cast<uint16_t>(size - paragraphs - 1));
    st.w8(m, mcb::type, mcb::middle);
    st.w16(m, mcb::size, paragraphs);
}

// The MCB of the block whose memory is at segment, if it is one of the chain.
std::optional<uint16_t> find_block(Dos::State& st, uint16_t segment, bool& broken) {
    std::optional<uint16_t> found;
    broken = !walk(st, [&](uint16_t m) {
        if (static_cast<uint16_t>(m + 1) == segment) found = m;
        return !found;
    });
    return found;
}

} // namespace

void arena_init(Dos::State& st) {
    const uint16_t first = layout::first_mcb;
    write_mcb(st, first, mcb::last, mcb::owner_free,
              static_cast<uint16_t>(st.memory_top() - first - 1));
}

ArenaResult arena_allocate(Dos::State& st, uint16_t paragraphs, uint16_t owner) {
    std::optional<uint16_t> chosen;
    uint16_t largest = 0;
    const bool whole = walk(st, [&](uint16_t m) {
        if (owner_of(st, m) != mcb::owner_free) return true;
        join_free(st, m);
        const uint16_t size = size_of(st, m);
        if (size > largest) largest = size;
        if (size < paragraphs) return true;
        switch (st.alloc_strategy) {
        case 1: // best fit
            if (!chosen || size < size_of(st, *chosen)) chosen = m;
            return true;
        case 2: // last fit
            chosen = m;
            return true;
        default: // first fit
            chosen = m;
            return false;
        }
    });
    if (!whole) return {0, 0, DosError::arena_trashed};
    if (!chosen) return {0, largest, DosError::insufficient_memory};
    uint16_t m = *chosen;
    if (st.alloc_strategy == 2 && size_of(st, m) > paragraphs) {
        // Last fit takes the top of the block and leaves its bottom free.
        const uint16_t low = static_cast<uint16_t>(size_of(st, m) - paragraphs - 1);
        split(st, m, low);
        m = next_of(st, m);
    } else {
        split(st, m, paragraphs);
    }
    st.w16(m, mcb::owner, owner);
    return {static_cast<uint16_t>(m + 1), 0, DosError::none};
}

DosError arena_free(Dos::State& st, uint16_t segment) {
    bool broken = false;
    const std::optional<uint16_t> m = find_block(st, segment, broken);
    if (!m) return broken ? DosError::arena_trashed : DosError::invalid_block;
    // A block freed already is no block of anyone's: a second free is refused, so a program
    // that frees twice learns of it instead of freeing what another has since been given.
    if (owner_of(st, *m) == mcb::owner_free) return DosError::invalid_block;
    st.w16(*m, mcb::owner, mcb::owner_free);
    return DosError::none;
}

ArenaResult arena_resize(Dos::State& st, uint16_t segment, uint16_t paragraphs) {
    bool broken = false;
    const std::optional<uint16_t> found = find_block(st, segment, broken);
    if (!found) return {0, 0, broken ? DosError::arena_trashed : DosError::invalid_block};
    const uint16_t m = *found;
    uint32_t available = size_of(st, m);
    if (type_of(st, m) == mcb::middle) {
        const uint16_t n = next_of(st, m);
        if (owner_of(st, n) == mcb::owner_free) {
            join_free(st, n);
            available += size_of(st, n) + 1u;
        }
    }
    // A growth that cannot be given in full makes the block as large as it can be, as DOS
    // does, and then reports the shortfall.
    const bool short_of = paragraphs > available;
    if (short_of) paragraphs = static_cast<uint16_t>(available);
    if (paragraphs > size_of(st, m)) {
        // Take in the free block that follows, then give back what is not wanted.
        const uint16_t n = next_of(st, m);
        const uint16_t joined = static_cast<uint16_t>(size_of(st, m) + size_of(st, n) + 1);
        st.w8(m, mcb::type, type_of(st, n));
        st.w16(m, mcb::size, joined);
    }
    split(st, m, paragraphs);
    if (type_of(st, m) == mcb::middle) join_free(st, next_of(st, m));
    if (short_of) return {segment, paragraphs, DosError::insufficient_memory};
    return {segment, 0, DosError::none};
}

void arena_set_owner(Dos::State& st, uint16_t segment, uint16_t owner) {
    st.w16(static_cast<uint16_t>(segment - 1), mcb::owner, owner);
}

void arena_free_owned(Dos::State& st, uint16_t owner) {
    (void)walk(st, [&](uint16_t m) {
        if (owner_of(st, m) == owner) st.w16(m, mcb::owner, mcb::owner_free);
        return true;
    });
}

void arena_set_name(Dos::State& st, uint16_t segment, const std::string& program_name) {
    if (st.config.version.major < 4) return;
    const uint16_t m = static_cast<uint16_t>(segment - 1);
    std::size_t start = program_name.find_last_of("\\/:");
    start = start == std::string::npos ? 0 : start + 1;
    for (uint16_t i = 0; i < 8; ++i) {
        const std::size_t at = start + i;
        char c = at < program_name.size() ? program_name[at] : '\0';
        if (c == '.') c = '\0';
        if (c == '\0') {
            for (uint16_t j = i; j < 8; ++j)
                st.w8(m, static_cast<uint16_t>(mcb::name + j), 0);
            return;
        }
        st.w8(m, static_cast<uint16_t>(mcb::name + i),
              static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(c))));
    }
}

void int21_memory(Dos::State& st, Regs& r) {
    switch (r.ah()) {
    case 0x48: {
        const ArenaResult a = arena_allocate(st, r.bx, st.current_psp());
        if (a.error != DosError::none) {
            st.fail(r, a.error);
            r.bx = a.largest;
            return;
        }
        r.ax = a.segment;
        Dos::State::succeed(r);
        return;
    }
    case 0x49: {
        const DosError e = arena_free(st, r.es);
        if (e != DosError::none) return st.fail(r, e);
        return Dos::State::succeed(r);
    }
    case 0x4A: {
        const ArenaResult a = arena_resize(st, r.es, r.bx);
        if (a.error != DosError::none) {
            st.fail(r, a.error);
            if (a.error == DosError::insufficient_memory) r.bx = a.largest;
            return;
        }
        return Dos::State::succeed(r);
    }
    case 0x58:
        if (r.al() == 0) {
            r.ax = st.alloc_strategy;
            return Dos::State::succeed(r);
        }
        if (r.al() == 1 && r.bx <= 2) {
            st.alloc_strategy = static_cast<uint8_t>(r.bx);
            return Dos::State::succeed(r);
        }
        return st.fail(r, DosError::invalid_function);
    default: return;
    }
}

} // namespace pc::dos
