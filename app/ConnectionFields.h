#pragma once
// The typing rules of the connection fields and the length check that every workflow runs
// before it contacts the receiver.

#include <QChar>
#include <QString>

namespace connection_fields {

constexpr int kAddressLimit = 15;
constexpr int kUsernameLimit = 4;
constexpr int kPortLimit = 4;

// A typed character the field accepts, or QChar(0) when it is refused.
QChar filterAddressKey(QChar key); // digits, '.', backspace
QChar filterPortKey(QChar key);    // digits, backspace

// The first failing test's message, or an empty string when the fields pass. Only lengths are
// tested: the address is not parsed and the user name is not compared with "root".
QString checkMessage(const QString& address, const QString& username);

} // namespace connection_fields
