/*
 * Turns the command line into a checked SpeechdOptions. Parsing fills the fields directly, then
 * the checks that span several options run: the certificate pair, the listen address, and whether
 * that address may be served without --allow-remote. The loopback check needs the host that the
 * address split has just stored, so their order matters. On failure the reason has been printed,
 * `exitCode` is set and the options may be half filled; on success `exitCode` is left untouched.
 */
#include "tools/speechd/speechd_options.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <CLI/CLI.hpp>

namespace vl {

namespace {

bool ParsePort(const std::string& text, int& port) {
  // Five digits at most keep std::stoi from overflowing; a value such as 70000 gets through here
  // and is turned down by the range check at the end, after `port` has been written.
  if (text.empty() || text.size() > 5) return false;
  for (char c : text) {
    // Checked by hand because std::stoi would also accept leading blanks, a sign or trailing text.
    if (c < '0' || c > '9') return false;
  }
  port = std::stoi(text);
  return port <= 65535;
}

}  // namespace

// Decides from the text alone, with no name lookup: any host name other than "localhost" counts as
// remote.
bool IsLoopbackListenHost(const std::string& host) {
  if (host == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

bool SplitListenAddress(const std::string& text, std::string& host, int& port) {
  // Brackets keep an IPv6 address's colons apart from the port's: "[::1]:8080" has its bracket at
  // 4, giving host "::1" without brackets and port text "8080" from index 6.
  if (!text.empty() && text[0] == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') return false;
    host = text.substr(1, close - 1);
    return ParsePort(text.substr(close + 2), port);
  }
  const size_t colon = text.rfind(':');
  // A bare port leaves `host` as the caller had it.
  if (colon == std::string::npos) return ParsePort(text, port);
  host = text.substr(0, colon);
  return !host.empty() && ParsePort(text.substr(colon + 1), port);
}

bool ParseSpeechdOptions(int argc, char** argv, bool haveLocal, SpeechdOptions& options,
                         int* exitCode) {
  CLI::App app{"Answers the speech service's token, synthesis and recognition requests."};
  std::string listen = "127.0.0.1:0";
  // Set before parsing, so it holds only when --backend is not given.
  options.backend = haveLocal ? "local" : "scripted";
  int maxBodyMiB = 16;
  app.add_option("--listen", listen, "HOST:PORT to listen on (port 0 picks a free one)");
  app.add_option("--tls-cert", options.server.certFile, "PEM certificate: serve HTTPS");
  app.add_option("--tls-key", options.server.keyFile, "PEM private key of the certificate");
  app.add_option("--max-body-mib", maxBodyMiB, "largest request body accepted, MiB")
      ->check(CLI::Range(1, 256));
  app.add_option("--threads", options.server.workerThreads, "worker threads")
      ->check(CLI::Range(1, 64));
  app.add_option("--max-connections", options.server.limits.maxConnections,
                 "connections open at once, those still sending their request included; the rest get 503")
      ->check(CLI::Range(1, 512));
  // Zero means not given; the range check refuses an explicit 0, so the two cannot be confused.
  int clientSeconds = 0;
  app.add_option("--client-timeout", clientSeconds,
                 "seconds a client may take to send its request or stay silent (default: 5 for the headers, 30 "
                 "for the body)")
      ->check(CLI::Range(1, 86400));
  app.add_option("--backend", options.backend, "scripted or local")
      ->check(CLI::IsMember({"scripted", "local"}));
  app.add_flag("--allow-remote", options.allowRemote,
               "serve other machines too (tokens then only for the APIKey/SecretKey of the settings)");
  app.add_option("--models", options.modelsFolder,
                 "models folder (default: setting ModelsFolder, else the data folder); an installed Whisper model "
                 "serves Mandarin and English");
  app.add_option("--settings", options.settingsFile,
                 "settings file whose APIKey/SecretKey are the only credentials accepted");
  // CLI11 also reports --help by throwing; app.exit then returns 0, so help ends the program with
  // success although this function returns false.
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // The library prints the help or the reason; its own codes (105 for a
    // value out of range, 106 for an unknown option, ...) would tell a
    // calling script nothing, so every usage error is 2 as elsewhere.
    *exitCode = app.exit(e) == 0 ? 0 : 2;
    return false;
  }
  // True when exactly one of the two is set; both empty means plain HTTP.
  if (options.server.certFile.empty() != options.server.keyFile.empty()) {
    std::fprintf(stderr, "--tls-cert and --tls-key go together\n");
    *exitCode = 2;
    return false;
  }
  if (!SplitListenAddress(listen, options.server.host, options.server.port)) {
    std::fprintf(stderr, "--listen wants HOST:PORT, got %s\n", listen.c_str());
    *exitCode = 2;
    return false;
  }
  // Serving beyond this machine has to be asked for explicitly; a wider address alone is not
  // enough.
  if (!options.allowRemote && !IsLoopbackListenHost(options.server.host)) {
    std::fprintf(stderr,
                 "%s is not a loopback address: other machines could reach the service. Add --allow-remote to "
                 "serve them; tokens are then given only for the APIKey and SecretKey of the settings.\n",
                 options.server.host.c_str());
    *exitCode = 2;
    return false;
  }
  // Widened before the shift from MiB to bytes: 16 becomes 16777216.
  options.server.maxBodyBytes = static_cast<size_t>(maxBodyMiB) << 20;
  // One value replaces all three limits; without the option each keeps its own default.
  if (clientSeconds > 0) {
    options.server.readTimeout = std::chrono::seconds(clientSeconds);
    options.server.limits.headers = std::chrono::seconds(clientSeconds);
    options.server.limits.body = std::chrono::seconds(clientSeconds);
  }
  return true;
}

}  // namespace vl
