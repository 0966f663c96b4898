#pragma once
// Which speech engine serves the client: the cloud service or the local
// engine (in-process through local://).
#include <memory>
#include <string>

#include "cloud/speech_account.h"
#include "support/settings.h"

namespace vl {

struct EngineChoice {
  bool local = false;
  std::string name;         // "local" or "cloud"
  std::string description;  // printable: which engine and where (no secrets)
  SpeechEndpoints endpoints;
};

// The base address of the in-process local engine.
extern const char kLocalEngineBase[];  // "local://engine"

// override: "auto", "local", "cloud" or "" (= the settings' `engine`, where
// anything unknown counts as "auto"). auto = cloud when APIKey and SecretKey
// are both set, else local. The cloud addresses are the settings' base URLs
// + "/oauth/2.0/token", "/text2audio", "/server_api"; an address libcurl
// would reach over plain http (however the scheme is spelt, or guessed when
// missing) is upgraded to https unless its host is loopback, because the
// token rides in every request.
EngineChoice ChooseEngine(const UserSettings& settings, const std::string& override);

// A "http://" address upgraded to "https://" unless its host is loopback
// (localhost, 127.x.y.z, ::1); anything else as it is. Every service of the
// program that carries something private goes through it.
std::string HttpsUnlessLoopback(const std::string& url);

// True for "auto", "local", "cloud" (command-line validation).
bool IsEngineName(const std::string& name);

}  // namespace vl
