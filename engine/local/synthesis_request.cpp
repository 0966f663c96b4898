/*
 * Checks a synthesis form field by field and fills a SynthesisJob from it. The first field that
 * fails decides the error, so the order of the checks decides which answer a request with several
 * faults gets. The job is filled along the way and may be partly written when the result is false.
 */
#include "engine/local/synthesis_request.h"

#include "engine/server/url_form.h"

namespace vl {
namespace {

// Returns false so that a check can set the error and leave in one statement.
bool Fail(int code, const std::string& text, int* errNo, std::string* errMsg) {
  *errNo = code;
  *errMsg = text;
  return false;
}

bool ReadEncoding(const std::string& aue, AudioEncoding* out) {
  if (aue.empty() || aue == "3") *out = AudioEncoding::kMp3;
  else if (aue == "4") *out = AudioEncoding::kPcm16k;
  else if (aue == "5") *out = AudioEncoding::kPcm8k;
  else if (aue == "6") *out = AudioEncoding::kWav;
  else return false;
  return true;
}

}  // namespace

bool ReadSynthesisRequest(const ServiceRequest& req, SynthesisJob* job, int* errNo,
                          std::string* errMsg) {
  std::string lan = FormField(req.params, "lan");
  if (!lan.empty() && lan != "zh") return Fail(501, "param lan error", errNo, errMsg);
  std::string ctp = FormField(req.params, "ctp");
  if (!ctp.empty() && ctp != "1") return Fail(501, "param ctp error", errNo, errMsg);
  if (!ReadEncoding(FormField(req.params, "aue"), &job->encoding))
    return Fail(501, "param aue error", errNo, errMsg);

  const std::string rate = FormField(req.params, "rate");
  // This relies on job->encoding, so "aue" has to be read first.
  if (!rate.empty() && (rate != "native" || job->encoding != AudioEncoding::kWav))
    return Fail(501, "param rate error", errNo, errMsg);
  job->ownRate = !rate.empty();

  job->text = FormField(req.params, "tex");
  if (job->text.empty()) return Fail(501, "param tex is empty", errNo, errMsg);
  // The limit counts bytes, not characters: 682 Han characters of three bytes each make 2046 and
  // pass, 683 make 2049 and do not.
  if (job->text.size() > kMaxSynthesisText) return Fail(501, "param tex too long", errNo, errMsg);
  if (!IsUtf8Text(job->text)) return Fail(500, "notsupport.", errNo, errMsg);

  SynthesisFields fields{FormField(req.params, "per"), FormField(req.params, "spd"), FormField(req.params, "pit"), FormField(req.params, "vol")};
  std::string why;
  if (!MapSynthesisFields(fields, job->text, &job->voice, &why))
    return Fail(501, "param error: " + why, errNo, errMsg);
  return true;
}

}  // namespace vl
