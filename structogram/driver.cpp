#include "driver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "layout.h"
#include "messages.h"
#include "pages.h"
#include "recognizer.h"
#include "renderer.h"
#include "scanner.h"
#include "settings.h"
#include "statements.h"
#include "workfile.h"
#include "workfile_reader.h"
#include "workfile_writer.h"

namespace kvad {
namespace {

// The identity of the open source file on disk.
bool source_known = false;
dev_t source_dev = 0;
ino_t source_ino = 0;

// Reads the decimal digits at p (none gives 0). A value beyond every accepted range stays above
// it instead of overflowing, so it is ignored like any other out-of-range value.
long read_number(const char* p) {
    constexpr long limit = 100000;
    long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (v < limit) v = v * 10 + (*p - '0');
    }
    return v;
}

const char* skip_equals(const char* p) {
    return *p == '=' ? p + 1 : p;
}

void take_value(int16_t& setting, const char* p, long lo, long hi) {
    const long v = read_number(skip_equals(p));
    if (v >= lo && v <= hi) setting = static_cast<int16_t>(v);
}

// Applies one option argument (it begins with "-"); false for an unknown option letter.
bool apply_option(const char* arg) {
    const char* p = arg + 1;
    switch (*p) {
    case '\0': return true; // "-" alone
    case 'b': take_value(settings.block_cols, p + 1, 6, 99); return true;
    case 'c': settings.drop_trailing_comments = false; return true;
    case 'e':
        ++p;
        if (*p == 'a') {
            settings.empty_absolute = true;
            ++p;
        } else if (*p == 'r') {
            settings.empty_absolute = false;
            ++p;
        } else {
            settings.empty_absolute = true;
        }
        take_value(settings.empty_cols, p, 2, 99);
        return true;
    case 'k':
        if (p[1] == 'c') {
            settings.squeeze_comment_blanks = false;
        } else if (p[1] == 's') {
            settings.squeeze_string_blanks = false;
        } else {
            settings.squeeze_comment_blanks = false;
            settings.squeeze_string_blanks = false;
        }
        return true;
    case 'p': take_value(settings.page_cols, p + 1, 10, 999); return true;
    case 't': settings.trace = true; return true;
    case 'v': settings.quiet = true; return true;
    case 'w': settings.keep_work_file = true; return true;
    case 'x':
        settings.page_start_control.clear();
        settings.page_end_control.clear();
        return true;
    default: return false;
    }
}

// creat: an empty file with read and write permission, over an existing one, never over the
// source. Returns false with errno set.
bool create_empty(const std::string& name) {
    if (same_file_as_source(name)) {
        errno = EEXIST;
        return false;
    }
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool open_source() {
    source_known = false;
    struct stat st {};
    if (::stat(source_name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (!source_file.open_read(source_name)) return false;
    if (::stat(source_name.c_str(), &st) == 0) {
        source_known = true;
        source_dev = st.st_dev;
        source_ino = st.st_ino;
    }
    return true;
}

} // namespace

std::string derived_name(const std::string& source, const char* extension) {
    std::string name = source.substr(0, source.find('.')) + extension;
    if (name.size() > max_name_len) name.resize(max_name_len);
    return name;
}

bool same_file_as_source(const std::string& name) {
    if (!source_known) return false;
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 && st.st_dev == source_dev && st.st_ino == source_ino;
}

namespace {

int run_passes() {
    // The working buffers are fixed arrays, so start-up cannot fail.
    run_status = status_running;

    if (!open_source()) {
        print_error(6, "fopen", errno);
        print_error(2);
        return 0;
    }

    work_name = derived_name(source_name, ".wrk");
    if (!create_empty(work_name)) {
        print_error(6, "creat", errno);
        print_error(7);
        source_file.close();
        return 0;
    }
    work_fd = ::open(work_name.c_str(), O_RDWR);
    if (work_fd < 0) {
        print_error(6, "open", errno);
        print_error(7);
        source_file.close();
        return 0;
    }

    cssrcaly();
    source_file.close();
    if (stopping()) {
        ::close(work_fd); // the work file stays as far as it was written
        work_fd = -1;
        return stop_code;
    }

    if (run_status != status_running) {
        ::close(work_fd);
        work_fd = -1;
        ::unlink(work_name.c_str());
        return 0;
    }

    output_name = derived_name(source_name, ".kvd");
    if (!create_empty(output_name)) {
        print_error(6, "creat", errno);
        print_error(8);
        ::close(work_fd);
        work_fd = -1;
        return 0;
    }
    const int output_fd = ::open(output_name.c_str(), O_WRONLY);
    if (output_fd < 0) {
        print_error(6, "open", errno);
        print_error(8);
        ::close(work_fd);
        work_fd = -1;
        return 0;
    }

    cscrenas(output_fd);
    if (stopping()) {
        ::close(work_fd); // both files stay as far as they were written
        work_fd = -1;
        ::close(output_fd);
        return stop_code;
    }

    ::close(work_fd);
    work_fd = -1;
    if (!settings.keep_work_file) ::unlink(work_name.c_str());
    ::close(output_fd);

    if (run_status != status_running) return 3;

    if (pages >= 2 && pages <= 10) {
        print_info(5, static_cast<int>(pages));
        split_pages();
        if (stopping()) return stop_code;
    }

    print_info(6, output_name.c_str());
    run_status |= status_stopped;
    return 0;
}

} // namespace

void reset() {
    reset_settings();
    stop_code = 0;
    reset_statements();
    reset_scanner();
    reset_recognizer();
    reset_work_writer();
    reset_work_reader();
    reset_layout();
    reset_renderer();
    source_known = false;
}

int run_driver() {
    const int result = run_passes();
    // The run is over: a later run in the same process does not take this source for its own.
    source_known = false;
    return result;
}

int kvad_main(int argc, char** argv) {
    reset();
    if (argc <= 1) {
        print_info(1);
        print_info(4);
        print_info(2);
        return 255;
    }
    bool have_name = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] != '-') {
            if (have_name) {
                print_error(15, arg);
                return 1;
            }
            source_name.assign(arg);
            if (source_name.size() > max_name_len) source_name.resize(max_name_len);
            have_name = true;
        } else if (!apply_option(arg)) {
            print_error(15, arg);
            return 1;
        }
    }
    if (!settings.quiet) print_info(1);
    const int result = run_driver();
    if (stopping()) return stop_code; // ended inside a pass: no closing line
    if (!settings.quiet) print_info(run_status == status_stopped ? 2 : 3);
    return result;
}

} // namespace kvad
