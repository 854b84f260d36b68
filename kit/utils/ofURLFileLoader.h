#pragma once
// Blocking web requests.
#include <string>

// GET of an http or https address on the calling thread, with a 20-second time-out for the
// connection and for each read and write. Gives the answer's body whatever its status; on any
// failure logs "ofURLFileLoader " and the reason, and gives an empty body. https verifies the
// server's certificate against the system's certificate authorities.
std::string ofLoadURL(const std::string& url);
