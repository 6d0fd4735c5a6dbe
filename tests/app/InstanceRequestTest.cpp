// What the running instance makes of the bytes a later start sends over the
// local socket.

#include <gtest/gtest.h>

#include <string>

#include "InstanceRequest.h"

namespace ambrel {
namespace {

TEST(InstanceRequest, OnlyTheActivateLineActivates) {
    const struct {
        std::string received;
        InstanceRequest expected;
    } cases[] = {
        {"", InstanceRequest::Incomplete},
        {"activ", InstanceRequest::Incomplete},
        {"activate", InstanceRequest::Incomplete},
        {"activate\n", InstanceRequest::Activate},
        {"activate\nmore bytes", InstanceRequest::Activate},
        {"activate\r\n", InstanceRequest::Refused},
        {"Activate\n", InstanceRequest::Refused},
        {"\n", InstanceRequest::Refused},
        // No line break within what a connection may send: dropped.
        {std::string(64, 'a'), InstanceRequest::Incomplete},
        {std::string(65, 'a'), InstanceRequest::Refused},
        // A line longer than the read buffer is not the request, even when
        // it starts like it.
        {"activate" + std::string(60, ' ') + "\n", InstanceRequest::Refused},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadInstanceRequest(c.received), c.expected) << '"' << c.received << '"';
}

}  // namespace
}  // namespace ambrel
