#pragma once
// Socket errors are reported with the Windows Sockets numbers that the receiver tools have
// always shown (10061 connection refused, 10035 would block, ...). This is the one place
// where the platform's errno values are mapped onto them; the FTP and telnet libraries keep
// their own texts for the numbers.

namespace corvane {

namespace wsa {
constexpr int NoError = 0;
constexpr int Interrupted = 10004;
constexpr int BadFile = 10009;
constexpr int Access = 10013;
constexpr int Fault = 10014;
constexpr int InvalidArgument = 10022;
constexpr int TooManyFiles = 10024;
constexpr int WouldBlock = 10035;
constexpr int InProgress = 10036;
constexpr int Already = 10037;
constexpr int NotSocket = 10038;
constexpr int DestAddrRequired = 10039;
constexpr int MessageSize = 10040;
constexpr int ProtoType = 10041;
constexpr int NoProtoOpt = 10042;
constexpr int ProtoNotSupported = 10043;
constexpr int SocketTypeNotSupported = 10044;
constexpr int OpNotSupported = 10045;
constexpr int ProtoFamilyNotSupported = 10046;
constexpr int AddrFamilyNotSupported = 10047;
constexpr int AddrInUse = 10048;
constexpr int AddrNotAvailable = 10049;
constexpr int NetDown = 10050;
constexpr int NetUnreachable = 10051;
constexpr int NetReset = 10052;
constexpr int ConnAborted = 10053;
constexpr int ConnReset = 10054;
constexpr int NoBufferSpace = 10055;
constexpr int IsConnected = 10056;
constexpr int NotConnected = 10057;
constexpr int Shutdown = 10058;
constexpr int TimedOut = 10060;
constexpr int ConnRefused = 10061;
constexpr int Loop = 10062;
constexpr int NameTooLong = 10063;
constexpr int HostDown = 10064;
constexpr int HostUnreachable = 10065;
constexpr int HostNotFound = 11001;
constexpr int TryAgain = 11002;
constexpr int NoRecovery = 11003;
constexpr int NoData = 11004;
} // namespace wsa

// The Windows Sockets number for a POSIX errno value; an errno without a counterpart is
// returned unchanged so that nothing is hidden.
int wsaCodeFromErrno(int errnoValue);

// The Windows Sockets number for a getaddrinfo() result (EAI_*).
int wsaCodeFromResolverError(int eaiValue);

} // namespace corvane
