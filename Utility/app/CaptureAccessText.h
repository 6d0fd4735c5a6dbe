#pragma once

#include <QString>

#include "CaptureBackend.h"

namespace ambrel {

// The window's words for what keeps raw frames away, from the language
// bundle, with the raw-frame helper's path in place of "%s".
QString CaptureAccessText(const CaptureAccessProblem& problem);

}  // namespace ambrel
