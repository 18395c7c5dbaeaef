#include "ListingPage.h"

#include "VisibleText.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

ListingPage::ListingPage() = default;

ListingPage::~ListingPage() {
    cancelPending();
}

void ListingPage::cancelPending() {
    QNetworkReply* old = std::exchange(pending_, nullptr);
    if (old == nullptr)
        return;
    old->disconnect(this);
    old->abort();
    old->deleteLater();
}

void ListingPage::Navigate(const QString& url) {
    cancelPending();
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(kTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network_.get(request);
    pending_ = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
}

void ListingPage::finished(QNetworkReply* reply) {
    reply->deleteLater();
    if (reply != pending_)
        return;
    pending_ = nullptr;
    Loaded loaded;
    if (reply->error() != QNetworkReply::NoError) {
        loaded.error = QStringLiteral("Driver list ") + reply->request().url().toString() +
                       QStringLiteral(" could not be loaded: ") + reply->errorString();
    } else {
        loaded.lines = visibleTextLines(
            reply->readAll(), reply->header(QNetworkRequest::ContentTypeHeader).toString());
    }
    if (OnDocumentComplete)
        OnDocumentComplete(loaded);
}
