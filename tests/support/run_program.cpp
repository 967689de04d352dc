#include "run_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace test_support {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int start_program(const std::string& program, const std::vector<std::string>& args,
                  std::vector<std::string> env, const fs::path& dir) {
    std::vector<std::string> argv_text{program};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (auto& a : argv_text)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const fs::path out = dir / ".stdout", err = dir / ".stderr";
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = ::open("/dev/null", O_RDONLY);
        dup2(o, 1);
        dup2(e, 2);
        dup2(in, 0);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

ProgramOutcome finish_program(int pid, const fs::path& dir) {
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    ProgramOutcome r;
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    const fs::path out = dir / ".stdout", err = dir / ".stderr";
    r.out = slurp(out);
    r.err = slurp(err);
    fs::remove(out);
    fs::remove(err);
    return r;
}

ProgramOutcome run_program(const std::string& program, const std::vector<std::string>& args,
                           std::vector<std::string> env, const fs::path& dir) {
    return finish_program(start_program(program, args, std::move(env), dir), dir);
}

ProgramOutcome run_headless(const std::string& program, const std::string& keys,
                            const std::vector<std::string>& args, std::vector<std::string> env,
                            const fs::path& dir) {
    env.insert(env.end(), {"PC_KEYS=" + keys, "PC_DISPLAY=headless", "PC_AUDIO=none"});
    return run_program(program, args, std::move(env), dir);
}

} // namespace test_support
