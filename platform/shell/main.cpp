// pcshell [COMMAND ...]: the machine's command prompt with every DOS program of the repository
// on its disk, driven by the environment as every program of the machine is.
#include <string>
#include <vector>

#include "disk.h"
#include "platform/loader/standalone.h"
#include "shell.h"

int main(int argc, char** argv) {
    int status = 0;
    const auto session = pc::open_session_from_environment(status);
    if (!session) return status;
    pc::shell::fill_pcshell_disk(session->loader().disk());
    // tv_demo's help file, when the drive has none, from the installation.
    static constexpr const char* data_files[] = {"tv_demo.hlp"};
    pc::offer_data_files(*session, data_files);
    const std::vector<std::string> commands(argv + 1, argv + argc);
    return session->finish(pc::shell::run(*session, commands));
}
