// Runs a program and reports how it ended, as a parent process sees it:
// "exit N" or "signal N" in REPORT-how, and the shell's number (N, or 128 + N
// for a signal) in REPORT. Ignores SIGINT and SIGQUIT while it waits, as a
// shell's system() does, so that Ctrl-C reaches only the program.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

// A watcher polls for REPORT, so it appears whole or not at all: written
// beside it, then renamed over it.
static bool writeWhole(const std::string& path, const std::string& text) {
    const std::string partial = path + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "w");
    if (file == nullptr) return false;
    const bool written = std::fputs(text.c_str(), file) >= 0;
    return std::fclose(file) == 0 && written && std::rename(partial.c_str(), path.c_str()) == 0;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: run_and_report REPORT PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGQUIT, SIG_IGN);
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGQUIT, SIG_DFL);
        execv(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {}
    const std::string report = argv[1];
    const bool signaled = WIFSIGNALED(status);
    const int code = signaled ? WTERMSIG(status) : WEXITSTATUS(status);
    const bool written = writeWhole(report + "-how", (signaled ? "signal " : "exit ") + std::to_string(code) + "\n") &&
                         writeWhole(report, std::to_string(signaled ? 128 + code : code) + "\n");
    return written ? 0 : 1;
}
