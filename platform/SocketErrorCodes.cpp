#include "SocketErrorCodes.h"

#include <cerrno>
#include <netdb.h>
#include <utility>

namespace corvane {

int wsaCodeFromErrno(int errnoValue) {
    static constexpr std::pair<int, int> table[] = {
        {0, wsa::NoError},
        {EINTR, wsa::Interrupted},
        {EBADF, wsa::BadFile},
        {EACCES, wsa::Access},
        {EPERM, wsa::Access},
        {EFAULT, wsa::Fault},
        {EINVAL, wsa::InvalidArgument},
        {EMFILE, wsa::TooManyFiles},
        {ENFILE, wsa::TooManyFiles},
        {EWOULDBLOCK, wsa::WouldBlock},
        {EINPROGRESS, wsa::InProgress},
        {EALREADY, wsa::Already},
        {ENOTSOCK, wsa::NotSocket},
        {EDESTADDRREQ, wsa::DestAddrRequired},
        {EMSGSIZE, wsa::MessageSize},
        {EPROTOTYPE, wsa::ProtoType},
        {ENOPROTOOPT, wsa::NoProtoOpt},
        {EPROTONOSUPPORT, wsa::ProtoNotSupported},
        {ESOCKTNOSUPPORT, wsa::SocketTypeNotSupported},
        {EOPNOTSUPP, wsa::OpNotSupported},
        {EPFNOSUPPORT, wsa::ProtoFamilyNotSupported},
        {EAFNOSUPPORT, wsa::AddrFamilyNotSupported},
        {EADDRINUSE, wsa::AddrInUse},
        {EADDRNOTAVAIL, wsa::AddrNotAvailable},
        {ENETDOWN, wsa::NetDown},
        {ENETUNREACH, wsa::NetUnreachable},
        {ENETRESET, wsa::NetReset},
        {ECONNABORTED, wsa::ConnAborted},
        {ECONNRESET, wsa::ConnReset},
        {EPIPE, wsa::ConnReset},
        {ENOBUFS, wsa::NoBufferSpace},
        {ENOMEM, wsa::NoBufferSpace},
        {EISCONN, wsa::IsConnected},
        {ENOTCONN, wsa::NotConnected},
        {ESHUTDOWN, wsa::Shutdown},
        {ETIMEDOUT, wsa::TimedOut},
        {ECONNREFUSED, wsa::ConnRefused},
        {ELOOP, wsa::Loop},
        {ENAMETOOLONG, wsa::NameTooLong},
        {EHOSTDOWN, wsa::HostDown},
        {EHOSTUNREACH, wsa::HostUnreachable},
    };
    for (const auto& [posix, code] : table)
        if (posix == errnoValue)
            return code;
    return errnoValue;
}

int wsaCodeFromResolverError(int eaiValue) {
    switch (eaiValue) {
    case 0:
        return wsa::NoError;
    case EAI_AGAIN:
        return wsa::TryAgain;
    case EAI_FAIL:
        return wsa::NoRecovery;
    case EAI_NODATA:
        return wsa::NoData;
    default:
        return wsa::HostNotFound;
    }
}

} // namespace corvane
