#include "rowcache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>

#include "work_builder.h"

namespace {

// Random whole-row writes and patches, checked against a plain copy of the file in memory, with
// a window far smaller than the rows (so most patches of old rows go to the file), read-write
// and write-only.
TEST(RowCache, MatchesAPlainFileUnderEviction) {
    constexpr int line_width = 50;
    constexpr int32_t base = 1;
    for (const bool write_only : {false, true}) {
        SCOPED_TRACE(write_only ? "write-only" : "read-write");
        kvad_test::temp_dir dir;
        const std::string name = dir.path("rows");
        const int fd =
            ::open(name.c_str(), (write_only ? O_WRONLY : O_RDWR) | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "H", 1), 1);
        kvad::row_cache cache;
        cache.open(fd, base, line_width, 0);
        std::string model = "H";
        std::mt19937 rng(42);
        std::string row(line_width, ' ');
        int32_t rows = 0;
        for (int op = 0; op < 30000; ++op) {
            for (char& c : row)
                c = static_cast<char>('a' + rng() % 26);
            if (rows == 0 || rng() % 3 == 0) {
                cache.put_row(++rows, row.data());
                model += row;
            } else {
                // Patches favour recent rows, as drawing does, but reach back to the first one.
                const auto back = static_cast<int32_t>(
                    rng() % 4 == 0 ? rng() % rows : rng() % std::min(rows, 200));
                const int32_t r = rows - back;
                const int start = static_cast<int>(rng() % line_width);
                const int end = start + 1 + static_cast<int>(rng() % (line_width - start));
                cache.patch(r, start, end, row.data());
                model.replace(static_cast<std::size_t>(base + (r - 1) * line_width + start),
                              static_cast<std::size_t>(end - start), row,
                              static_cast<std::size_t>(start),
                              static_cast<std::size_t>(end - start));
            }
        }
        cache.flush();
        ::close(fd);
        EXPECT_EQ(cache.rows(), rows);
        EXPECT_EQ(kvad_test::read_file(name) == model, true);
        if (!write_only) {
            EXPECT_LT(cache.io_calls(), 30000 / 4);
        }
    }
}

TEST(RowCache, FileNeverHasAGap) {
    // A window of two rows; whenever rows leave it the file holds a whole prefix of the rows.
    constexpr int line_width = 40000; // one row per block
    kvad_test::temp_dir dir;
    const std::string name = dir.path("rows");
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    kvad::row_cache cache;
    cache.open(fd, 0, line_width, 0);
    const std::string a(line_width, 'a');
    const std::string b(line_width, 'b');
    cache.put_row(1, a.data());
    cache.put_row(2, a.data());
    cache.patch(1, 0, 1, b.data()); // in the window
    cache.put_row(3, a.data());     // row 1 leaves it
    cache.patch(1, 1, 2, b.data()); // in the file
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    EXPECT_EQ(st.st_size % line_width, 0);
    EXPECT_GE(st.st_size, line_width);
    cache.flush();
    ::close(fd);
    const std::string file = kvad_test::read_file(name);
    ASSERT_EQ(file.size(), 3U * line_width);
    EXPECT_EQ(file.substr(0, 2), "bb");
    EXPECT_EQ(file.substr(2, 2 * line_width - 2), a.substr(2) + a);
}

} // namespace
