// Runs a program as a shell runs a job: in a process group of its own, so that Ctrl+Z's default
// action stops it (the VM's init and its children form an orphaned group, in which the kernel
// discards that stop). Writes the program's process id to PIDFILE for whoever signals it, and
// ends with its exit status, or with 128 and the signal that ended it, as a shell reports it.
//
//   stepwright-vm-job PIDFILE PROGRAM [ARGUMENT...]

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: stepwright-vm-job PIDFILE PROGRAM [ARGUMENT...]\n");
        return 64;
    }
    const pid_t child = fork();
    if (child < 0) return 71;
    if (child == 0) {
        setpgid(0, 0);
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    setpgid(child, child);
    if (std::FILE* pidFile = std::fopen(argv[1], "w")) {
        std::fprintf(pidFile, "%d\n", static_cast<int>(child));
        std::fclose(pidFile);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
