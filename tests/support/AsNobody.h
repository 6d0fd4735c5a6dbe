#pragma once

// Nobody's effective user id while it lives, so that a file of mode 0000 is
// unreadable to a test run as root too; nothing changes for other users.
// Files the test means nobody to reach need a directory others may search.

#include <unistd.h>

#include <cstdlib>

namespace ambrel::test {

class AsNobody {
public:
    AsNobody() : switched_(::geteuid() == 0 && ::seteuid(kNobody) == 0) {}
    ~AsNobody() {
        if (switched_ && ::seteuid(0) != 0)
            std::abort();
    }
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;

private:
    static constexpr uid_t kNobody = 65534;
    bool switched_;
};

}  // namespace ambrel::test
