#pragma once

// The termination signals that end the program the way its own exit does:
// SIGTERM (the session or a service manager), SIGINT (a terminal) and SIGHUP
// (a closed terminal, the end of a session). The handler only writes the
// signal's number into a pipe; the pipe's reading end is watched on the
// user-interface thread, which hears of the signal as Received() and does
// the real work there.
//
// One watcher at a time; it puts the previous handlers back when it goes.

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace ambrel {

class EndSignals : public QObject {
    Q_OBJECT
public:
    explicit EndSignals(QObject* parent = nullptr);
    ~EndSignals() override;
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // False when the pipe or a handler could not be set up (the signals then
    // keep their previous handling).
    bool IsWatching() const { return notifier_ != nullptr; }

signals:
    // On the thread that made the watcher, once per signal received.
    void Received(int signalNumber);

private:
    void Drain();

    int readEnd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace ambrel
