// Files through the run-time: DOS text mode and binary mode, streams and handles.
#include <algorithm>
#include <utility>
#include <vector>

#include "machine_fixture.h"
#include "platform/crt/crt.h"

namespace {

using crt::Regs;
using pc_test::MachineTest;

class Files : public MachineTest {
  protected:
    void SetUp() override { boot(); }
};

TEST_F(Files, TextModeWritesCrLfAndBinaryWritesBytesAsTheyAre) {
    const auto r = run([] {
        crt::FILE* t = crt::fopen("text.txt", "w");
        if (t == nullptr) return 1;
        crt::fputs("one\ntwo\n", t);
        crt::fprintf(t, "%d\n", 3);
        crt::fputc('\n', t);
        crt::fclose(t);
        crt::FILE* b = crt::fopen("bin.dat", "wb");
        if (b == nullptr) return 2;
        const char bytes[] = "a\nb\r\n\x1A"
                             "c";
        crt::fwrite(bytes, 1, sizeof bytes - 1, b);
        crt::fclose(b);
        return 0;
    });
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(file("text.txt"), "one\r\ntwo\r\n3\r\n\r\n");
    EXPECT_EQ(file("bin.dat"), std::string("a\nb\r\n\x1A"
                                           "c"));
}

TEST_F(Files, TextModeReadDropsCrAndEndsAtCtrlZ) {
    put_file("dos.txt", std::string("first\r\nsecond\r\n\rthird\x1A"
                                    "after\r\n"));
    static std::vector<std::string> lines;
    static int eof_then = -1, binary_length = -1;
    lines.clear();
    const auto r = run([] {
        crt::FILE* f = crt::fopen("dos.txt", "rt");
        if (f == nullptr) return 1;
        char buf[64];
        while (crt::fgets(buf, sizeof buf, f) != nullptr)
            lines.emplace_back(buf);
        eof_then = crt::feof(f) != 0 && crt::fgetc(f) == EOF ? 1 : 0;
        crt::fclose(f);
        f = crt::fopen("dos.txt", "rb");
        char all[64];
        binary_length = static_cast<int>(crt::fread(all, 1, sizeof all, f));
        crt::fclose(f);
        return 0;
    });
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"first\n", "second\n", "third"}));
    EXPECT_EQ(eof_then, 1);
    EXPECT_EQ(binary_length, 29);
}

TEST_F(Files, SeekTellAndAppend) {
    static long told = -1;
    static int after_seek = -1;
    const auto r = run([] {
        crt::FILE* f = crt::fopen("s.dat", "w+b");
        if (f == nullptr) return 1;
        crt::fputs("0123456789", f);
        told = crt::ftell(f);
        crt::fseek(f, 4, SEEK_SET);
        after_seek = crt::fgetc(f);
        crt::fclose(f);
        f = crt::fopen("s.dat", "a");
        crt::fputs("X\n", f);
        crt::fclose(f);
        return 0;
    });
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(told, 10);
    EXPECT_EQ(after_seek, '4');
    EXPECT_EQ(file("s.dat"), "0123456789X\r\n");
}

TEST_F(Files, FailedOpensGiveNullAndTheDosError) {
    static int missing = -1, bad_dir = -1, low_missing = -1;
    run([] {
        if (crt::fopen("nothere.txt", "r") == nullptr) missing = crt::doserrno();
        if (crt::fopen("nodir\\x.txt", "w") == nullptr) bad_dir = crt::doserrno();
        if (crt::open("nothere.txt", crt::o_rdonly) < 0) low_missing = crt::doserrno();
        return 0;
    });
    EXPECT_EQ(missing, 2);
    EXPECT_EQ(bad_dir, 3);
    EXPECT_EQ(low_missing, 2);
}

TEST_F(Files, LowLevelTextAndBinaryHandles) {
    put_file("in.txt", std::string("ab\r\ncd\x1A"
                                   "zz"));
    static std::string text_read;
    run([] {
        const int h = crt::open("in.txt", crt::o_rdonly | crt::o_text);
        char buf[32] = {};
        const int n = crt::read(h, buf, sizeof buf);
        text_read.assign(buf, static_cast<std::size_t>(n > 0 ? n : 0));
        crt::close(h);
        const int w =
            crt::open("out.txt", crt::o_wronly | crt::o_creat | crt::o_trunc | crt::o_text);
        crt::write(w, "x\ny\n", 4);
        crt::close(w);
        const int b = crt::creat("out.bin");
        crt::write(b, "x\ny", 3);
        crt::close(b);
        return 0;
    });
    EXPECT_EQ(text_read, "ab\ncd");
    EXPECT_EQ(file("out.txt"), "x\r\ny\r\n");
    EXPECT_EQ(file("out.bin"), "x\ny");
}

TEST_F(Files, UnlinkRemovesAndReportsMissing) {
    put_file("gone.txt", "x");
    static int first = -2, second = -2;
    run([] {
        first = crt::unlink("gone.txt");
        second = crt::remove("gone.txt");
        return 0;
    });
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, -1);
    EXPECT_FALSE(pc_test::fs::exists(dir / "gone.txt"));
}

TEST_F(Files, FindFirstAndNextFillTheBlockAndKeepTheProgramsDta) {
    put_file("pic.1", "12345");
    put_file("pic.2", "");
    pc_test::fs::create_directory(dir / "pic.d");
    static std::vector<std::pair<std::string, int32_t>> found;
    static int missing = 0, missing_error = 0;
    static bool dta_kept = false;
    found.clear();
    run([] {
        Regs r;
        r.ah() = 0x2F;
        crt::intdos(r);
        const crt::FarPtr before{r.es, r.bx};
        crt::ffblk f{};
        for (int rc = crt::findfirst("PIC.*", &f, 0); rc == 0; rc = crt::findnext(&f))
            found.emplace_back(f.ff_name, int32_t{f.ff_fsize});
        missing = crt::findfirst("none.dat", &f, 0);
        missing_error = crt::doserrno();
        r = Regs{};
        r.ah() = 0x2F;
        crt::intdos(r);
        dta_kept = crt::FarPtr{r.es, r.bx}.raw() == before.raw();
        return 0;
    });
    std::sort(found.begin(), found.end());
    const std::vector<std::pair<std::string, int32_t>> ordinary{{"PIC.1", 5}, {"PIC.2", 0}};
    EXPECT_EQ(found, ordinary); // the directory is not an ordinary file
    EXPECT_EQ(missing, -1);
    EXPECT_EQ(missing_error, 2);
    EXPECT_TRUE(dta_kept);
}

TEST_F(Files, ExitFlushesAndClosesStreams) {
    run([]() -> int {
        crt::FILE* f = crt::fopen("late.txt", "w");
        crt::fputs("kept\n", f);
        crt::exit(4);
    });
    EXPECT_EQ(file("late.txt"), "kept\r\n");
}

TEST_F(Files, StandardOutputReachesDosAsCrLfBytes) {
    static std::string out;
    out.clear();
    dos->set_output_hook([](pc::dos::OutputStream s, const uint8_t* b, std::size_t n) {
        if (s == pc::dos::OutputStream::standard_output)
            out.append(reinterpret_cast<const char*>(b), n);
    });
    run([] {
        crt::printf("%s=%d\n", "x", 5);
        crt::puts("line");
        crt::putchar('!');
        return 0;
    });
    EXPECT_EQ(out, "x=5\r\nline\r\n!");
}

} // namespace
