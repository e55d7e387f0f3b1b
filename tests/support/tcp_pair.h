#pragma once
// TCP on the loopback interface, for callers on a connection in tests and
// benchmarks.

// A connected pair: Ends[0] the door's end (accepted, so a child inherits
// it), Ends[1] the caller's or the BBS's (close-on-exec). False, with
// nothing left open, when no pair can be made. A CallerWindow above 0 is
// the caller's receive buffer in bytes, set before the connection is made,
// so that a caller who stops reading soon holds the door's bytes back.
bool TcpLoopbackPair(int Ends[2], int CallerWindow = 0);

enum class TcpFamily { V4, V6 };

// A listening socket (close-on-exec) on a free port of 127.0.0.1 or ::1, the
// port number in Port; -1 when the family has no loopback here.
int TcpLoopbackListener(TcpFamily Family, int& Port);
// The connection Listener takes within TimeoutMs (close-on-exec); -1 when
// none came.
int TcpAcceptWithin(int Listener, int TimeoutMs);
