// ambrel-frames: the one program that may open capture devices. It is
// started by Ambrel or ambrel-cli with a socket as descriptor 3, sends and
// receives powerline management frames for them and nothing else, and ends
// when that socket closes. It takes no arguments but --version, reads no
// environment and writes no file.

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "FrameMessages.h"
#include "FrameServer.h"

namespace {

// Descriptor 3 is the parent's socket; every other inherited descriptor is
// closed, and 0 to 2 point at /dev/null so that nothing the capture library
// opens can take their numbers.
bool StartClean() {
    using ambrel::frames::kHelperSocket;
    struct stat status {};
    if (fstat(kHelperSocket, &status) != 0 || !S_ISSOCK(status.st_mode))
        return false;
    close_range(kHelperSocket + 1, ~0U, 0);
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0)
        return false;
    for (int fd = 0; fd < kHelperSocket; ++fd) {
        if (fd != null && dup2(null, fd) < 0)
            return false;
    }
    if (null >= kHelperSocket)
        close(null);
    fcntl(kHelperSocket, F_SETFD, FD_CLOEXEC);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string_view(argv[1]) == "--version") {
        std::printf("ambrel-frames %s (message protocol %u)\n", AMBREL_VERSION,
                    static_cast<unsigned>(ambrel::frames::kProtocolVersion));
        return 0;
    }
    clearenv();
    if (!StartClean())
        return 2;
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    return ambrel::frames::FrameServer(ambrel::frames::kHelperSocket).Run();
}
