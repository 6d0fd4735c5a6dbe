/*
 * Polls the tray check every kCheckPeriodMs and emits Appeared or Vanished only when the answer
 * differs from the stored one. Available() asks the function set by SetAvailabilityCheck if there
 * is one, and otherwise asks Qt. That function is static, so it covers every watcher at once.
 */
#include "TrayWatch.h"

#include <QSystemTrayIcon>

namespace ambrel {
namespace {

std::function<bool()>& AvailabilityCheck() {
    static std::function<bool()> check;
    return check;
}

}  // namespace

TrayWatch::TrayWatch(QObject* parent) : QObject(parent), available_(Available()) {
    connect(&timer_, &QTimer::timeout, this, &TrayWatch::Check);
    timer_.start(kCheckPeriodMs);
}

bool TrayWatch::Available() {
    if (AvailabilityCheck())
        return AvailabilityCheck()();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayWatch::SetAvailabilityCheck(std::function<bool()> check) {
    AvailabilityCheck() = std::move(check);
}

void TrayWatch::Check() {
    const bool now = Available();
    if (now == available_)
        return;
    available_ = now;
    if (now)
        emit Appeared();
    else
        emit Vanished();
}

}  // namespace ambrel
