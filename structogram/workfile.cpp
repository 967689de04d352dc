#include "workfile.h"

namespace kvad {

int work_fd = -1;
int32_t work_pos = 0;

} // namespace kvad
