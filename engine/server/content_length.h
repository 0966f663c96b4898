#pragma once
// The framing of a request body: its Content-Length headers must be one
// decimal number (repeated only with the same value), and not come with a
// Transfer-Encoding. Anything else would have the body's end guessed (the
// HTTP library reads "abc" as 0), and a peer that disagrees with that guess
// about where the next request starts can slip one past a proxy.
#include <string>
#include <vector>

namespace vl {

// Empty when the headers frame the body soundly; else what is wrong, in
// words for the 400 reply.
std::string ContentLengthProblem(const std::vector<std::string>& contentLengths, bool hasTransferEncoding);

}  // namespace vl
