// Critical errors: a create, write or delete on a faulty drive goes to INT 24h, whose answer
// DOS carries out; DOS's own handler asks at the console. Observed as a program sees them: a
// hooked INT 24h, the registers and DOS's bytes while it runs, and the files on the drive.
#include <deque>

#include "dos_fixture.h"

namespace {

using dos_test::Booted;
using pc::bios::DiskFault;

// What a hooked INT 24h saw, and the answers it gives in turn.
struct Seen {
    uint8_t ah, al, di;
    uint16_t device_attribute;
    uint8_t crit, indos;
};
std::vector<Seen> seen;
std::deque<uint8_t> answers;
bool clear_fault_on_retry = false;
pc::dos::Dos* current_dos = nullptr;
pc::VectorHook handler_hook;

void handler(pc::Regs& r) {
    pc::Machine& m = pc::machine();
    seen.push_back({r.ah(), r.al(), static_cast<uint8_t>(r.di),
                    m.mem.read16(pc::FarPtr{r.bp, static_cast<uint16_t>(r.si + 4)}),
                    m.mem.read8(current_dos->critical_error_address()), current_dos->indos()});
    r.al() = answers.empty() ? uint8_t{3} : answers.front();
    if (!answers.empty()) answers.pop_front();
    if (r.al() == 1 && clear_fault_on_retry) pc::bios::set_disk_fault(m, DiskFault::none);
}

// A machine with a faulty drive, a program running, and INT 24h hooked.
struct Faulty : Booted {
    uint16_t program = 0;
    DiskFault fault;
    Faulty(pc::dos::DosVersion version, DiskFault drive_fault, std::deque<uint8_t> replies,
           bool clear_on_retry = false)
        : Booted(version), fault(drive_fault) {
        drive.write("old.txt", "old");
        program = dos->create_process({"PROG.EXE", "", {}, 0x100}).psp;
        seen.clear();
        answers = std::move(replies);
        clear_fault_on_retry = clear_on_retry;
        current_dos = dos.get();
        EXPECT_TRUE(handler_hook.install(0x24, handler, "critical error spy"));
        pc::bios::set_disk_fault(m, drive_fault);
    }
    Faulty(const Faulty&) = delete;
    Faulty& operator=(const Faulty&) = delete;
    ~Faulty() { (void)handler_hook.unhook(); }
};

enum class Op { create, overwrite, write, remove };

// Runs op; the DOS result as -error or 0, and whether the drive changed.
struct Outcome {
    int result;
    bool changed;
};
Outcome run(Faulty& f, Op op) {
    switch (op) {
    case Op::create: {
        const int h = f.create("new.txt");
        return {h < 0 ? h : 0, f.drive.exists("new.txt")};
    }
    case Op::overwrite: {
        const int h = f.create("old.txt");
        return {h < 0 ? h : 0, f.drive.read("old.txt") != "old"};
    }
    case Op::write: {
        pc::bios::set_disk_fault(f.m, DiskFault::none);
        const int h = f.open("old.txt", 2);
        EXPECT_GE(h, 0);
        pc::bios::set_disk_fault(f.m, f.fault);
        const int n = f.write(h, "new");
        return {n < 0 ? n : 0, f.drive.read("old.txt") == "new"};
    }
    case Op::remove: {
        const pc::Regs r = f.call(0x4100, 0, 0, f.put("old.txt"));
        return {r.cf() ? -int{r.ax} : 0, !f.drive.exists("old.txt")};
    }
    }
    return {};
}

struct Case {
    const char* name;
    pc::dos::DosVersion version;
    DiskFault fault;
    Op op;
    std::deque<uint8_t> answers;
    bool clear_on_retry;
    int result;        // 0, or -error
    bool changed;      // the drive changed
    std::size_t asked; // INT 24h calls
    bool ended;        // the program was ended (abort)
    uint8_t ah;        // AH the handler saw
    uint8_t di;        // the error code it saw
};

constexpr pc::dos::DosVersion dos2{2, 11}, dos31{3, 10};
constexpr DiskFault wp = DiskFault::write_protect, nr = DiskFault::not_ready;
constexpr uint8_t ignore = 0, retry = 1, abort_ = 2, fail = 3;

// AH: write, the area (directory 04h, data 06h), and from 3.0 ignore, retry and fail allowed.
// clang-format off
const Case cases[] = {
    {"ignore create 3.1",     dos31, wp, Op::create,    {ignore},      false, 0,   true,  1, false, 0x3D, 0},
    {"ignore write 3.1",      dos31, nr, Op::write,     {ignore},      false, 0,   true,  1, false, 0x3F, 2},
    {"ignore delete 2.x",     dos2,  wp, Op::remove,    {ignore},      false, 0,   true,  1, false, 0x05, 0},
    {"ignore write 2.x",      dos2,  nr, Op::write,     {ignore},      false, 0,   true,  1, false, 0x07, 2},
    {"retry create 3.1",      dos31, nr, Op::create,    {retry},       true,  0,   true,  1, false, 0x3D, 2},
    {"retry then fail 3.1",   dos31, wp, Op::write,     {retry, fail}, false, -83, false, 2, false, 0x3F, 0},
    {"retry delete 2.x",      dos2,  wp, Op::remove,    {retry},       true,  0,   true,  1, false, 0x05, 0},
    {"retry write 2.x",       dos2,  nr, Op::write,     {retry},       true,  0,   true,  1, false, 0x07, 2},
    {"fail create 3.1",       dos31, wp, Op::create,    {fail},        false, -83, false, 1, false, 0x3D, 0},
    {"fail overwrite 3.1",    dos31, nr, Op::overwrite, {fail},        false, -83, false, 1, false, 0x3D, 2},
    {"fail delete 3.1",       dos31, nr, Op::remove,    {fail},        false, -83, false, 1, false, 0x3D, 2},
    {"fail is abort in 2.x",  dos2,  wp, Op::create,    {fail},        false, 0,   false, 1, true,  0x05, 0},
    {"abort write 3.1",       dos31, wp, Op::write,     {abort_},      false, 0,   false, 1, true,  0x3F, 0},
    {"abort delete 3.1",      dos31, nr, Op::remove,    {abort_},      false, 0,   false, 1, true,  0x3D, 2},
    {"abort create 2.x",      dos2,  nr, Op::create,    {abort_},      false, 0,   false, 1, true,  0x05, 2},
    {"unknown answer aborts", dos31, wp, Op::create,    {7},           false, 0,   false, 1, true,  0x3D, 0},
};
// clang-format on

TEST(CriticalError, EveryActionForBothFaultsAndBothVersions) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Faulty f(c.version, c.fault, c.answers, c.clear_on_retry);
        const Outcome o = run(f, c.op);
        ASSERT_EQ(seen.size(), c.asked);
        for (const Seen& s : seen) {
            EXPECT_EQ(s.ah, c.ah);
            EXPECT_EQ(s.al, 2); // drive C:
            EXPECT_EQ(s.di, c.di);
            EXPECT_EQ(s.device_attribute & 0x8000, 0); // a block device's header
            EXPECT_EQ(s.crit, 1);
            EXPECT_EQ(s.indos, 0);
        }
        EXPECT_EQ(f.m.mem.read8(f.dos->critical_error_address()), 0);
        EXPECT_EQ(f.indos(), 0);
        EXPECT_EQ(o.changed, c.changed);
        const bool ended = f.dos->current_psp() != f.program;
        EXPECT_EQ(ended, c.ended);
        if (c.ended) {
            ASSERT_TRUE(f.dos->last_termination().has_value());
            EXPECT_EQ(f.dos->last_termination()->kind, pc::dos::TerminationKind::critical_error);
            EXPECT_EQ(f.call(0x4D00).ax, 0x0200); // critical error, return code 0
        } else {
            EXPECT_EQ(o.result, c.result);
        }
        if (c.result == -83) {
            const pc::Regs e = f.call(0x5900, 0);
            EXPECT_EQ(e.ax, 83);
        }
    }
}

