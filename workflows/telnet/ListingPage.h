#pragma once
// Loads a driver listing page over HTTP and hands over its visible lines: the window's hidden
// browser, reduced to what the driver page reads of it. A new load cancels the one before, so
// a late answer never fills the list of a later pick.

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QNetworkReply;

class ListingPage : public QObject {
    Q_OBJECT
public:
    struct Loaded {
        QStringList lines; // the visible text, one entry per rendered line
        QString error;     // empty when the page came; otherwise what went wrong, URL included
    };

    ListingPage();
    ~ListingPage() override;

    void Navigate(const QString& url);
    // Fires when the page has loaded or failed.
    std::function<void(const Loaded&)> OnDocumentComplete;

    // How long a page may take; a server that never answers ends in an error.
    static constexpr int kTimeoutMs = 30000;

private:
    void finished(QNetworkReply* reply);
    void cancelPending();

    QNetworkAccessManager network_;
    QNetworkReply* pending_ = nullptr; // the load under way; its answer is the one awaited
};
