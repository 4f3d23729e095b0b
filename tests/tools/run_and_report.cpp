// Runs a program and reports how it ended, as a parent process sees it:
// "exit N" or "signal N" in REPORT-how, and the shell's number (N, or 128 + N
// for a signal) in REPORT. Ignores SIGINT and SIGQUIT while it waits, as a
// shell's system() does, so that Ctrl-C reaches only the program.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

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
    std::FILE* how = std::fopen((report + "-how").c_str(), "w");
    std::FILE* number = std::fopen(report.c_str(), "w");
    if (how == nullptr || number == nullptr) return 1;
    if (WIFSIGNALED(status)) {
        std::fprintf(how, "signal %d\n", WTERMSIG(status));
        std::fprintf(number, "%d\n", 128 + WTERMSIG(status));
    } else {
        std::fprintf(how, "exit %d\n", WEXITSTATUS(status));
        std::fprintf(number, "%d\n", WEXITSTATUS(status));
    }
    std::fclose(how);
    std::fclose(number);
    return 0;
}