// Without a fault, or after disk:ok, nothing reaches INT 24h.
TEST(CriticalError, AHealthyDriveNeverCallsTheHandler) {
    Faulty f(dos31, DiskFault::none, {});
    EXPECT_EQ(run(f, Op::create).result, 0);
    EXPECT_EQ(run(f, Op::remove).result, 0);
    pc::bios::set_disk_fault(f.m, wp);
    const int h = f.open("new.txt", 0); // reads are not writes
    EXPECT_GE(h, 0);
    EXPECT_EQ(f.read(h, 10), "");
    EXPECT_TRUE(f.close(h));
    EXPECT_TRUE(seen.empty());
}

// A write inside the handler that fails again is failed at once, not asked about.
int nested_result = 0;
void writing_handler(pc::Regs& r) {
    seen.push_back({r.ah(), r.al(), 0, 0, 0, 0});
    pc::Regs c;
    c.ax = 0x3C00;
    c.ds = dos_test::scratch;
    c.dx = 0x0400;
    (void)pc::int86(0x21, c);
    nested_result = c.cf() ? -int{c.ax} : int{c.ax};
    r.al() = 3;
}

TEST(CriticalError, AnErrorInsideTheHandlerFailsItsCall) {
    Faulty f(dos31, wp, {});
    (void)handler_hook.unhook();
    ASSERT_TRUE(handler_hook.install(0x24, writing_handler, "writing handler"));
    f.put("inner.txt", 0x0400);
    EXPECT_EQ(run(f, Op::create).result, -83);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(nested_result, -83);
    EXPECT_FALSE(f.drive.exists("inner.txt"));
}

