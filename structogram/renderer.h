// The rendering pass cscrenas: reads the work file back and draws the structogram, row by row,
// into the output file.
#pragma once

#include <cstddef>

namespace kvad {

// Called with work_fd open for reading and writing and output_fd (a host descriptor) open for
// writing. Leaves content_width, pages and line_width (layout.h) for the driver and split_pages.
// A failure stops the run (messages.h).
void cscrenas(int output_fd);

// Memory for the rows kept between the renderer and the output file (default 4 MiB; reset puts
// the default back). A row drawn again after it has left that window is patched in the file.
void set_row_cache_budget(std::size_t bytes);

// Part of reset.
void reset_renderer();

} // namespace kvad
