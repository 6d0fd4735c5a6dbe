/*
 * RunScan performs one whole scan on the calling thread: it rebuilds the adapter table and clears
 * the access-point table, then opens, sends, listens and closes once for each adapter in turn.
 * Finally it refreshes the list records and returns the adapters that could not be listened on.
 */
#include "RunScan.h"

#include "AdapterEnumeration.h"
#include "AddressText.h"
#include "DiscoverySocket.h"
#include "ScanTables.h"

namespace corvix {

std::vector<ListenFailure> RunScan() {
    std::vector<ListenFailure> failures;
    EnumeratePhysicalAdapters();
    ClearApTable();
    // The count is read afresh for every adapter: the table may be rebuilt
    // on the way.
    for (uint32_t i = 0; i < scanAdapterTable.count && i < kMaxScanAdapters; ++i) {
        const AddressPair& first = scanAdapterTable.adapters[i].addresses;
        const uint32_t address = ParseIpv4(first.address).value_or(0);
        const uint32_t mask = ParseIpv4(first.mask).value_or(0);
        // An adapter without a parseable address rebuilds the table and is skipped.
        if (address == 0) {
            EnumeratePhysicalAdapters();
            continue;
        }
        int failure = 0;
        const int socket = OpenDiscoverySocket(address, &failure);
        if (socket == kInvalidSocket) {
            // failure 0 means the address has gone and the table was rebuilt, which counts as no
            // listen failure.
            if (failure != 0)
                failures.push_back({scanAdapterTable.adapters[i].name, failure});
            continue;
        }
        SendDiscoveryRequest(socket, address, mask);
        ReceiveAnswers(socket);
        CloseDiscoverySocket(socket);
    }
    RefreshListRecords();
    return failures;
}

}  // namespace corvix
