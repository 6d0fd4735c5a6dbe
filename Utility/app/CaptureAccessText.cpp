/*
 * Picks the bundle text for the problem's kind and puts the helper path in place of every "%s".
 * With no helper path, the problem's own message is returned instead, untranslated.
 */
#include "CaptureAccessText.h"

#include "ResourceIds.h"
#include "UiString.h"

namespace ambrel {

QString CaptureAccessText(const CaptureAccessProblem& problem) {
    using Kind = CaptureAccessProblem::Kind;
    const int id = problem.kind == Kind::NotAllowed          ? res::kTextHelperNotAllowed
                   : problem.kind == Kind::HelperUnavailable ? res::kTextHelperUnavailable
                                                             : res::kTextHelperNoPermission;
    if (problem.helperPath.empty())
        return QString::fromStdString(problem.message);
    QString text = LoadUiString(id);
    return text.replace(QStringLiteral("%s"), QString::fromStdString(problem.helperPath));
}

}  // namespace ambrel
