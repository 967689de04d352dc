#include "settings.h"

namespace kvad {

Settings settings;
uint8_t run_status = status_running;
std::string source_name;
std::string work_name;
std::string output_name;

void reset_settings() {
    settings = Settings{};
    run_status = status_running;
    source_name.clear();
    work_name.clear();
    output_name.clear();
}

} // namespace kvad
