// The rendering pass cscrenas: reads the work file back and draws the structogram, row by row,
// into the output file.
#pragma once

namespace kvad {

// Called with work_fd open for reading and writing and output_fd (a host descriptor) open for
// writing. Leaves content_width, pages and line_width (layout.h) for the driver and split_pages.
void cscrenas(int output_fd);

}  // namespace kvad
