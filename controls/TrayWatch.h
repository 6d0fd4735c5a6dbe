#pragma once

// Watches whether the desktop has a notification area. Panels come and go:
// one started after the program (autostart at login) or restarted, or a
// desktop without any. The answer is re-checked every kCheckPeriodMs, and a
// change is told as Appeared() or Vanished().
//
// User-interface thread only.

#include <QObject>
#include <QTimer>
#include <functional>

namespace ambrel {

class TrayWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int kCheckPeriodMs = 2000;

    // Starts with the present answer and checks from then on.
    explicit TrayWatch(QObject* parent = nullptr);

    // Whether there is a notification area now.
    static bool Available();
    // Replaces the question asked of the desktop (tests); null puts it back.
    static void SetAvailabilityCheck(std::function<bool()> check);

    bool IsAvailable() const { return available_; }
    // Checks at once (the timer does it on its own).
    void Check();

signals:
    void Appeared();
    void Vanished();

private:
    QTimer timer_;
    bool available_;
};

}  // namespace ambrel
