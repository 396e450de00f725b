#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace quvel::app {

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the UI thread, so a logout or a plain
// kill closes the window the normal way and the settings are saved.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested();

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace quvel::app
