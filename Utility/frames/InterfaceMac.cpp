/*
 * Reads an interface's hardware address with the SIOCGIFHWADDR ioctl on a throwaway datagram
 * socket, and returns it only for Ethernet-type interfaces; FileDescriptor closes that socket on
 * every return path.
 */
#include "InterfaceMac.h"

#include <net/if.h>
#include <net/if_arp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace ambrel::frames {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0)
            close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::optional<std::array<uint8_t, 6>> EthernetAddress(const std::string& name) {
    // A name of IFNAMSIZ bytes or more would leave no room for the terminator that the zeroed
    // ifreq supplies.
    if (name.empty() || name.size() >= IFNAMSIZ)
        return std::nullopt;
    FileDescriptor socketFd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (socketFd.Get() < 0)
        return std::nullopt;
    ifreq request{};
    std::memcpy(request.ifr_name, name.c_str(), name.size());
    if (ioctl(socketFd.Get(), SIOCGIFHWADDR, &request) != 0)
        return std::nullopt;
    if (request.ifr_hwaddr.sa_family != ARPHRD_ETHER)
        return std::nullopt;
    std::array<uint8_t, 6> mac{};
    std::memcpy(mac.data(), request.ifr_hwaddr.sa_data, mac.size());
    return mac;
}

}  // namespace ambrel::frames
