#include "ConnectionFields.h"

namespace connection_fields {
namespace {
constexpr char16_t kBackspace = 8;
}

QChar filterAddressKey(QChar key) {
    const char16_t c = key.unicode();
    return (c >= u'0' && c <= u'9') || c == u'.' || c == kBackspace ? key : QChar(0);
}

QChar filterPortKey(QChar key) {
    const char16_t c = key.unicode();
    return (c >= u'0' && c <= u'9') || c == kBackspace ? key : QChar(0);
}

QString checkMessage(const QString& address, const QString& username) {
    if (address.isEmpty())
        return QStringLiteral("IP Address field is empty");
    if (username.isEmpty())
        return QStringLiteral("Username field is empty");
    if (username.size() < 4)
        return QStringLiteral("Username should be root");
    if (address.size() < 11)
        return QStringLiteral("IP Address is incorrect");
    return {};
}

} // namespace connection_fields
