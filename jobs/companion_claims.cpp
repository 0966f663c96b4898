/*
 * Gives an item's further files their final names one after another, chaining each to the name
 * before it. After the first failure the remaining part files are discarded.
 */
#include "jobs/companion_claims.h"

#include "support/paths.h"

namespace vl {
namespace {

// previous's folder and stem with the extension of `asked`.
std::string BesideName(const std::string& previous, const std::string& asked) {
  // What follows the stem is the extension, dot included: "talk.srt" less "talk" leaves ".srt".
  const std::string ext = FileNameOf(asked).substr(BaseNameOf(asked).size());
  return FolderOf(previous) + BaseNameOf(previous) + ext;
}

}  // namespace

std::string ClaimCompanions(PartFiles& parts, const std::string& claimed, const std::vector<CompanionOutput>& companions) {
  std::string previous = claimed;
  std::string why;
  for (const CompanionOutput& c : companions) {
    if (!why.empty()) {
      parts.Discard(c.part);
      continue;
    }
    const std::string asked = c.besidePrevious ? BesideName(previous, c.final) : c.final;
    const std::string name = parts.Claim(c.part, asked, &why);
    // A non-empty reason is what stops the loop and tells the caller, so a nameless claim needs
    // one.
    if (name.empty() && why.empty()) why = "the file could not be named " + asked;
    previous = name;
  }
  return why;
}

void DiscardCompanions(PartFiles& parts, const std::vector<CompanionOutput>& companions) {
  for (const CompanionOutput& c : companions) parts.Discard(c.part);
}

}  // namespace vl
