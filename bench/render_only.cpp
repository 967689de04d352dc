// Runs the rendering pass and the page rearrangement alone on a work file kept by `kvad -w`, so
// that the rendering half can be timed apart from the analysis.
//
//   kvad_bench_render prog.wrk prog.kvd [page_cols]
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "layout.h"
#include "pages.h"
#include "renderer.h"
#include "settings.h"
#include "workfile.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: kvad_bench_render prog.wrk prog.kvd [page_cols]\n", stderr);
        return 2;
    }
    if (argc > 3) kvad::settings.page_cols = static_cast<int16_t>(std::atoi(argv[3]));
    kvad::work_fd = ::open(argv[1], O_RDWR);
    const int out = ::open(argv[2], O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (kvad::work_fd < 0 || out < 0) {
        std::perror("open");
        return 1;
    }
    kvad::output_name = argv[2];
    kvad::source_name = argv[1];
    kvad::cscrenas(out);
    ::close(out);
    ::close(kvad::work_fd);
    if (kvad::run_status != kvad::status_running) return 3;
    if (kvad::pages >= 2 && kvad::pages <= 10) kvad::split_pages();
    return 0;
}
