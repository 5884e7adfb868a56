// Runs a command and prints the peak resident memory of its process in KiB, as the kernel counts
// it (ru_maxrss of the finished child), on standard output or into FILE so that it does not mix
// with what the command prints. Exits with the command's status, or 127 when it could not be
// started.
//   cogmaker_peak_rss [-o FILE] COMMAND [ARGUMENTS...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
    const char* output = nullptr;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "-o") == 0) {
        output = argv[2];
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: %s [-o FILE] COMMAND [ARGUMENTS...]\n", argv[0]);
        return 64;
    }
    char** command = argv + first;

    const pid_t child = ::fork();
    if (child < 0) {
        std::fprintf(stderr, "%s: cannot fork: %s\n", argv[0], std::strerror(errno));
        return 127;
    }
    if (child == 0) {
        ::execvp(command[0], command);
        std::fprintf(stderr, "%s: cannot run %s: %s\n", argv[0], command[0], std::strerror(errno));
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    pid_t done = 0;
    do {
        done = ::wait4(child, &status, 0, &usage);
    } while (done < 0 && errno == EINTR);
    if (done < 0) {
        std::fprintf(stderr, "%s: cannot wait for %s: %s\n", argv[0], command[0],
                     std::strerror(errno));
        return 127;
    }

    std::FILE* out = output != nullptr ? std::fopen(output, "w") : stdout;
    if (out == nullptr) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", argv[0], output, std::strerror(errno));
        return 127;
    }
    std::fprintf(out, "%ld\n", usage.ru_maxrss);  // KiB on Linux
    if (out != stdout && std::fclose(out) != 0) return 127;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
