#pragma once

// Which FTP sessions the keep-alive tick may send NOOP on. A workflow that pumps events during
// a transfer marks its own session busy so that a tick never interleaves a NOOP with it.
enum class KeepAliveMode { Off, AllIdle, FtpBusy, Ftp2Busy, Ftp3Busy, Ftp4Busy };
