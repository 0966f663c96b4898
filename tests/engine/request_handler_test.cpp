// The request handler refuses what the service refuses, with the service's
// JSON replies, and hands the backend well-formed requests only.
#include <gtest/gtest.h>

#include <json/writer.h>

#include <functional>

#include "engine/server/base64_decode.h"
#include "engine/server/json_document.h"
#include "engine/server/request_handler.h"
#include "engine/server/scripted_backend.h"
#include "engine/server/url_form.h"

namespace vl {
namespace {

Json::Value ParseBody(const std::string& body) {
  Json::Value doc;
  return ParseJsonObject(body, doc) ? doc : Json::Value();
}

ServiceRequest Form(const std::string& path, const std::string& body) {
  ServiceRequest req;
  req.method = "POST";
  req.path = path;
  req.contentType = "application/x-www-form-urlencoded";
  req.body = body;
  return req;
}

const std::string kGoodTts = "ctp=1&cuid=c&lan=zh&per=0&pit=5&spd=5&tex=%E4%BD%A0&tok=t&vol=5&";

TEST(RequestHandlerTest, Token) {
  struct Case {
    const char* name;
    ServiceRequest req;
    int status;
    std::string error;  // "" = passed to the backend
  } cases[] = {
      {"GET query",
       [] {
         ServiceRequest r;
         r.method = "GET";
         r.path = kTokenPath;
         r.params = {{"grant_type", "client_credentials"}, {"client_id", "a"}, {"client_secret", "b"}};
         return r;
       }(),
       200, ""},
      {"POST form", Form(kTokenPath, "grant_type=client_credentials&client_id=a&client_secret=b"), 200, ""},
      {"wrong grant", Form(kTokenPath, "grant_type=password&client_id=a&client_secret=b"), 400,
       "unsupported_grant_type"},
      {"no client id", Form(kTokenPath, "grant_type=client_credentials&client_secret=b"), 400, "invalid_client"},
      {"no secret", Form(kTokenPath, "grant_type=client_credentials&client_id=a"), 401, "invalid_client"},
      {"broken escape", Form(kTokenPath, "grant_type=client%2"), 400, "invalid_request"},
  };
  for (auto& c : cases) {
    ScriptedBackend backend;
    const ServiceReply reply = HandleServiceRequest(backend, c.req);
    EXPECT_EQ(reply.status, c.status) << c.name;
    const Json::Value doc = ParseBody(reply.body);
    EXPECT_EQ(backend.Requests().size(), c.error.empty() ? 1u : 0u) << c.name;
    if (c.error.empty()) {
      EXPECT_EQ(doc["access_token"].asString(), "scripted-token-1") << c.name;
      EXPECT_EQ(doc["expires_in"].asInt(), 2592000);
    } else {
      EXPECT_EQ(doc["error"].asString(), c.error) << c.name;
    }
  }
}

TEST(RequestHandlerTest, Synthesis) {
  auto with = [](const std::string& from, const std::string& to) {
    std::string body = kGoodTts;
    body.replace(body.find(from), from.size(), to);
    return body;
  };
  struct Case {
    std::string body;
    int errNo;  // 0 = passed to the backend
  } cases[] = {
      {kGoodTts, 0},
      {with("tok=t&", ""), 502},
      {with("tex=%E4%BD%A0&", ""), 501},
      {with("tex=%E4%BD%A0&", "tex=&"), 501},
      {with("tex=%E4%BD%A0&", "tex=" + std::string(5000, 'a') + "&"), 501},
      {with("cuid=c&", ""), 501},
      {with("ctp=1", "ctp=2"), 501},
      {with("lan=zh", "lan=en"), 501},
      {with("spd=5", "spd=0"), 0},
      {with("spd=5", "spd=9"), 0},
      {with("spd=5", "spd=15"), 0},
      {with("spd=5", "spd=16"), 501},
      {with("spd=5", "spd=-1"), 501},
      {with("pit=5", "pit=five"), 501},
      {with("vol=5", "vol="), 501},
      {with("vol=5", "vol=99999999999"), 501},
      {with("per=0", "per=4"), 0},
      {with("per=0", "per=2"), 501},
      {with("per=0", "per=x"), 501},
      {kGoodTts + "aue=3&", 0},
      {kGoodTts + "aue=9&", 501},
      {with("tex=%E4", "tex=%G4"), 501},
  };
  for (const auto& c : cases) {
    ScriptedBackend backend;
    const ServiceReply reply = HandleServiceRequest(backend, Form(kSynthesisPath, c.body));
    EXPECT_EQ(backend.Requests().size(), c.errNo == 0 ? 1u : 0u) << c.body.substr(0, 80);
    if (c.errNo == 0) {
      EXPECT_EQ(reply.contentType, "audio/mp3");
      EXPECT_EQ(backend.Requests()[0].params.at("tex"), "\xE4\xBD\xA0");
      continue;
    }
    const Json::Value doc = ParseBody(reply.body);
    EXPECT_EQ(doc["err_no"].asInt(), c.errNo) << c.body.substr(0, 80);
    EXPECT_TRUE(doc["err_msg"].isString());
    EXPECT_EQ(reply.contentType, "application/json");
  }
  // Fields in the query count like fields in the body.
  ScriptedBackend backend;
  ServiceRequest req = Form(kSynthesisPath, "");
  ParseUrlEncoded(kGoodTts, req.params);
  HandleServiceRequest(backend, req);
  EXPECT_EQ(backend.Requests().size(), 1u);
}

std::string Document(const std::function<void(Json::Value&)>& edit) {
  Json::Value doc(Json::objectValue);
  doc["channel"] = "1";
  doc["cuid"] = "c";
  doc["dev_pid"] = "1737";
  doc["format"] = "pcm";
  doc["lan"] = "en";
  doc["len"] = 4;
  doc["rate"] = "16000";
  doc["speech"] = "AQIDBA==";
  doc["token"] = "t";
  edit(doc);
  Json::StreamWriterBuilder w;
  return Json::writeString(w, doc);
}

TEST(RequestHandlerTest, Recognition) {
  struct Case {
    const char* name;
    std::string body;
    int errNo;
  } cases[] = {
      {"good", Document([](Json::Value&) {}), 0},
      {"numbers where the SDK sends numbers", Document([](Json::Value& d) {
         d["rate"] = 16000;
         d["channel"] = 1;
         d["dev_pid"] = 1737;
       }), 0},
      {"no JSON", "speech=AQID", 3300},
      {"array", "[1,2]", 3300},
      {"no token", Document([](Json::Value& d) { d.removeMember("token"); }), 3302},
      {"no cuid", Document([](Json::Value& d) { d.removeMember("cuid"); }), 3300},
      {"two channels", Document([](Json::Value& d) { d["channel"] = 2; }), 3300},
      {"unknown format", Document([](Json::Value& d) { d["format"] = "ogg"; }), 3312},
      {"odd rate", Document([](Json::Value& d) { d["rate"] = "44100"; }), 3311},
      {"len mismatch", Document([](Json::Value& d) { d["len"] = 5; }), 3300},
      {"len as float", Document([](Json::Value& d) { d["len"] = 4.5; }), 3300},
      {"speech not base64", Document([](Json::Value& d) { d["speech"] = "AQI*BA=="; }), 3300},
      {"speech a number", Document([](Json::Value& d) { d["speech"] = 7; }), 3300},
      {"speech without its padding", Document([](Json::Value& d) { d["speech"] = "AQIDBA"; }), 3300},
      {"member nested a hundred deep", Document([](Json::Value& d) {
         Json::Value nested = 1;
         for (int i = 0; i < 100; ++i) {
           Json::Value outer(Json::arrayValue);
           outer.append(nested);
           nested = outer;
         }
         d["extra"] = nested;
       }), 3300},
      {"empty speech", Document([](Json::Value& d) {
         d["speech"] = "";
         d["len"] = 0;
       }), 3300},
      {"over a minute", Document([](Json::Value& d) {
         const std::string b64((16000 * 2 * 61 + 2) / 3 * 4, 'A');
         d["speech"] = b64;
         d["len"] = static_cast<Json::Int64>(b64.size() / 4 * 3);
       }), 3308},
  };
  for (const auto& c : cases) {
    ScriptedBackend backend;
    ServiceRequest req;
    req.method = "POST";
    req.path = kRecognitionPath;
    req.contentType = "application/json";
    req.body = c.body;
    const ServiceReply reply = HandleServiceRequest(backend, req);
    const Json::Value doc = ParseBody(reply.body);
    EXPECT_EQ(doc["err_no"].asInt(), c.errNo) << c.name;
    EXPECT_EQ(backend.Requests().size(), c.errNo == 0 ? 1u : 0u) << c.name;
    if (c.errNo != 0) continue;
    const ServiceRequest seen = backend.Requests()[0];
    EXPECT_EQ(seen.speech, std::string("\x01\x02\x03\x04", 4)) << c.name;
    EXPECT_EQ(seen.params.at("rate"), "16000") << c.name;
    EXPECT_EQ(seen.params.at("dev_pid"), "1737") << c.name;
    EXPECT_EQ(seen.params.count("speech"), 0u);
    EXPECT_EQ(doc["result"][0].asString(), "scripted");
  }
}

TEST(RequestHandlerTest, UnknownPathsAndMethods) {
  ScriptedBackend backend;
  ServiceRequest req = Form("/other", kGoodTts);
  EXPECT_EQ(HandleServiceRequest(backend, req).status, 404);
  req = Form(kSynthesisPath, "");
  req.method = "GET";
  EXPECT_EQ(HandleServiceRequest(backend, req).status, 404);
  EXPECT_TRUE(backend.Requests().empty());
}

TEST(UrlFormTest, Decoding) {
  struct Case {
    std::string in;
    bool ok;
    std::string a;
  } cases[] = {
      {"a=1&b=2", true, "1"},
      {"a=x+y", true, "x y"},
      {"a=%E4%BD%A0", true, "\xE4\xBD\xA0"},
      {"a=%e4%bd%a0", true, "\xE4\xBD\xA0"},
      {"&&a=&", true, ""},
      {"a=1&a=2", true, "1"},
      {"a=%2", false, ""},
      {"a=%", false, ""},
      {"a=%zz", false, ""},
      {"a=%00", true, std::string(1, '\0')},
  };
  for (const auto& c : cases) {
    std::map<std::string, std::string> f;
    EXPECT_EQ(ParseUrlEncoded(c.in, f), c.ok) << c.in;
    if (c.ok) {
      EXPECT_EQ(f["a"], c.a) << c.in;
    }
  }
}

TEST(Base64DecodeTest, StrictRfc4648) {
  struct Case {
    std::string in;
    bool ok;
    std::string out;
  } cases[] = {
      {"", true, ""},
      {"AQ==", true, "\x01"},
      {"AQI=", true, "\x01\x02"},
      {"Zm9vYmFy", true, "foobar"},
      {"+/8=", true, "\xFB\xFF"},
      {"AQ=", false, ""},
      {"A===", false, ""},
      {"AQ==AQ==", false, ""},
      {"AQ=A", false, ""},
      {"AQ-_", false, ""},
      {"AQ\nI", false, ""},
      {"AQ", false, ""},
      {"AR==", false, ""},
      {"AQJ=", false, ""},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(Base64Decode(c.in, out), c.ok) << c.in;
    if (c.ok) {
      EXPECT_EQ(out, c.out) << c.in;
    }
  }
}

}  // namespace
}  // namespace vl
