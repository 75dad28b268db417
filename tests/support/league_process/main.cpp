// A stand-in for the League client's user-interface process: started under the client's program name with its
// options, it only waits until it is killed (or its parent ends). Discovery reads its /proc entries.
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

int main() {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1) return 0;
    for (;;) ::pause();
}