// DOS's own handler: the message and the question on the console, the answer from the keyboard.
struct DefaultCase {
    const char* name;
    pc::dos::DosVersion version;
    DiskFault fault;
    std::vector<uint8_t> keys; // scan codes typed before the call
    int result;
    bool ended;
    const char* message;
    const char* question;
};

constexpr uint8_t key_a = 0x1E, key_r = 0x13, key_f = 0x21, key_i = 0x17, key_x = 0x2D,
                  key_shift = 0x2A;

TEST(CriticalError, DosOwnHandlerAsksAtTheConsole) {
    const DefaultCase default_cases[] = {
        {"fail 3.1",
         dos31,
         wp,
         {key_x, key_f},
         -83,
         false,
         "Write protect error writing drive C",
         "Abort, Retry, Fail?f"},
        {"retry then abort 5.0",
         {5, 0},
         nr,
         {key_r, key_shift, key_a, key_shift | 0x80},
         0,
         true,
         "Not ready error writing drive C",
         "Abort, Retry, Fail?A"},
        {"ignore 2.x, F not offered",
         dos2,
         nr,
         {key_f, key_i},
         0,
         false,
         "Not ready error writing drive C",
         "Abort, Retry, Ignore?i"},
        {"ignore 3.1",
         dos31,
         wp,
         {key_i},
         0,
         false,
         "Write protect error writing drive C",
         "Abort, Retry, Fail?i"},
    };
    for (const DefaultCase& c : default_cases) {
        SCOPED_TRACE(c.name);
        Faulty f(c.version, c.fault, {});
        (void)handler_hook.unhook(); // DOS's own handler
        std::string out;
        f.dos->set_output_hook([&](pc::dos::OutputStream, const uint8_t* p, std::size_t n) {
            out.append(reinterpret_cast<const char*>(p), n);
        });
        for (const uint8_t k : c.keys) {
            ASSERT_TRUE(f.m.feed(k));
            f.m.cpu.checkpoint();
            if (k != key_shift && !(k & 0x80)) {
                ASSERT_TRUE(f.m.feed(static_cast<uint8_t>(k | 0x80)));
                f.m.cpu.checkpoint();
            }
        }
        const Outcome o = run(f, Op::create);
        EXPECT_EQ(f.dos->current_psp() != f.program, c.ended);
        if (!c.ended) {
            EXPECT_EQ(o.result, c.result);
        }
        // The last question asked, with the answer echoed.
        int row = 24;
        while (row > 0 && f.screen_row(row).empty())
            --row;
        EXPECT_EQ(f.screen_row(row - 1), c.message);
        EXPECT_EQ(f.screen_row(row), c.question);
        EXPECT_NE(out.find(std::string(c.message) + "\r\n"), std::string::npos);
    }
}

} // namespace
