#pragma once
// Blocking web requests.
#include <istream>
#include <string>

// GET of an http or https address on the calling thread. Gives the answer's body whatever its
// status. Gives up after 20 s in all (name lookup, connection, answer and body together), on a
// body over 1 MiB and on one that ends short of what its head announces (its Content-Length,
// or chunks without the last one). On any failure logs "ofURLFileLoader " and the reason, and
// gives an empty body. https verifies the server's certificate against the system's
// certificate authorities.
std::string ofLoadURL(const std::string& url);

// The answer that ofLoadURL reads from its connection, read from in: the head, then the body
// as the head frames it. Gives the body; empty, with why in reason, when the answer is
// broken, cut short of its frame or its body over 1 MiB. Never throws.
std::string ofReadHttpAnswer(std::istream& in, const std::string& url, std::string& reason);
