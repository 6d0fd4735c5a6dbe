#pragma once

#include <string>
#include <vector>

namespace corvix {

// An adapter the scan could not listen on, and why (errno; EADDRINUSE when
// another socket holds port 28011, such as a scanning Corvix window).
struct ListenFailure {
    std::u16string adapter;
    int error = 0;
};

// One whole scan: enumerate the adapters, clear the device table, send the
// request through every adapter and collect the answers, then refresh the
// list records. Blocks for at least one answer silence per usable adapter.
// Returns the adapters left out because their socket could not be opened.
std::vector<ListenFailure> RunScan();

}  // namespace corvix
