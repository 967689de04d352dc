// Page rearrangement of a structogram 2 to 10 pages wide, through one page file per page.
#pragma once

namespace kvad {

// Called with the structogram file closed. A failure prints its lines and stops the run (see
// stop in messages.h). When the rearranged file cannot be written whole, it keeps the pages it
// holds whole, the page files of the other pages stay, and a line names them.
void split_pages();

} // namespace kvad
