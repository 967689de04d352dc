// Page rearrangement of a structogram 2 to 10 pages wide, through one page file per page.
#pragma once

namespace kvad {

// Called with the structogram file closed. Failures print their lines and end the program.
void split_pages();

}  // namespace kvad
