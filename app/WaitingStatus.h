#pragma once
// Says on a workflow's status line that the receiver has gone quiet ("Waiting for the
// receiver…" and the seconds so far), and gives the line its own text back once the session
// stops waiting.

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class WaitingStatus : public QObject {
public:
    // Silence shorter than this is not worth a word.
    static constexpr int kQuietMs = 3000;

    explicit WaitingStatus(QObject* parent = nullptr);

    // A session has waited waitedMs so far; status is the shown workflow's status line, or
    // null when the shown panel has none.
    void waiting(QLabel* status, int waitedMs);

private:
    void restore();

    QPointer<QLabel> label_;
    QString saved_;   // the workflow's own text
    QString showing_; // what this put there
    QTimer restore_;  // runs out when the waits stop coming
};
