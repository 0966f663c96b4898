#pragma once
// The request handler that answers the speech service's three requests, with
// a pluggable backend: a scripted one for tests, the local speech engine for
// users with no account.
#include <map>
#include <string>

namespace vl {

// One request as the handler received it, over HTTP or through local://.
struct ServiceRequest {
  std::string method;        // "GET" or "POST"
  std::string path;          // "/oauth/2.0/token", "/text2audio", "/server_api"
  std::map<std::string, std::string> params;   // query and form fields, decoded
  std::map<std::string, std::string> headers;  // lower-case names
  std::string contentType;
  std::string body;          // raw body (JSON for /server_api)
  // /server_api only: the decoded "speech" bytes; the document's scalar
  // members are in params as text ("format", "rate", "dev_pid", ...).
  std::string speech;
};

// One reply. The fault fields let a scripted backend misbehave the way real
// networks and servers do; the HTTP server and the in-process transport of
// this folder play them out, the client's own transport never sees them.
struct ServiceReply {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  int delayMs = 0;            // wait before answering
  bool closeMidReply = false; // send half the body, then drop the connection
  bool endlessBody = false;   // keep sending body bytes until the peer gives up
  int dripBytesPerSecond = 0; // > 0: trickle the body out this slowly
};

class ISpeechBackend {
 public:
  virtual ~ISpeechBackend() = default;
  virtual ServiceReply Token(const ServiceRequest& req) = 0;
  virtual ServiceReply Synthesize(const ServiceRequest& req) = 0;
  virtual ServiceReply Recognize(const ServiceRequest& req) = 0;
};

}  // namespace vl
