#pragma once
// A connected TCP pair on the loopback interface, for callers on a telnet
// connection in tests and benchmarks: Ends[0] the door's end (accepted, so
// a child inherits it), Ends[1] the caller's or the BBS's (close-on-exec).
// False, with nothing left open, when no pair can be made.
bool TcpLoopbackPair(int Ends[2]);
