#pragma once

// What a device checks of a request before it acts on it. A request that
// fails goes unanswered, as a device drops a frame it cannot take; the
// reason goes to the request log.

#include <string>

#include "Exchange.h"

namespace plcsim {

// The management message version (byte 14) must be 0, and the frame must
// have a length the program's generations send: 1448 bytes (second
// generation), or 20 bytes of header plus the type's payload raised to 64
// (first generation). The module operation comes in the second
// generation's frames only. Empty when the request passes; otherwise why
// it does not. Types no device knows pass (they go unanswered anyway).
std::string CheckRequestFrame(const Request& request);

}  // namespace plcsim
