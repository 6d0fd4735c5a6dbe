#pragma once

// Where a program's raw frames come from. A process that may open capture
// devices itself (root, or CAP_NET_RAW in its effective set) uses libpcap
// directly; any other starts the raw-frame helper, which alone holds that
// right. AMBREL_FRAMES=direct or =helper forces one (tests, development),
// AMBREL_FRAMES_HELPER names the helper to start.

#include <optional>
#include <string>

#include "CaptureBackend.h"

namespace ambrel {

enum class FrameSource { Direct, Helper };

FrameSource ChooseFrameSource();
// The helper to start: AMBREL_FRAMES_HELPER, else ambrel-frames beside the
// running program, else the installed one.
std::string FramesHelperPath();

// The backend of the chosen source, made once per process.
CaptureBackend& SystemCaptureBackend();
void UseSystemCaptureBackend();

// Starts the helper when it is the source and it does not run yet, and says
// what keeps raw frames away: the helper cannot be run, is missing or
// broken, or it (or this process) was refused a capture device for lack of
// privilege. nullopt when nothing known stands in the way.
std::optional<CaptureAccessProblem> CheckCaptureAccess();

}  // namespace ambrel
